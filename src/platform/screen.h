// The size of the drawable area in pixels. Headless runs use the 1920x1080
// reference; the window backend updates it on resize.
#pragma once

namespace vd {

class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static float aspect() { return height_ > 0 ? static_cast<float>(width_) / height_ : 1.0f; }
  static void SetSize(int w, int h) {
    width_ = w > 0 ? w : 1;
    height_ = h > 0 ? h : 1;
  }
  static constexpr int kReferenceWidth = 1920;
  static constexpr int kReferenceHeight = 1080;

 private:
  static inline int width_ = kReferenceWidth;
  static inline int height_ = kReferenceHeight;
};

}  // namespace vd
