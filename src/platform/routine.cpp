/*
 * Runs coroutines for components, resuming each one when the condition it waits for is met. Start
 * runs a routine up to its first wait, and Tick then resumes those that are ready. A routine may
 * await another: the shared root always points at the innermost one, which is the one to resume.
 * Entries live in two lists, with those started during a tick held apart until it ends, and each
 * live entry is counted in its owner's routineCount_.
 */
#include "platform/routine.h"

#include "platform/component.h"
#include "platform/engine_context_internal.h"
#include "platform/log.h"
#include "platform/time.h"

namespace vd {

namespace {

using Entry = engine_detail::RoutineEntry;

engine_detail::RoutineState& S() { return engine_detail::Ctx().routines; }

bool Ready(const Routine::promise_type& p) {
  switch (p.wait) {
    case Routine::WaitKind::None: return true;
    // Strictly later, so a frame wait cannot end in the frame where it began.
    case Routine::WaitKind::Frame: return Time::frameCount() > p.frame;
    // The tolerance absorbs the rounding of summed 1/60 s frames, so a 0.5 s
    // wait ends after exactly 30 frames.
    case Routine::WaitKind::Seconds: return Time::timeAsDouble() + 1e-9 >= p.until;
    case Routine::WaitKind::Realtime: return Time::unscaledTimeAsDouble() + 1e-9 >= p.until;
    // An empty predicate counts as met, so it cannot block the routine forever.
    case Routine::WaitKind::Until: return !p.predicate || p.predicate();
  }
  return true;
}

void Kill(Entry& e) {
  if (e.dead) return;
  // Marked dead before the frame is destroyed, so a destructor in it that calls Stop passes over
  // this entry. The entry itself stays in its list for a later sweep, and callers adjust
  // routineCount_ themselves.
  e.dead = true;
  if (e.top) e.top.destroy();
  e.top = {};
}

// Runs an entry until its next wait; finishes it when it is done or was
// stopped while running.
void RunEntry(Entry& e) {
  auto& s = S();
  // A routine may start another while it runs, so the previous entry is restored afterwards. Start
  // and Tick check top.done() and stopRequested once this returns.
  Entry* prev = s.running;
  s.running = &e;
  e.root.current.promise().wait = Routine::WaitKind::None;
  e.root.current.resume();
  s.running = prev;
}

}  // namespace

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrowing recovers the exception's type for the handlers below. As nothing escapes, the
    // coroutine goes on to its final suspend point.
    throw;
  } catch (const std::exception& ex) {
    Log::Exception("协程执行出错", ex);
  } catch (...) {
    Log::Error("协程执行出错: 未知异常");
  }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.parent) {
    // The parent becomes current again before it resumes, so its next wait is the one Tick
    // examines.
    p.root->current = p.parent;
    return p.parent;
  }
  // With no parent, control goes back to whoever resumed the routine.
  return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  auto& p = handle_.promise();
  p.parent = parent;
  p.root = parent.promise().root;
  p.root->current = handle_;
  // Returning the child's handle starts it at once, within the same tick.
  return handle_;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Routine::WaitKind::Seconds;
  p.until = Time::timeAsDouble() + seconds;
}

void WaitSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Routine::WaitKind::Realtime;
  p.until = Time::unscaledTimeAsDouble() + seconds;
}

void WaitFrame::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Routine::WaitKind::Frame;
  p.frame = Time::frameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
  auto& p = h.promise();
  p.wait = Routine::WaitKind::Until;
  p.predicate = std::move(predicate);
}

RoutineId RoutineScheduler::Start(Component* owner, Routine routine) {
  auto& s = S();
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  auto entry = std::make_unique<Entry>();
  Entry& e = *entry;
  e.id = s.nextId++;
  e.top = h;
  e.owner = owner;
  e.root.current = h;
  h.promise().root = &e.root;
  owner->routineCount_++;
  // Registered before the first run so that stopping the owner from inside
  // the routine finds it.
  s.added.push_back(std::move(entry));
  // Runs synchronously, so the code up to the first wait has finished before Start returns.
  RunEntry(e);
  if (e.top && (e.top.done() || e.stopRequested)) {
    Kill(e);
    owner->routineCount_--;
  }
  // A result of 0 means that no routine is left to stop: it was empty or has already ended.
  RoutineId id = e.dead ? 0 : e.id;
  // During a tick the new entry stays in added, so Tick does not reach it in the same pass.
  if (!s.ticking) {
    for (auto& a : s.added)
      if (!a->dead) s.entries.push_back(std::move(a));
    s.added.clear();
  }
  return id;
}

void RoutineScheduler::Stop(RoutineId id) {
  auto& s = S();
  for (auto* list : {&s.entries, &s.added}) {
    for (auto& e : *list) {
      if (e->id != id || e->dead) continue;
      if (s.running == e.get()) {
        // A coroutine that is executing must not be destroyed, so it is only flagged; Start or
        // Tick kills it after it suspends.
        e->stopRequested = true;
      } else {
        e->owner->routineCount_--;
        Kill(*e);
      }
    }
  }
}

void RoutineScheduler::StopOwner(const Component* owner) {
  // The count spares owners without routines a walk through both lists, so every path that ends an
  // entry has to lower it.
  if (owner->routineCount_ == 0) return;
  auto& s = S();
  for (auto* list : {&s.entries, &s.added}) {
    for (auto& e : *list) {
      if (e->owner != owner || e->dead) continue;
      // A routine that stops its own owner keeps running until it next
      // waits; it is finished then instead of resumed.
      if (s.running == e.get()) {
        e->stopRequested = true;
      } else {
        e->owner->routineCount_--;
        Kill(*e);
      }
    }
  }
}

void RoutineScheduler::Tick() {
  auto& s = S();
  s.ticking = true;
  for (size_t i = 0; i < s.entries.size(); ++i) {
    Entry& e = *s.entries[i];
    if (e.dead) continue;
    if (!Ready(e.root.current.promise())) continue;
    RunEntry(e);
    if (!e.dead && (e.top.done() || e.stopRequested)) {
      e.owner->routineCount_--;
      Kill(e);
    }
  }
  s.ticking = false;
  // Dead entries are removed only after the loop, because erasing earlier would shift the indices
  // it walks by.
  std::erase_if(s.entries, [](auto& e) { return e->dead; });
  for (auto& a : s.added)
    if (!a->dead) s.entries.push_back(std::move(a));
  s.added.clear();
}

size_t RoutineScheduler::ActiveCount() {
  size_t n = 0;
  for (auto& e : S().entries) n += !e->dead;
  for (auto& e : S().added) n += !e->dead;
  return n;
}

// Call this only from outside a routine: unlike Stop, it destroys every frame at once without
// checking which one is running.
void RoutineScheduler::Clear() {
  auto& s = S();
  for (auto* list : {&s.entries, &s.added})
    for (auto& e : *list)
      if (!e->dead) {
        e->owner->routineCount_--;
        Kill(*e);
      }
  s.entries.clear();
  s.added.clear();
}

}  // namespace vd
