// Delayed routines: C++20 coroutines owned by a component.
//
//   Routine Blink() {
//     co_await WaitSeconds(0.2f);   // scaled clock: frozen at time scale 0
//     co_await WaitFrame();         // the next logic frame
//     co_await WaitUntil([&] { return ready; });
//     co_await OtherRoutine();      // runs a nested routine to its end
//   }
//   StartCoroutine(Blink());
//
// StartCoroutine runs the routine at once up to its first wait. Waiting
// routines are checked once per frame, after the per-frame updates, in the
// order they were started. A routine ends with its owner: when the owner is
// destroyed or its object is deactivated, the routine's frame is destroyed
// (its locals run their destructors) and it never resumes. Disabling the
// component alone does not stop its routines.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace vd {

class Component;
struct RoutineRoot;

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind : uint8_t { None, Frame, Seconds, Realtime, Until };

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;
    int64_t frame = 0;
    std::function<bool()> predicate;
    Handle parent;
    RoutineRoot* root = nullptr;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Awaiting a routine from another runs it as a nested step.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const noexcept {}

  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

struct WaitSeconds {
  float seconds;
  explicit WaitSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitSecondsRealtime {
  float seconds;
  explicit WaitSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

using RoutineId = uint64_t;

// The engine's routine scheduler. Game code uses Component::StartCoroutine.
class RoutineScheduler {
 public:
  static RoutineId Start(Component* owner, Routine routine);
  static void Stop(RoutineId id);
  static void StopOwner(const Component* owner);
  static void Tick();
  static size_t ActiveCount();
  static void Clear();
};

}  // namespace vd
