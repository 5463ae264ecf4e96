// The whole EngineContext: the one home of the engine's process state.
//
// Each part is read and written only by the source named beside it; the
// others reach it through that source's public calls. Only engine sources
// include this header. Start values are the member initialisers, so a part
// assigned `{}` is as a fresh process has it; ResetEngineContext
// (engine_context.cpp) says which parts keep something across a reset.
//
// Invariants of the object bookkeeping (EngineState): every live object is
// in the name index, and in its tag's list unless "Untagged", exactly while
// it is active in the hierarchy, at the place its own position fields say;
// the same holds for components in the type index. Nothing destroyed stays
// in a list past the destroy flush.
#pragma once

#include <array>
#include <cstdint>
#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/engine_context.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/sprite_list.h"
#include "platform/storage.h"

namespace vd {

class Collider2D;
class ControlFeedback;
class EventSystem;
class SpriteRenderer;

// What a routine's nested frames share: the innermost one running.
struct RoutineRoot {
  Routine::Handle current;
};

namespace engine_detail {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename T>
using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

// ---------------------------------------------------------------- objects (engine.cpp, game_object.cpp)

struct TagList {
  std::vector<GameObject*> objects;
  TagJournal* journal = nullptr;
};

struct Hook {
  int id;
  std::function<void()> fn;
};

struct EngineState {
  std::vector<GameObject*> roots;
  bool rootsHaveHoles = false;
  // The Update and LateUpdate passes, in creation order. A destroyed
  // component leaves a null place behind, so a death costs O(1) instead of
  // a walk over every component; the gaps are closed once they are a
  // quarter of a pass.
  std::vector<Component*> updateList;
  std::vector<Component*> lateList;
  std::vector<Component*> fixedList;  // FixedUpdate, likewise
  size_t updateHoles = 0, lateHoles = 0, fixedHoles = 0;
  std::vector<Component*> pendingAdd;
  std::vector<Component*> startQueue;
  std::vector<Component*> startScratch;
  bool stepOpened = false;  // OpenStep ran the opening of the next Step
  std::vector<Object*> destroyQueue;
  std::vector<std::unique_ptr<Component>> deadComponents;
  std::vector<GameObject*> deadObjects;
  StringMap<TagList> tagIndex;
  StringMap<std::vector<GameObject*>> nameIndex;
  // Journals outlive Reset (their followers hold references); stable nodes.
  StringMap<std::unique_ptr<TagJournal>> journals;
  std::unordered_map<std::type_index, std::vector<Component*>> typeIndex;
  std::vector<Hook> preHooks, postHooks;
  int nextHookId = 1;
  size_t objectCount = 0;
  bool flushing = false;
};

// ---------------------------------------------------------------- scenes (scene_manager.cpp)

struct SceneState {
  StringMap<SceneManager::Builder> builders;
  std::string active;
  std::string pending;
  bool hasPending = false;
};

// ---------------------------------------------------------------- the run (application.cpp, engine.cpp)

struct ApplicationState {
  AppConfig config;
  int exitCode = 0;
  bool quitRequested = false;
  int targetFrameRate = -1;  // application.h
  double backgroundSeconds = 0, backgroundCpuSeconds = 0;
};

// ---------------------------------------------------------------- input (input.cpp)

constexpr int kKeyCount = static_cast<int>(KeyCode::Count);
constexpr int kButtonCount = 8;

struct InputEvent {
  enum Kind { Key, Button, MousePosition, Finger } kind;
  int code = 0;  // key, button or finger id
  bool down = false;
  TouchPhase phase = TouchPhase::Began;
  Vector2 position;
};

struct InputState {
  std::array<bool, kKeyCount> keyHeld{}, keyDown{}, keyUp{};
  std::array<bool, kButtonCount> buttonHeld{}, buttonDown{}, buttonUp{};
  Vector2 mouse;
  float scroll = 0, pendingScroll = 0;
  std::vector<Touch> touches;
  std::vector<InputEvent> queue, carry;
  std::string text, pendingText;
  int primaryFinger = -1;
  uint64_t fed = 0;  // events fed so far, of any kind
  bool textActive = false;
  bool typing = false;  // textActive at the frame's start, or since
  void (*textHandler)(bool) = nullptr;
};

// ---------------------------------------------------------------- routines (routine.cpp)

struct RoutineEntry {
  RoutineId id = 0;
  Routine::Handle top;
  Component* owner = nullptr;
  RoutineRoot root;
  bool dead = false;
  bool stopRequested = false;
};

struct RoutineState {
  std::vector<std::unique_ptr<RoutineEntry>> entries;
  std::vector<std::unique_ptr<RoutineEntry>> added;  // started during a tick
  bool ticking = false;
  RoutineEntry* running = nullptr;
  RoutineId nextId = 1;
};

// ---------------------------------------------------------------- log (log.cpp)

struct LogState {
  std::vector<std::pair<int, Log::Sink>> sinks;
  std::vector<std::pair<int, Log::Subscriber>> subscribers;
  int nextId = 1;
  LogLevel consoleLevel = LogLevel::Info;
  LogLevel consoleFloor = LogLevel::Info;  // kept across resets
  bool inSubscriber = false;
};

// ---------------------------------------------------------------- settings (settings.cpp)

struct SettingsState {
  Json values = Json::object();
  bool loaded = false;  // read from the file on first use
  // A save that failed is tried again a second later (real time), so a
  // folder that becomes writable again gets the settings without waiting
  // for the next change.
  bool retryPending = false;
  double lastAttempt = 0;
  // The file as read, until a repair saved over it has kept a copy.
  std::optional<std::string> original;
  std::optional<std::string> asideReason;  // a repair waiting for that copy
  std::optional<std::string> asideWithout;  // a key whose value the copy leaves out
  // Storage::folderEpoch() at the last load or save: a newer one means the
  // folder was made again and the file is to be written again.
  uint64_t savedEpoch = 0;
};

// ---------------------------------------------------------------- storage (storage.cpp)

struct StorageState {
  std::string dataDir;  // empty: the default folder, found on first use
  bool crashBeforeRename = false;
  // The data folder's lock: its descriptor, and the process that took it
  // (a forked child inherits the descriptor, not the lock).
  int lockFd = -1;
  int lockPid = 0;
  // Writes since the data folder was set.
  uint64_t failedWrites = 0;
  uint64_t succeededWrites = 0;
  // The files whose last write failed.
  std::vector<std::string> failing;
  // The lock file's identity when taken: a different file (or none) at its
  // path means the folder was deleted or replaced under the running game.
  FileIdentity lockIdentity;
  uint64_t folderEpoch = 0;
  // Per written path: the file the game last wrote or accepted there, which
  // the next write keeps as the previous generation.
  std::map<std::string, FileIdentity> trusted;
  // Paths whose link was replaced by a file (told once each).
  std::set<std::string> linksReported;
  std::vector<std::string> playerNotices;
};

// ---------------------------------------------------------------- graphics (graphics.cpp)

struct OverlayDrawer {
  int id;
  std::function<void()> fn;
};

struct GraphicsState {
  Graphics::Backend* backend = nullptr;
  std::deque<OverlayDrawer> drawers;  // a push during the pass must not move the running drawer
  int nextId = 1;
  bool running = false;
  bool removedWhileRunning = false;

