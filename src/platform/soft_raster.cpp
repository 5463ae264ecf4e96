// SoftRaster: spans of each quad, row by row, from its four edges.
//
// A pixel belongs to a quad when its centre lies on the inner side of every
// edge, on a left edge included, on a right edge not, so quads that share an
// edge cover each pixel along it once. Bilinear weights have 8 bits, as
// graphics hardware uses.
#include "platform/soft_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace vd {
namespace {

// x * y / 255, rounded, for bytes.
inline uint32_t Mul255(uint32_t x, uint32_t y) {
  const uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

inline Color32 Modulate(Color32 t, Color32 c) {
  return Color32{static_cast<uint8_t>(Mul255(t.r, c.r)), static_cast<uint8_t>(Mul255(t.g, c.g)),
                 static_cast<uint8_t>(Mul255(t.b, c.b)), static_cast<uint8_t>(Mul255(t.a, c.a))};
}

inline void Blend(Color32& d, Color32 s) {
  if (s.a == 255) {
    d = s;
    return;
  }
  const uint32_t k = 255u - s.a;
  d.r = static_cast<uint8_t>(std::min(255u, s.r + Mul255(d.r, k)));
  d.g = static_cast<uint8_t>(std::min(255u, s.g + Mul255(d.g, k)));
  d.b = static_cast<uint8_t>(std::min(255u, s.b + Mul255(d.b, k)));
  d.a = static_cast<uint8_t>(std::min(255u, s.a + Mul255(d.a, k)));
}

// Two 8-bit lanes at once (red and blue, or green and alpha, of a pixel as
// stored): each lane's products stay below 2^16, so lanes never mix.
constexpr uint32_t kLanes = 0x00FF00FF;

inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t w) {
  const uint32_t rb = (((p & kLanes) * (256 - w) + (q & kLanes) * w) >> 8) & kLanes;
  const uint32_t ga = ((((p >> 8) & kLanes) * (256 - w) + ((q >> 8) & kLanes) * w) >> 8) & kLanes;
  return rb | (ga << 8);
}

// d * k / 255 in both lanes, rounded as Mul255 does.
inline uint32_t ScaleLanes(uint32_t d, uint32_t k) {
  const uint32_t t = d * k + 0x00800080u;
  return ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
}

// Premultiplied src over dst: src + dst * (1 - src alpha). Premultiplied
// colour never exceeds its alpha, so no lane overflows.
inline uint32_t Over(uint32_t dst, uint32_t src) {
  const uint32_t a = src >> 24;
  if (a == 255) return src;
  const uint32_t k = 255 - a;
  return src + (ScaleLanes(dst & kLanes, k) | (ScaleLanes((dst >> 8) & kLanes, k) << 8));
}

// A pixel's four bytes as one word and back (memcpy: no aliasing games).
inline uint32_t Load(const Color32* p) {
  uint32_t v;
  std::memcpy(&v, static_cast<const void*>(p), sizeof v);
  return v;
}
inline void Store(Color32* p, uint32_t v) { std::memcpy(static_cast<void*>(p), &v, sizeof v); }

inline uint32_t Bits(Color32 c) {
  return uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24;
}
inline Color32 FromBits(uint32_t v) {
  return Color32{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                 static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

// A quad's colour at each pixel: one colour for the whole quad (the rule), or
// affine across it, stepped along the span (the smoothed outline's ramps).
struct FlatTint {
  Color32 color;
  bool white;
  void Start(int) {}
  void Step() {}
  Color32 Now() const { return color; }
  uint32_t Apply(uint32_t t) const { return white ? t : Bits(Modulate(FromBits(t), color)); }
};

// A colour that changes across the quad as a GPU interpolates it: the quad
// is its two triangles 0 1 2 and 2 3 0, each with its own plane of colour
// (one and the same plane when the corners' colours are affine).
struct ColorPlane {
  float c0[4], dx[4], dy[4];  // at the surface's origin, per pixel right and down

  ColorPlane(const DrawVertex& p, const DrawVertex& q, const DrawVertex& r) {
    const float ex = q.x - p.x, ey = q.y - p.y, fx = r.x - p.x, fy = r.y - p.y;
    const float det = ex * fy - ey * fx;
    const float inv = std::fabs(det) > 1e-12f ? 1 / det : 0.0f;
    for (int i = 0; i < 4; ++i) {
      const float cp = Channel(p.color, i);
      const float d1 = Channel(q.color, i) - cp, d3 = Channel(r.color, i) - cp;
      dx[i] = (d1 * fy - d3 * ey) * inv;
      dy[i] = (d3 * ex - d1 * fx) * inv;
      c0[i] = cp - dx[i] * p.x - dy[i] * p.y;
    }
  }
  static float Channel(Color32 c, int i) {
    return static_cast<float>(i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a);
  }
};

struct RampTint {
  ColorPlane first, second;  // triangles 0 1 2 and 2 3 0
  float sa, sb, sc;          // >= 0 on the first triangle's side of the diagonal 0-2
  float yc = 0;              // the row's pixel centre
  float at[2][4] = {};
  float side = 0;

  explicit RampTint(const DrawVertex* v) : first(v[0], v[1], v[2]), second(v[2], v[3], v[0]) {
    const float dx = v[2].x - v[0].x, dy = v[2].y - v[0].y;
    const float towards = dx * (v[1].y - v[0].y) - dy * (v[1].x - v[0].x);
    const float k = towards >= 0 ? 1.0f : -1.0f;
    sa = -k * dy, sb = k * dx, sc = k * (dy * v[0].x - dx * v[0].y);
  }
  void Start(int x) {
    const float cx = static_cast<float>(x) + 0.5f;
    for (int i = 0; i < 4; ++i) {
      at[0][i] = first.c0[i] + first.dx[i] * cx + first.dy[i] * yc;
      at[1][i] = second.c0[i] + second.dx[i] * cx + second.dy[i] * yc;
    }
    side = sa * cx + sb * yc + sc;
  }
  void Step() {
    for (int i = 0; i < 4; ++i) at[0][i] += first.dx[i], at[1][i] += second.dx[i];
    side += sa;
  }
  Color32 Now() const {
    const float* c = at[side >= 0 ? 0 : 1];
    auto q = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    return Color32{q(c[0]), q(c[1]), q(c[2]), q(c[3])};
  }
  uint32_t Apply(uint32_t t) const { return Bits(Modulate(FromBits(t), Now())); }
};

inline Color32 Nearest(const MipImage& img, float u, float v) {
  const int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(img.width))), 0,
                           img.width - 1);
  const int y = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(img.height))), 0,
                           img.height - 1);
  return img.pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                    static_cast<size_t>(x)];
}

}  // namespace

