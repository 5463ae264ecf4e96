/*
 * Emits one quad per image, either flat colour or the sprite's part of its texture, and derives
 * the preferred size from the sprite.
 */
#include "platform/ui/image.h"

namespace vd {

void Image::Populate(const UINode& node, std::vector<UIQuad>& out) {
  UIQuad q;
  q.rect = node.screen();
  q.color = color * currentTint();
  if (sprite && sprite->texture) {
    const Texture2D& t = *sprite->texture;
    q.texture = &t;
    // Pixels become texture fractions: x 128 and width 64 in a 512-wide texture give 0.25 and
    // 0.125.
    q.uv = {static_cast<float>(sprite->rect.x) / t.width(),
            static_cast<float>(sprite->rect.y) / t.height(),
            static_cast<float>(sprite->rect.width) / t.width(),
            static_cast<float>(sprite->rect.height) / t.height()};
    if (preserveAspect && sprite->rect.width > 0 && sprite->rect.height > 0) {
      float aspect = static_cast<float>(sprite->rect.width) / sprite->rect.height;
      Rect r = q.rect;
      // A square sprite in a 200x100 rectangle: 2 > 1, so the height stays, the width becomes 100
      // and x moves right by 50.
      if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        q.rect = {r.x + (r.width - w) / 2, r.y, w, r.height};
      } else {
        float h = r.width / aspect;
        q.rect = {r.x, r.y + (r.height - h) / 2, r.width, h};
      }
    }
  }
  out.push_back(q);
}

float Image::preferredWidth() const {
  // 200 pixels at 50 pixels per unit prefer a width of 400.
  return sprite ? sprite->rect.width * 100.0f / sprite->pixelsPerUnit : 0;
}
float Image::preferredHeight() const {
  return sprite ? sprite->rect.height * 100.0f / sprite->pixelsPerUnit : 0;
}

}  // namespace vd
