// Textures written pixel by pixel at run time.
//
// Pixel (0, 0) is the bottom-left corner. Pixels live in memory as RGBA8;
// Apply() marks them for upload, and the renderer uploads each texture once
// per Apply (not per frame). Textures are shared values (shared_ptr): many
// sprites and renderers may show the same one; the renderer watches them
// through weak_ptrs to free the GPU copy of a texture that died.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"

namespace vd {

enum class FilterMode { Point, Bilinear };

struct RectInt {
  int x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const RectInt&) const = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  constexpr bool Contains(Vector2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  constexpr bool operator==(const Rect&) const = default;
};

class Texture2D : public std::enable_shared_from_this<Texture2D> {
 public:
  Texture2D(int width, int height);
  static std::shared_ptr<Texture2D> Create(int width, int height) {
    return std::make_shared<Texture2D>(width, height);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  void SetPixel32(int x, int y, Color32 c) { pixels_[Index(x, y)] = c; }
  Color32 GetPixel32(int x, int y) const { return pixels_[Index(x, y)]; }
  // Row-major from the bottom row up: pixels()[y * width + x].
  const std::vector<Color32>& pixels() const { return pixels_; }
  std::vector<Color32>& mutablePixels() { return pixels_; }
  void Fill(Color c);

  FilterMode filterMode = FilterMode::Bilinear;

  // Marks the pixels as final for now; the renderer uploads them once.
  void Apply() { ++version_; }
  uint64_t version() const { return version_; }
  // Unique per texture for the life of the process (renderer cache key).
  uint64_t id() const { return id_; }

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  int width_, height_;
  std::vector<Color32> pixels_;
  uint64_t version_ = 0;
  uint64_t id_;
};

// A rectangle of a texture with a pivot (0..1 of the rectangle, (0.5, 0.5) is
// the centre) and a scale: pixelsPerUnit texture pixels make one world unit.
struct Sprite {
  std::shared_ptr<Texture2D> texture;
  RectInt rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, RectInt rect,
                                        Vector2 pivot, float pixelsPerUnit);
  // Size in world units.
  Vector2 size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

}  // namespace vd
