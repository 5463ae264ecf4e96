// The game clock.
//
// Logic runs in fixed frames of 1/60 s of unscaled time. The scaled frame
// time is that times `timeScale`; at time scale 0 the scaled clock stands
// still while the unscaled clock and the frame counter go on.
#pragma once

#include <cstdint>

namespace vd {

class Time {
 public:
  static constexpr double kFixedFrame = 1.0 / 60.0;

  // The scaled clock. A float is coarser than a frame after about 73 hours,
  // so every timer that compares against the clock reads it as a double;
  // the float is for looks (wiggles, blinks).
  static float time() { return static_cast<float>(time_); }
  static double timeAsDouble() { return time_; }
  static float deltaTime() { return deltaTime_; }
  static float unscaledTime() { return static_cast<float>(unscaledTime_); }
  static double unscaledTimeAsDouble() { return unscaledTime_; }
  static float unscaledDeltaTime() { return static_cast<float>(kFixedFrame); }
  static float timeScale() { return timeScale_; }
  static void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  static int64_t frameCount() { return frameCount_; }

  // Engine use: advance by one logic frame / reset for a new run or test.
  static void AdvanceFrame();
  static void Reset();
  // Both clocks stand at `seconds`, as in a world that has run that long.
  static void StartAt(double seconds);

 private:
  static inline double time_ = 0;
  static inline double unscaledTime_ = 0;
  static inline float deltaTime_ = 0;
  static inline float timeScale_ = 1;
  static inline int64_t frameCount_ = 0;
};

}  // namespace vd