void SoftRaster::Begin(int width, int height, Color32 clear) {
  width_ = std::max(0, width), height_ = std::max(0, height);
  clear.a = 255;
  pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  std::fill(pixels_.begin(), pixels_.end(), clear);
  SetClip(nullptr);
}

void SoftRaster::SetClip(const RectInt* clip) {
  clipX0_ = 0, clipY0_ = 0, clipX1_ = width_, clipY1_ = height_;
  if (!clip) return;
  clipX0_ = std::clamp(clip->x, 0, width_);
  clipY0_ = std::clamp(clip->y, 0, height_);
  clipX1_ = std::clamp(clip->x + clip->width, clipX0_, width_);
  clipY1_ = std::clamp(clip->y + clip->height, clipY0_, height_);
}

void SoftRaster::Draw(const MipImage* image, const DrawVertex* vertices, size_t quads) {
  for (size_t q = 0; q < quads; ++q) Quad(image, vertices + q * 4);
}

void SoftRaster::Quad(const MipImage* image, const DrawVertex* v) {
  // The quad spans v0 + s (v1 - v0) + t (v3 - v0); texture coordinates and
  // colour are affine in screen position over it.
  const float ex = v[1].x - v[0].x, ey = v[1].y - v[0].y;
  const float fx = v[3].x - v[0].x, fy = v[3].y - v[0].y;
  const float det = ex * fy - ey * fx;
  if (!(std::fabs(det) > 1e-12f)) return;
  const Color32 color = v[0].color;
  if (v[1].color == color && v[2].color == color && v[3].color == color) {
    FlatTint tint{color, color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255};
    Spans(image, v, det, tint);
    return;
  }
  RampTint tint(v);
  Spans(image, v, det, tint);
}

