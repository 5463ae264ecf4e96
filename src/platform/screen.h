// The size of the drawable area in pixels. Headless runs use the 1920x1080
// reference; the window backend updates it on resize. The size is the
// current engine context's (engine_context.h).
#pragma once

#include "platform/engine_context.h"

namespace vd {

class Screen {
 public:
  static int width() { return S().width; }
  static int height() { return S().height; }
  static float aspect() {
    return S().height > 0 ? static_cast<float>(S().width) / S().height : 1.0f;
  }
  static void SetSize(int w, int h) {
    S().width = w > 0 ? w : 1;
    S().height = h > 0 ? h : 1;
  }
  static constexpr int kReferenceWidth = engine_detail::ScreenSize::kReferenceWidth;
  static constexpr int kReferenceHeight = engine_detail::ScreenSize::kReferenceHeight;

 private:
  static engine_detail::ScreenSize& S() { return engine_detail::Core().screen; }
};

}  // namespace vd
