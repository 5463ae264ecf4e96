// SpriteList: walking the renderers, culling and building quads.
//
// The renderers are walked as they are filed, which is draw order, so each
// visible sprite's quad is written straight to its place in the list: no
// sort, no second copy. What a Sprite alone decides (corners about the
// pivot, texture coordinates) is derived once a build per Sprite, however
// many renderers share it. The arithmetic of a corner is the same
// expression, in the same order, for every sprite, so a frame's pixels do
// not depend on what was cached.
#include "platform/sprite_list.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/sprite_renderer.h"

namespace vd {
namespace {

constexpr size_t kAhead = 8;

// Every cache line of a renderer: the fields read lie at both ends.
void Prefetch(const SpriteRenderer* r) {
  if (!r) return;
  const char* p = reinterpret_cast<const char*>(r);
  for (size_t at = 0; at < sizeof(SpriteRenderer); at += 64) __builtin_prefetch(p + at);
  __builtin_prefetch(p + sizeof(SpriteRenderer) - 1);
}

// The parent, position, rotation and scale at the start of the transform.
void PrefetchTransform(const SpriteRenderer* r) {
  if (!r) return;
  const Transform& t = r->gameObject()->transform();
  __builtin_prefetch(&t);
  __builtin_prefetch(reinterpret_cast<const char*>(&t) + 40);
}

// Widens each side of the quad shorter than `least` pixels to `least`,
// about the quad's centre, and lowers `color`'s alpha by the widening.
// Returns whether it changed anything.
bool Thicken(DrawVertex* v, float least, Color& color) {
  bool changed = false;
  // Side 0-1 and side 0-3; opposite sides are parallel.
  for (int side : {1, 3}) {
    const float dx = v[side].x - v[0].x, dy = v[side].y - v[0].y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len < least)) continue;
    // Direction of the side; a side of no length takes the screen's axis.
    float ux = side == 1 ? 1.0f : 0.0f, uy = side == 1 ? 0.0f : 1.0f;
    if (len > 0) ux = dx / len, uy = dy / len;
    const float grow = (least - len) / 2;
    // Corners 0 and 3 (side 1) or 0 and 1 (side 3) move back, the others on.
    const int back[2] = {0, side == 1 ? 3 : 1};
    const int on[2] = {side == 1 ? 1 : 3, 2};
    for (int i : back) v[i].x -= ux * grow, v[i].y -= uy * grow;
    for (int i : on) v[i].x += ux * grow, v[i].y += uy * grow;
    color.a *= len / least;
    changed = true;
  }
  return changed;
}

}  // namespace

const SpriteList::Shape& SpriteList::ShapeOf(const Sprite& sp) {
  Shape& e = shapes_[(reinterpret_cast<uintptr_t>(&sp) >> 4) % std::size(shapes_)];
  if (e.sprite == &sp && e.build == build_) return e;
  e.sprite = &sp;
  e.build = build_;
  e.texture = sp.texture.get();
  if (!e.texture) return e;
  const float w = sp.rect.width / sp.pixelsPerUnit, h = sp.rect.height / sp.pixelsPerUnit;
  e.x0 = -sp.pivot.x * w, e.x1 = e.x0 + w;
  e.y0 = -sp.pivot.y * h, e.y1 = e.y0 + h;
  const float tw = static_cast<float>(e.texture->width());
  const float th = static_cast<float>(e.texture->height());
  e.u0 = sp.rect.x / tw, e.u1 = (sp.rect.x + sp.rect.width) / tw;
  e.v0 = sp.rect.y / th, e.v1 = (sp.rect.y + sp.rect.height) / th;
  return e;
}

