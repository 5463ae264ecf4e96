#include "platform/time.h"

namespace vd {

void Time::AdvanceFrame() {
  engine_detail::Clock& c = C();
  c.deltaTime = static_cast<float>(kFixedFrame * c.timeScale);
  c.time += kFixedFrame * c.timeScale;
  c.unscaledTime += kFixedFrame;
  ++c.frameCount;
}

void Time::Reset() { C() = {}; }

void Time::StartAt(double seconds) {
  C().time = seconds;
  C().unscaledTime = seconds;
}

}  // namespace vd
