// The game clock.
//
// Logic runs in fixed frames of 1/60 s of unscaled time. The scaled frame
// time is that times `timeScale`; at time scale 0 the scaled clock stands
// still while the unscaled clock and the frame counter go on. The clock is
// the current engine context's (engine_context.h).
//
// The physics step is a second, settable rhythm on the scaled clock:
// components' FixedUpdate runs once per `fixedDeltaTime` of scaled time, as
// many times in a frame as the scaled clock has moved on by (none while
// paused, several at high speed or with a short step), at most a quarter
// second's worth in one frame.
#pragma once

#include <cstdint>

#include "platform/engine_context.h"

namespace vd {

class Time {
 public:
  static constexpr double kFixedFrame = 1.0 / 60.0;

  // The scaled clock. A float is coarser than a frame after about 73 hours,
  // so every timer that compares against the clock reads it as a double;
  // the float is for looks (wiggles, blinks).
  static float time() { return static_cast<float>(C().time); }
  static double timeAsDouble() { return C().time; }
  static float deltaTime() { return C().deltaTime; }
  static float unscaledTime() { return static_cast<float>(C().unscaledTime); }
  static double unscaledTimeAsDouble() { return C().unscaledTime; }
  static float unscaledDeltaTime() { return static_cast<float>(kFixedFrame); }
  static float timeScale() { return C().timeScale; }
  static void SetTimeScale(float s) { C().timeScale = s < 0 ? 0 : s; }
  static int64_t frameCount() { return C().frameCount; }

  static constexpr double kDefaultFixedStep = 0.02;
  static constexpr double kMinFixedStep = 0.001;
  static constexpr double kMaxFixedStep = 0.25;
  static float fixedDeltaTime() { return static_cast<float>(C().fixedDeltaTime); }
  // Clamped to kMinFixedStep..kMaxFixedStep; a value that is not a number
  // leaves the step as it is.
  static void SetFixedDeltaTime(double seconds);
  // Scaled time taken in fixed steps so far.
  static double fixedTimeAsDouble() { return C().fixedTime; }

  // Engine use: advance by one logic frame / reset for a new run or test.
  static void AdvanceFrame();
  // Engine use: the fixed steps this frame owes (taken as they are counted).
  static int TakeFixedSteps();
  static void Reset();
  // Both clocks stand at `seconds`, as in a world that has run that long.
  static void StartAt(double seconds);

 private:
  static engine_detail::Clock& C() { return engine_detail::Core().clock; }
};

}  // namespace vd
