/*
 * Puts tinted, shifted copies of an element's quads in front of the originals in the list, so they
 * are drawn first and end up behind.
 */
#include "platform/ui/shadow.h"

namespace vd {

// src and out must be different vectors, since out grows while src is being read.
void Shadow::AppendCopies(const std::vector<UIQuad>& src, Vector2 offsetPx,
                          std::vector<UIQuad>& out) const {
  for (const UIQuad& q : src) {
    if (q.colored) continue;
    UIQuad c = q;
    c.rect.x += offsetPx.x;
    c.rect.y += offsetPx.y;
    c.color = effectColor;
    if (useGraphicAlpha) c.color.a *= q.color.a;
    out.push_back(c);
  }
}

void Shadow::Apply(std::vector<UIQuad>& quads, size_t first, float s,
                   std::vector<UIQuad>& scratch) const {
  // Quads before first belong to earlier drawing and stay untouched.
  scratch.assign(quads.begin() + static_cast<std::ptrdiff_t>(first), quads.end());
  quads.resize(first);
  AppendCopies(scratch, effectDistance * s, quads);
  quads.insert(quads.end(), scratch.begin(), scratch.end());
}

void Outline::Apply(std::vector<UIQuad>& quads, size_t first, float s,
                    std::vector<UIQuad>& scratch) const {
  scratch.assign(quads.begin() + static_cast<std::ptrdiff_t>(first), quads.end());
  quads.resize(first);
  // The four sign combinations make the signs of effectDistance irrelevant here; ten uncoloured
  // quads become fifty.
  const Vector2 d = effectDistance * s;
  AppendCopies(scratch, {d.x, d.y}, quads);
  AppendCopies(scratch, {d.x, -d.y}, quads);
  AppendCopies(scratch, {-d.x, d.y}, quads);
  AppendCopies(scratch, {-d.x, -d.y}, quads);
  quads.insert(quads.end(), scratch.begin(), scratch.end());
}

}  // namespace vd
