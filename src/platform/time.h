// The game clock.
//
// Logic runs in fixed frames of 1/60 s of unscaled time. The scaled frame
// time is that times `timeScale`; at time scale 0 the scaled clock stands
// still while the unscaled clock and the frame counter go on. The clock is
// the current engine context's (engine_context.h).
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

  // Engine use: advance by one logic frame / reset for a new run or test.
  static void AdvanceFrame();
  static void Reset();
  // Both clocks stand at `seconds`, as in a world that has run that long.
  static void StartAt(double seconds);

 private:
  static engine_detail::Clock& C() { return engine_detail::Core().clock; }
};

}  // namespace vd