bool SpriteList::Walk(const Camera& cam, const Options& options, DrawList& list,
                      uint32_t& count) {
  const float k = 1.0f / cam.UnitsPerPixel();  // screen pixels per world unit
  const Vector3 camPos = cam.gameObject()->transform().position();
  const float offX = list.width * 0.5f - camPos.x * k;
  const float offY = list.height * 0.5f + camPos.y * k;  // the list's y grows downwards
  const float W = static_cast<float>(list.width), H = static_cast<float>(list.height);

  const auto& layers = SpriteRenderer::DrawOrder();
  size_t n = 0;
  for (const SpriteRenderer::Layer& layer : layers) n += layer.renderers.size();
  // One spare quad: every sprite is written before the cull decides whether
  // the next one goes over it.
  const size_t base = list.vertices.size();
  list.vertices.resize(base + n * 4 + 4);
  if (textures_.size() < n + 1) textures_.resize(n + 1);
  // Locals, so that the stores below are not taken to move the buffers.
  DrawVertex* const out = list.vertices.data() + base;
  const Texture2D** const textures = textures_.data();
  const bool offSquare = options.rotatedOffSquare;
  moved_.clear();
  const Sprite* lastSprite = nullptr;
  const Shape* shape = nullptr;
  Color lastColor = Color::white();
  Color32 lastColor32 = QuantizeColor(lastColor);
  count = 0;
  for (const SpriteRenderer::Layer& layer : layers) {
    const int order = layer.sortingOrder;
    const auto& rs = layer.renderers;
    const size_t m = rs.size();
    for (size_t i = 0; i < m; ++i) {
      // Renderers and their objects lie all over the heap, and this body is
      // too long for the processor to look far enough ahead by itself: ask
      // for a renderer sixteen sprites early, for its transform eight early
      // (by then the renderer, which points to it, has arrived).
      if (i + kAhead * 2 < m) Prefetch(rs[i + kAhead * 2]);
      if (i + kAhead < m) PrefetchTransform(rs[i + kAhead]);
      SpriteRenderer* rp = rs[i];
      if (!rp) continue;
      const SpriteRenderer& r = *rp;
      if (r.sortingOrder != order) {
        moved_.push_back(rp);
        continue;
      }
      const Sprite* sp = r.sprite.get();
      if (!sp) continue;
      if (sp != lastSprite) shape = &ShapeOf(*sp), lastSprite = sp;
      if (!shape->texture) continue;
      const Transform& tr = r.gameObject()->transform();

      // A root's world values are its local ones (most sprites are roots).
      const bool root = !tr.parent();
      const Vector3 pos = tr.position();
      const Vector3 scale = root ? tr.localScale() : tr.lossyScale();
      const float deg = root ? tr.localRotation() : tr.rotation();
      float x0 = shape->x0, x1 = shape->x1, y0 = shape->y0, y1 = shape->y1;
      if (r.flipX) x0 = -x0, x1 = -x1;
      if (r.flipY) y0 = -y0, y1 = -y1;
      x0 *= scale.x, x1 *= scale.x, y0 *= scale.y, y1 *= scale.y;
      const float px = pos.x * k + offX, py = offY - pos.y * k;
      DrawVertex* v = out + static_cast<size_t>(count) * 4;
      float s = 0;
      if (deg == 0) {
        // The rotated corners below with cos 1 and sin 0, which leave these
        // products and sums exact (to the sign of a zero).
        const float ax = x0 * k, bx = x1 * k, cy = y0 * k, dy = y1 * k;
        v[0].x = px + ax, v[0].y = py - cy;
        v[1].x = px + bx, v[1].y = py - cy;
        v[2].x = px + bx, v[2].y = py - dy;
        v[3].x = px + ax, v[3].y = py - dy;
      } else {
        const float c = std::cos(deg * Mathf::Deg2Rad);
        s = std::sin(deg * Mathf::Deg2Rad);
        // Corners in screen pixels: bottom-left, bottom-right, top-right, top-left.
        const float ax = x0 * c * k, ay = x0 * s * k, bx = x1 * c * k, by = x1 * s * k;
        const float cx = y0 * s * k, cy = y0 * c * k, dx = y1 * s * k, dy = y1 * c * k;
        v[0].x = px + ax - cx, v[0].y = py - (ay + cy);
        v[1].x = px + bx - cx, v[1].y = py - (by + cy);
        v[2].x = px + bx - dx, v[2].y = py - (by + dy);
        v[3].x = px + ax - dx, v[3].y = py - (ay + dy);
      }
      // Runs of one tint are the rule; a bitwise match is enough to reuse it.
      if (std::memcmp(&r.color, &lastColor, sizeof lastColor) != 0)
        lastColor = r.color, lastColor32 = QuantizeColor(lastColor);
      if (r.minScreenThickness > 0 && Thicken(v, r.minScreenThickness, lastColor)) {
        lastColor32 = QuantizeColor(lastColor);
        lastColor = Color{-1, -1, -1, -1};  // the next sprite quantises its own
      }
      v[0].u = shape->u0, v[0].v = shape->v0, v[1].u = shape->u1, v[1].v = shape->v0;
      v[2].u = shape->u1, v[2].v = shape->v1, v[3].u = shape->u0, v[3].v = shape->v1;
      v[0].color = v[1].color = v[2].color = v[3].color = lastColor32;
      if (offSquare && s != 0) v[1].y += 1e-3f;
      textures[count] = shape->texture;

      // Off screen when all four corners are past one edge. Decided without a
      // branch: where sprites are scattered over a world larger than the
      // view, a branch here is guessed wrong about as often as right.
      const float minX = std::min(std::min(v[0].x, v[1].x), std::min(v[2].x, v[3].x));
      const float maxX = std::max(std::max(v[0].x, v[1].x), std::max(v[2].x, v[3].x));
      const float minY = std::min(std::min(v[0].y, v[1].y), std::min(v[2].y, v[3].y));
      const float maxY = std::max(std::max(v[0].y, v[1].y), std::max(v[2].y, v[3].y));
      const bool onScreen = !(maxX < 0) & !(minX > W) & !(maxY < 0) & !(minY > H);
      count += onScreen;
    }
  }
  list.vertices.resize(base + size_t{count} * 4);
  return moved_.empty();
}

int SpriteList::Build(const Camera& cam, const Options& options, DrawList& list) {
  ++build_;
  const size_t base = list.vertices.size();
  uint32_t count = 0;
  while (!Walk(cam, options, list, count)) {
    // A sortingOrder changed since its renderer was filed: file it anew and
    // start again (a second walk finds none).
    list.vertices.resize(base);
    for (SpriteRenderer* r : moved_) SpriteRenderer::Refile(r);
  }
  // Runs: the textures in draw order, cut where one changes.
  for (uint32_t i = 0; i < count; ++i) {
    const Texture2D* tex = textures_[i];
    if (list.runs.empty() || list.runs.back().texture != tex || list.runs.back().clip != -1 ||
        !list.runs.back().smoothEdges)
      list.runs.push_back(DrawRun{tex, static_cast<uint32_t>(base) + i * 4, 0, -1, true});
    list.runs.back().vertexCount += 4;
  }
  return static_cast<int>(count);
}

}  // namespace vd
