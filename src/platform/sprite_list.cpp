// SpriteList: walking the renderers, culling, sorting and building quads.
//
// Three passes: quads are built in list order (the renderers' memory order,
// kind to the cache), then a compact (key, index) array is sorted, then the
// built quads are appended in sorted order. The key packs sortingOrder and
// creationSerial into 64 bits while serials fit in 32 (a radix sort then
// does it); past that a comparison of both fields keeps the order exact.
#include "platform/sprite_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/sprite_renderer.h"

namespace vd {

// Least-significant-digit radix sort on the keys, skipping the bytes in
// which no two keys differ (usually all but three): far cheaper than a
// comparison sort at ten thousand sprites, and stable.
void SpriteList::RadixSort() {
  const size_t n = sorted_.size();
  if (n < 2) return;
  uint64_t all1 = ~uint64_t{0}, any1 = 0;
  for (const SortItem& it : sorted_) all1 &= it.key, any1 |= it.key;
  const uint64_t varying = all1 ^ any1;
  sortScratch_.resize(n);
  SortItem* src = sorted_.data();
  SortItem* dst = sortScratch_.data();
  for (int shift = 0; shift < 64; shift += 8) {
    if (((varying >> shift) & 0xff) == 0) continue;
    size_t counts[257] = {};
    for (size_t i = 0; i < n; ++i) ++counts[((src[i].key >> shift) & 0xff) + 1];
    for (int d = 0; d < 256; ++d) counts[d + 1] += counts[d];
    for (size_t i = 0; i < n; ++i) dst[counts[(src[i].key >> shift) & 0xff]++] = src[i];
    std::swap(src, dst);
  }
  if (src != sorted_.data()) std::copy(src, src + n, sorted_.data());
}

int SpriteList::Build(const Camera& cam, const Options& options, DrawList& list) {
  const float k = 1.0f / cam.UnitsPerPixel();  // screen pixels per world unit
  const Vector3 camPos = cam.gameObject()->transform().position();
  const float offX = list.width * 0.5f - camPos.x * k;
  const float offY = list.height * 0.5f + camPos.y * k;  // the list's y grows downwards
  const float W = static_cast<float>(list.width), H = static_cast<float>(list.height);

  const auto& all = SpriteRenderer::All();
  built_.resize(all.size() * 4);
  builtTextures_.resize(all.size());
  builtSerials_.resize(all.size());
  sorted_.clear();
  bool wideSerials = false;
  uint32_t count = 0;
  for (const SpriteRenderer* rp : all) {
    const SpriteRenderer& r = *rp;
    if (!r.sprite || !r.sprite->texture) continue;
    const Sprite& sp = *r.sprite;
    const Texture2D* tex = sp.texture.get();
    const Transform& tr = r.gameObject()->transform();

    const float w = sp.rect.width / sp.pixelsPerUnit, h = sp.rect.height / sp.pixelsPerUnit;
    float x0 = -sp.pivot.x * w, x1 = x0 + w;
    float y0 = -sp.pivot.y * h, y1 = y0 + h;
    if (r.flipX) x0 = -x0, x1 = -x1;
    if (r.flipY) y0 = -y0, y1 = -y1;
    const Vector3 pos = tr.position();
    const Vector3 scale = tr.lossyScale();
    x0 *= scale.x, x1 *= scale.x, y0 *= scale.y, y1 *= scale.y;
    float c = 1, s = 0;
    if (float deg = tr.rotation(); deg != 0) {
      c = std::cos(deg * Mathf::Deg2Rad);
      s = std::sin(deg * Mathf::Deg2Rad);
    }
    // Corners in screen pixels: bottom-left, bottom-right, top-right, top-left.
    const float ax = x0 * c * k, ay = x0 * s * k, bx = x1 * c * k, by = x1 * s * k;
    const float cx = y0 * s * k, cy = y0 * c * k, dx = y1 * s * k, dy = y1 * c * k;
    const float px = pos.x * k + offX, py = offY - pos.y * k;
    DrawVertex* v = &built_[static_cast<size_t>(count) * 4];
    v[0].x = px + ax - cx, v[0].y = py - (ay + cy);
    v[1].x = px + bx - cx, v[1].y = py - (by + cy);
    v[2].x = px + bx - dx, v[2].y = py - (by + dy);
    v[3].x = px + ax - dx, v[3].y = py - (ay + dy);
    float minX = v[0].x, maxX = minX, minY = v[0].y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
      minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
      minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
    }
    if (maxX < 0 || minX > W || maxY < 0 || minY > H) continue;  // off screen

    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    const float u0 = sp.rect.x / tw, u1 = (sp.rect.x + sp.rect.width) / tw;
    const float v0 = sp.rect.y / th, v1 = (sp.rect.y + sp.rect.height) / th;
    const Color32 col = QuantizeColor(r.color);
    v[0].u = u0, v[0].v = v0, v[1].u = u1, v[1].v = v0;
    v[2].u = u1, v[2].v = v1, v[3].u = u0, v[3].v = v1;
    v[0].color = v[1].color = v[2].color = v[3].color = col;
    if (options.rotatedOffSquare && s != 0) v[1].y += 1e-3f;

    const uint64_t serial = r.creationSerial();
    wideSerials |= serial > 0xffffffffu;
    const uint64_t order = static_cast<uint32_t>(r.sortingOrder) ^ 0x80000000u;
    sorted_.push_back({(order << 32) | (serial & 0xffffffffu), count});
    builtTextures_[count] = tex;
    builtSerials_[count] = serial;
    ++count;
  }
  if (!wideSerials) {
    RadixSort();
  } else {
    std::sort(sorted_.begin(), sorted_.end(), [this](const SortItem& a, const SortItem& b) {
      return a.key >> 32 != b.key >> 32 ? a.key < b.key
                                        : builtSerials_[a.index] < builtSerials_[b.index];
    });
  }
  list.vertices.reserve(list.vertices.size() + static_cast<size_t>(count) * 4);
  for (const SortItem& item : sorted_) {
    const DrawVertex(&q)[4] =
        *reinterpret_cast<const DrawVertex(*)[4]>(&built_[static_cast<size_t>(item.index) * 4]);
    list.AddQuad(builtTextures_[item.index], -1, q);
  }
  return static_cast<int>(count);
}

}  // namespace vd
