// The engine context: every piece of state the engine keeps between calls,
// in one object that can be swapped.
//
// The handle table, the objects with their passes and indexes, scenes, the
// clock, input, routines, the log's sinks, stored settings, the data folder,
// overlay drawers, canvases and event systems, component registries, the
// screen size, the random stream, the application's run and the display all
// live in one EngineContext (its whole layout is in engine_context_internal.h,
// which only engine sources include). Exactly one context is current; the
// engine reads it through one plain global pointer, so a hot read such as
// Ref<T>::Get is one load more than a static would be. A default context is
// current before any other static initialiser of the program runs and is
// never destroyed.
//
// ResetEngineContext() gives the current context the state of a fresh
// process: every object is destroyed (OnDisable and OnDestroy run with the
// world as it was), the display is closed, the data folder's lock is
// released, and everything else above goes
// back to its start value (the data folder to the default, settings unread,
// the random stream to its unseeded state). It keeps only what must never
// repeat: handle generations (a handle kept across a reset cannot resolve to
// an unrelated new object) and the ids of hooks, sinks and drawers (a stale id
// cannot remove a new registration). Tag journals survive, emptied, because
// their followers hold references to them.
//
// Shared by all contexts and kept by a reset: the font and rendered-text
// caches and the sound device, which hold library resources that must
// outlive every context. Handles belong to the context that made them: never
// resolve one while another context is current.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/handle.h"

namespace vd {

class Object;
struct EngineContext;

// A new context with nothing in it; the current one does not change.
EngineContext* CreateEngineContext();
// Destroys the context's objects (their OnDestroy runs with it current),
// then the context. The default context cannot be destroyed; destroying the
// current one makes the default current.
void DestroyEngineContext(EngineContext* context);
EngineContext* GetCurrentEngineContext();
void SetCurrentEngineContext(EngineContext* context);
// A clean slate for the current context (see above): what every test fixture
// calls before and after its test.
void ResetEngineContext();

namespace engine_detail {

struct HandleSlot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct HandleTable {
  // Slot 0 is put in by the first registration and never used.
  std::vector<HandleSlot> slots;
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
};

struct Clock {
  double time = 0;
  double unscaledTime = 0;
  float deltaTime = 0;
  float timeScale = 1;
  int64_t frameCount = 0;
  double fixedDeltaTime = 0.02;  // the physics step (time.h)
  double fixedTime = 0;
  double fixedOwed = 0;  // scaled time not yet taken in fixed steps
};

// Pixels at each edge of the screen that the device covers (a camera
// cut-out, rounded corners).
struct SafeInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr bool operator==(const SafeInsets&) const = default;
};

struct ScreenSize {
  static constexpr int kReferenceWidth = 1920;
  static constexpr int kReferenceHeight = 1080;
  int width = kReferenceWidth;
  int height = kReferenceHeight;
  SafeInsets insets;
};

// The part of the context that headers read inline (object.h, time.h,
// screen.h, transform.h). The handle table comes first: Ref<T>::Get, the
// simulation's hottest read, finds it at the start of the current context.
struct EngineContextCore {
  HandleTable objects;
  Clock clock;
  ScreenSize screen;
  // Position writes of tracked transforms, in checked builds
  // (Transform::CountedMoves).
  uint64_t countedMoves = 0;
  uint64_t toldMoves = 0;
  // The instance of each manager type, by the slot its type was given
  // (singleton.h); read inline, since the simulation asks for its managers
  // many times a frame.
  std::vector<Handle> managers;
};

// The current context; never null.
extern EngineContextCore* g_currentContext;

inline EngineContextCore& Core() { return *g_currentContext; }

}  // namespace engine_detail
}  // namespace vd
