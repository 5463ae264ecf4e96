#include "platform/time.h"

namespace vd {

void Time::AdvanceFrame() {
  deltaTime_ = static_cast<float>(kFixedFrame * timeScale_);
  time_ += kFixedFrame * timeScale_;
  unscaledTime_ += kFixedFrame;
  ++frameCount_;
}

void Time::Reset() {
  time_ = 0;
  unscaledTime_ = 0;
  deltaTime_ = 0;
  timeScale_ = 1;
  frameCount_ = 0;
}

void Time::StartAt(double seconds) {
  time_ = seconds;
  unscaledTime_ = seconds;
}

}  // namespace vd
