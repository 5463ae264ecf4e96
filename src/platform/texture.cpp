/*
 * Gives textures their storage and their checked colour access, and builds sprites over them.
 * Writes here change only the pixels in memory; version() stays as it is until Apply().
 */
#include "platform/texture.h"

#include <atomic>
#include <cassert>

namespace vd {
namespace {
std::atomic<uint64_t> g_nextTextureId{1};
}

// A width or height of zero or less becomes 1, so the pixel vector is never empty. pixels_ is
// sized from width_ and height_, so it must stay declared after them.
Texture2D::Texture2D(int width, int height)
    : width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
      id_(g_nextTextureId++) {}

void Texture2D::SetPixel(int x, int y, Color c) {
  assert(x >= 0 && y >= 0 && x < width_ && y < height_ && "SetPixel outside the texture");
  pixels_[Index(x, y)] = Color32::From(c);
}

Color Texture2D::GetPixel(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width_ && y < height_ && "GetPixel outside the texture");
  return pixels_[Index(x, y)].ToColor();
}

void Texture2D::Fill(Color c) {
  Color32 v = Color32::From(c);
  for (auto& p : pixels_) p = v;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, RectInt rect,
                                       Vector2 pivot, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  // Zero or less falls back to 100, because size() divides by this value.
  s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  return s;
}

}  // namespace vd
