// The current engine context, the default one, and the one reset.
#include "platform/engine_context.h"

#include <cassert>

#include "platform/engine.h"
#include "platform/engine_context_internal.h"
#include "platform/input.h"
#include "platform/singleton.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace vd {

namespace engine_detail {
EngineContextCore* g_currentContext = nullptr;
}  // namespace engine_detail

namespace {

// Made before every other static initialiser of the program, so one that
// registers something or logs a line already has a context; never destroyed,
// so code in a static destructor still has one.
struct DefaultContext {
  EngineContext* context = new EngineContext;
  DefaultContext() { engine_detail::g_currentContext = context; }
};
DefaultContext g_default __attribute__((init_priority(101)));

}  // namespace

EngineContext* CreateEngineContext() { return new EngineContext; }

void DestroyEngineContext(EngineContext* context) {
  if (!context) return;
  assert(context != g_default.context && "the default engine context lives as long as the process");
  EngineContext* previous = GetCurrentEngineContext();
  SetCurrentEngineContext(context);
  ResetEngineContext();
  SetCurrentEngineContext(previous == context ? g_default.context : previous);
  delete context;
}

EngineContext* GetCurrentEngineContext() { return &engine_detail::Ctx(); }

void SetCurrentEngineContext(EngineContext* context) {
  assert(context && "make a context with CreateEngineContext() first");
  engine_detail::g_currentContext = context;
}

void ResetEngineContext() {
  EngineContext& c = engine_detail::Ctx();
  // Objects go first, while everything they may touch on the way out (the
  // display, drawers, the log) is still there.
  Engine::Reset();
  if (c.display) c.display->BeforeReset();
  Input::Reset();
  c.input.textHandler = nullptr;

  c.scenes = {};
  c.app = {};
  c.screen = {};
  c.countedMoves = 0;
  c.toldMoves = 0;
  c.settings = {};
  Storage::UnlockDataDir();
  c.storage = {};
  c.random = {};
  c.colliders = {};
  c.cameraScratch = {};
  c.canvases.reset();
  c.eventSystems = {};
  c.controlFeedback = {};
  c.managers = {};
  c.display.reset();
  c.spriteRegistry.reset();

  // Ids stay unique across the reset: a stale one must not remove a new
  // registration.
  c.log.sinks.clear();
  c.log.subscribers.clear();
  c.log.consoleLevel = LogLevel::Info;
  c.log.inSubscriber = false;
  const int nextDrawer = c.graphics.nextId;
  c.graphics = {};
  c.graphics.nextId = nextDrawer;
  // Engine::Reset left the objects' bookkeeping empty (the journals only
  // dropped their changes) and the clock at zero; the handle table keeps
  // its generations.
}

namespace engine_detail {

size_t NewManagerSlot() {
  // Type numbers, given out once per manager type for the whole program.
  static size_t next = 0;
  return next++;
}

Handle& ManagerInstance(size_t slot) {
  auto& managers = Ctx().managers;
  if (slot >= managers.size()) managers.resize(slot + 1);
  return managers[slot];
}

}  // namespace engine_detail
}  // namespace vd