  // The frame being built and the last one's stats.
  DrawList list;
  SpriteList sprites;
  FrameStats stats;
  bool inFrame = false;         // overlay quads and clips are taken
  std::vector<Rect> clipStack;  // effective (intersected) clips, bottom-left origin
  int32_t currentClip = -1;     // index into list.clips
  bool clipEmpty = false;       // the current clip leaves nothing to draw

  // What the screen shows: the last list drawn, with the version of every
  // texture its runs named, so an unchanged frame need not be drawn again.
  DrawList shown;
  std::vector<std::pair<uint64_t, uint64_t>> shownTextures;  // id, version per run
  bool shownValid = false;
};

// ---------------------------------------------------------------- random stream (random.cpp)

struct RandomState {
  Random::State state = {{0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u}};
  uint64_t seed = 0;  // of the last InitState
};

// ---------------------------------------------------------------- component registries

// The control feedback's provider (ui/control_feedback.cpp).
struct ControlFeedbackSlot {
  Handle owner;
  ControlFeedback* impl = nullptr;
};

// ---------------------------------------------------------------- parts of one source

// A part whose layout only its own source knows: the display backend's
// window and renderer (backend/sdl/display.cpp), the filed sprite renderers
// (sprite_renderer.cpp), the enabled canvases and their drawing buffers
// (ui/canvas.cpp: a toolkit part, so the engine names no toolkit type), the
// frame probe's figures (frame_probe.cpp), the background writer's queue and
// thread (background_writer.cpp). The source derives its state from this and
// makes it on first use with PartOf.
struct SourcePart {
  virtual ~SourcePart() = default;
  // Run by ResetEngineContext, with the context current, before the part is
  // dropped: the display closes its window here. The reset reaches the
  // display only this way, so a program that never opens one (a benchmark,
  // a tool) does not load the window library.
  virtual void BeforeReset() {}
};

template <typename T>
T& PartOf(std::unique_ptr<SourcePart>& slot) {
  if (!slot) slot = std::make_unique<T>();
  return static_cast<T&>(*slot);
}

}  // namespace engine_detail

struct EngineContext : engine_detail::EngineContextCore {
  EngineContext() = default;
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  engine_detail::EngineState engine;
  engine_detail::SceneState scenes;
  engine_detail::ApplicationState app;
  engine_detail::InputState input;
  engine_detail::RoutineState routines;
  engine_detail::LogState log;
  engine_detail::SettingsState settings;
  engine_detail::StorageState storage;
  engine_detail::GraphicsState graphics;
  engine_detail::RandomState random;
  std::vector<Collider2D*> colliders;        // enabled colliders (physics2d.cpp)
  std::vector<GameObject*> cameraScratch;    // Camera::main's search buffer (camera.cpp)
  std::vector<Ref<EventSystem>> eventSystems;  // in enable order (ui/event_system.cpp)
  engine_detail::ControlFeedbackSlot controlFeedback;
  std::unique_ptr<engine_detail::SourcePart> display;
  std::unique_ptr<engine_detail::SourcePart> spriteRegistry;
  std::unique_ptr<engine_detail::SourcePart> canvases;
  std::unique_ptr<engine_detail::SourcePart> frameProbe;  // frame_probe.cpp
  std::unique_ptr<engine_detail::SourcePart> backgroundWriter;  // background_writer.cpp
  std::unique_ptr<engine_detail::SourcePart> modalPanels;  // ui/modal_panel.cpp
};

namespace engine_detail {
inline EngineContext& Ctx() { return *static_cast<EngineContext*>(g_currentContext); }
}  // namespace engine_detail

}  // namespace vd
