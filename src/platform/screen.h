// The size of the drawable area in pixels. Headless runs use the 1920x1080
// reference; the window backend updates it on resize. The size is the
// current engine context's (engine_context.h).
//
// The safe area is the part of it no cut-out or rounded corner covers: the
// platform reports the covered edges (a phone backend from the system, the
// desktop from --safe-area), UI canvases lay their controls out inside it,
// and the world is still drawn over the whole screen.
#pragma once

#include <algorithm>

#include "platform/engine_context.h"
#include "platform/texture.h"

namespace vd {

using engine_detail::SafeInsets;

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
  // The covered edges, each clamped so that at least a pixel stays safe.
  static void SetSafeInsets(SafeInsets insets) { S().insets = insets; }
  static SafeInsets safeInsets() { return S().insets; }
  // The safe area in pixels, origin at the bottom-left like the screen's.
  static Rect safeArea() {
    const SafeInsets& in = S().insets;
    const int w = S().width, h = S().height;
    const int left = std::clamp(in.left, 0, w - 1), right = std::clamp(in.right, 0, w - 1 - left);
    const int bottom = std::clamp(in.bottom, 0, h - 1), top = std::clamp(in.top, 0, h - 1 - bottom);
    return {static_cast<float>(left), static_cast<float>(bottom),
            static_cast<float>(w - left - right), static_cast<float>(h - top - bottom)};
  }
  static constexpr int kReferenceWidth = engine_detail::ScreenSize::kReferenceWidth;
  static constexpr int kReferenceHeight = engine_detail::ScreenSize::kReferenceHeight;

 private:
  static engine_detail::ScreenSize& S() { return engine_detail::Core().screen; }
};

}  // namespace vd
