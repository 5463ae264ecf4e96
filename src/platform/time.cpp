/*
 * Moves the frame clocks on and, separately, turns scaled time into whole physics steps.
 * TakeFixedSteps adds a frame's debt itself, so it belongs once in each frame.
 */
#include "platform/time.h"

#include <algorithm>
#include <cmath>

namespace vd {

void Time::AdvanceFrame() {
  engine_detail::Clock& c = C();
  c.deltaTime = static_cast<float>(kFixedFrame * c.timeScale);
  c.time += kFixedFrame * c.timeScale;
  c.unscaledTime += kFixedFrame;
  ++c.frameCount;
}

int Time::TakeFixedSteps() {
  constexpr double kMostOwed = 0.25;  // a longer debt is dropped, never run in one frame
  constexpr double kRounding = 1e-9;  // 60 frames of 1/60 make 50 steps of 0.02 exactly
  engine_detail::Clock& c = C();
  // From no debt, at scale 1 and step 0.02: the first frame owes 0.0167 and gives no step, the
  // second owes 0.0333, gives one and carries 0.0133.
  c.fixedOwed = std::min(c.fixedOwed + kFixedFrame * c.timeScale, kMostOwed);
  int steps = 0;
  while (c.fixedOwed + kRounding >= c.fixedDeltaTime) {
    c.fixedOwed -= c.fixedDeltaTime;
    c.fixedTime += c.fixedDeltaTime;
    ++steps;
  }
  return steps;
}

void Time::SetFixedDeltaTime(double seconds) {
  if (std::isnan(seconds)) return;
  C().fixedDeltaTime = std::clamp(seconds, kMinFixedStep, kMaxFixedStep);
}

void Time::Reset() { C() = {}; }

void Time::StartAt(double seconds) {
  C().time = seconds;
  C().unscaledTime = seconds;
}

}  // namespace vd