template <typename Tint>
void SoftRaster::Spans(const MipImage* image, const DrawVertex* v, float det, Tint& tint) {
  const float ex = v[1].x - v[0].x, ey = v[1].y - v[0].y;
  const float fx = v[3].x - v[0].x, fy = v[3].y - v[0].y;
  const float du1 = v[1].u - v[0].u, du3 = v[3].u - v[0].u;
  const float dv1 = v[1].v - v[0].v, dv3 = v[3].v - v[0].v;
  // d(s)/dx = fy / det, d(s)/dy = -fx / det; d(t)/dx = -ey / det, d(t)/dy = ex / det.
  const float dudx = (du1 * fy - du3 * ey) / det, dudy = (du3 * ex - du1 * fx) / det;
  const float dvdx = (dv1 * fy - dv3 * ey) / det, dvdy = (dv3 * ex - dv1 * fx) / det;

  const float minY = std::min(std::min(v[0].y, v[1].y), std::min(v[2].y, v[3].y));
  const float maxY = std::max(std::max(v[0].y, v[1].y), std::max(v[2].y, v[3].y));
  const int row0 = std::max(clipY0_, static_cast<int>(std::ceil(minY - 0.5f)));
  const int row1 = std::min(clipY1_, static_cast<int>(std::ceil(maxY - 0.5f)));
  const float s = det > 0 ? 1.0f : -1.0f;
  // Edge i from corner i to corner i + 1; inside: s * cross >= 0.
  struct Edge {
    float a, b, c;  // inside when a * x + b * y + c >= 0
    float inv;      // 1 / a, or 0
  } edges[4];
  for (int i = 0; i < 4; ++i) {
    const DrawVertex& p = v[i];
    const DrawVertex& q = v[(i + 1) % 4];
    const float a = -s * (q.y - p.y);
    edges[i] = {a, s * (q.x - p.x), s * ((q.y - p.y) * p.x - (q.x - p.x) * p.y),
                a != 0 ? 1 / a : 0.0f};
  }
  for (int row = row0; row < row1; ++row) {
    const float yc = static_cast<float>(row) + 0.5f;
    float lo = -1e30f, hi = 1e30f;
    bool empty = false;
    for (const Edge& e : edges) {
      const float rest = e.b * yc + e.c;  // a * x + rest >= 0
      if (e.a > 0)
        lo = std::max(lo, -rest * e.inv);
      else if (e.a < 0)
        hi = std::min(hi, -rest * e.inv);
      else if (rest < 0)
        empty = true;
    }
    if (empty || !(lo < hi)) continue;
    const int x0 = std::max(clipX0_, static_cast<int>(std::ceil(std::max(lo, -1e9f) - 0.5f)));
    const int x1 = std::min(clipX1_, static_cast<int>(std::ceil(std::min(hi, 1e9f) - 0.5f)));
    if (x0 >= x1) continue;
    Color32* out = pixels_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_);
    if constexpr (std::is_same_v<Tint, RampTint>) tint.yc = yc;
    tint.Start(x0);
    if (!image) {
      const Color32 color = tint.Now();
      if constexpr (std::is_same_v<Tint, FlatTint>) {
        if (color.a == 255) {
          std::fill(out + x0, out + x1, color);
          continue;
        }
      }
      for (int x = x0; x < x1; ++x, tint.Step()) Blend(out[x], tint.Now());
      continue;
    }
    const float cx = static_cast<float>(x0) + 0.5f - v[0].x, cy = yc - v[0].y;
    float u = v[0].u + dudx * cx + dudy * cy;
    float w = v[0].v + dvdx * cx + dvdy * cy;
    if (image->filtered) {
      // Texel coordinates in 16.16 fixed point, stepped along the span.
      const float iw = static_cast<float>(image->width), ih = static_cast<float>(image->height);
      int32_t fu = static_cast<int32_t>(std::lrint((u * iw - 0.5f) * 65536.0f));
      int32_t fv = static_cast<int32_t>(std::lrint((w * ih - 0.5f) * 65536.0f));
      const int32_t du = static_cast<int32_t>(std::lrint(dudx * iw * 65536.0f));
      const int32_t dv = static_cast<int32_t>(std::lrint(dvdx * ih * 65536.0f));
      const int maxX = image->width - 2, maxY = image->height - 2;
      const Color32* texels = image->pixels.data();
      const size_t stride = static_cast<size_t>(image->width);
      for (int x = x0; x < x1; ++x, fu += du, fv += dv, tint.Step()) {
        const int tx = std::clamp(fu >> 16, 0, maxX), ty = std::clamp(fv >> 16, 0, maxY);
        const Color32* r0 = texels + static_cast<size_t>(ty) * stride + static_cast<size_t>(tx);
        const uint32_t a = Load(r0), b = Load(r0 + 1), c = Load(r0 + stride),
                       d = Load(r0 + stride + 1);
        if ((a | b | c | d) == 0) continue;
        const uint32_t wx = static_cast<uint32_t>(fu >> 8) & 255u;
        const uint32_t wy = static_cast<uint32_t>(fv >> 8) & 255u;
        uint32_t t = Lerp(Lerp(a, b, wx), Lerp(c, d, wx), wy);
        if (t == 0) continue;
        t = tint.Apply(t);
        Store(out + x, Over(Load(out + x), t));
      }
    } else {
      for (int x = x0; x < x1; ++x, u += dudx, w += dvdx, tint.Step()) {
        const Color32 t = Nearest(*image, u, w);
        if (t.a == 0 && t.r == 0 && t.g == 0 && t.b == 0) continue;
        Blend(out[x], FromBits(tint.Apply(Bits(t))));
      }
    }
  }
}

}  // namespace vd
