// MipImage: building the chain and choosing a level for a quad.
//
// Levels are reduced from the previous level's unrounded values, so rounding
// to 8 bits happens once per texel, not once per halving. The layout: level 0
// in a corner, the smaller ones packed on shelves beside it, along its long
// side, each with its frame. (A single column beside level 0 made a line of
// text's image seven to nine times the text's own texels, all of it cleared
// and most of it never read.)
#include "platform/mip_chain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace vd {
namespace {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// The source texels a texel of a `to`-wide row covers in a `from`-wide one,
// with the share of its area each gives: box filtering at any ratio. A level
// is at most half as wide as the one before, so a texel covers at most two
// texels' width, touching three.
struct Taps {
  int first = 0, count = 0;
  float weights[3] = {};
};

std::vector<Taps>& BoxTaps(int from, int to, std::vector<Taps>& taps) {
  taps.assign(static_cast<size_t>(to), Taps{});
  const double step = static_cast<double>(from) / to;
  for (int x = 0; x < to; ++x) {
    const double lo = x * step, hi = (x + 1) * step;
    Taps& t = taps[static_cast<size_t>(x)];
    t.first = static_cast<int>(std::floor(lo));
    for (int i = t.first; i < from && i < hi && t.count < 3; ++i) {
      const double overlap = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
      t.weights[t.count++] = static_cast<float>(overlap / step);
    }
  }
  return taps;
}

// Reduces `src` (sw x sh) into `out` (dw x dh) through `rows` (dw x sh),
// both scratch kept by the caller so a chain allocates them once.
void Reduce(const std::vector<Rgba>& src, int sw, int sh, int dw, int dh, std::vector<Rgba>& rows,
            std::vector<Rgba>& out) {
  static thread_local std::vector<Taps> across, down;
  const auto& tx = BoxTaps(sw, dw, across);
  const auto& ty = BoxTaps(sh, dh, down);
  rows.resize(static_cast<size_t>(dw) * static_cast<size_t>(sh));
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < dw; ++x) {
      Rgba sum;
      const Taps& t = tx[static_cast<size_t>(x)];
      for (int k = 0; k < t.count; ++k) {
        const Rgba& p = src[static_cast<size_t>(y * sw + t.first + k)];
        const float w = t.weights[k];
        sum.r += p.r * w, sum.g += p.g * w, sum.b += p.b * w, sum.a += p.a * w;
      }
      rows[static_cast<size_t>(y * dw + x)] = sum;
    }
  out.resize(static_cast<size_t>(dw) * static_cast<size_t>(dh));
  for (int y = 0; y < dh; ++y) {
    const Taps& t = ty[static_cast<size_t>(y)];
    for (int x = 0; x < dw; ++x) {
      Rgba sum;
      for (int k = 0; k < t.count; ++k) {
        const Rgba& p = rows[static_cast<size_t>((t.first + k) * dw + x)];
        const float w = t.weights[k];
        sum.r += p.r * w, sum.g += p.g * w, sum.b += p.b * w, sum.a += p.a * w;
      }
      out[static_cast<size_t>(y * dw + x)] = sum;
    }
  }
}

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Writes a level and its frame: transparent around a shape with a clear rim
// (its small levels have coloured edges, the shape's outline, which must not
// spread), else a copy of the edge texels (as a texture clamped to its edge
// is sampled).
void Put(MipImage& img, const MipLevel& l, const std::vector<Rgba>& texels) {
  constexpr int f = MipImage::kFrame;
  const int pad = img.clearRim ? 0 : f;
  auto byte = [](const Rgba& p) {
    return Color32{ToByte(p.r), ToByte(p.g), ToByte(p.b), ToByte(p.a)};
  };
  for (int y = -pad; y < l.height + pad; ++y) {
    const Rgba* row = texels.data() + static_cast<size_t>(std::clamp(y, 0, l.height - 1) * l.width);
    Color32* out = img.pixels.data() + static_cast<ptrdiff_t>((l.y + y) * img.width + l.x);
    const Color32 first = byte(row[0]), last = byte(row[l.width - 1]);
    for (int x = -pad; x < 0; ++x) out[x] = first;
    for (int x = 0; x < l.width; ++x) out[x] = byte(row[x]);
    for (int x = l.width; x < l.width + pad; ++x) out[x] = last;
  }
}

// Whether every texel on the texture's rim has alpha `a`.
bool RimAlpha(const Texture2D& t, uint8_t a) {
  const int w = t.width(), h = t.height();
  for (int x = 0; x < w; ++x)
    if (t.GetPixel32(x, 0).a != a || t.GetPixel32(x, h - 1).a != a) return false;
  for (int y = 0; y < h; ++y)
    if (t.GetPixel32(0, y).a != a || t.GetPixel32(w - 1, y).a != a) return false;
  return true;
}

}  // namespace

std::vector<MipLevel> MipImage::Levels(int w, int h) {
  std::vector<MipLevel> levels{{0, 0, w, h}};
  while (w > 1 || h > 1) {
    w = std::max(1, static_cast<int>(std::lround(w / kLevelRatio)));
    h = std::max(1, static_cast<int>(std::lround(h / kLevelRatio)));
    levels.push_back({0, 0, w, h});
  }
  return levels;
}

void MipImage::Place(std::vector<MipLevel>& levels, int& width, int& height) {
  constexpr int f = kFrame;
  // Shelves along level 0's long side, each as long as level 0 and as deep
  // as its first (largest) level: across `x` along a shelf, `y` between them.
  auto pack = [&](bool rows, std::vector<MipLevel>& out) {
    auto along = [&](const MipLevel& l) { return (rows ? l.width : l.height) + 2 * f; };
    auto across = [&](const MipLevel& l) { return (rows ? l.height : l.width) + 2 * f; };
    const int length = along(out[0]);
    int x = 0, y = across(out[0]), depth = 0;
    for (size_t k = 1; k < out.size(); ++k) {
      MipLevel& l = out[k];
      if (x > 0 && x + along(l) > length) y += depth, x = 0, depth = 0;
      (rows ? l.x : l.y) = x + f;
      (rows ? l.y : l.x) = y + f;
      x += along(l), depth = std::max(depth, across(l));
    }
    out[0].x = out[0].y = f;
    return std::pair{rows ? length : y + depth, rows ? y + depth : length};
  };
  // Along the long side the image is no longer than level 0 and its frame,
  // so a long line of text stays within what a GPU takes.
  const bool rows = levels[0].width >= levels[0].height;
  const auto [w, h] = pack(rows, levels);
  width = w, height = h;
}

MipImage MipImage::Build(const Texture2D& t) {
  MipImage img;
  img.filtered = t.filterMode != FilterMode::Point;
  img.clearRim = img.filtered && RimAlpha(t, 0);
  img.solidRim = img.filtered && RimAlpha(t, 255);
  const int w = t.width(), h = t.height();
  constexpr int f = kFrame;
  if (img.filtered) {
    img.levels = Levels(w, h);
    Place(img.levels, img.width, img.height);
  } else {
    img.levels.push_back({f, f, w, h});
    img.width = w + 2 * f, img.height = h + 2 * f;
  }
  img.pixels.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height), Color32{});

  // Scratch for the chain, kept between builds: a screen's new texts build
  // several chains in one frame.
  static thread_local std::vector<Rgba> level, rows, next;
  level.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  static const auto unit = [] {
    std::array<float, 256> u{};
    for (int i = 0; i < 256; ++i) u[static_cast<size_t>(i)] = static_cast<float>(i) / 255.0f;
    return u;
  }();
  const auto& src = t.pixels();
  for (size_t i = 0; i < level.size(); ++i) {
    const float a = unit[src[i].a];
    level[i] = {unit[src[i].r] * a, unit[src[i].g] * a, unit[src[i].b] * a, a};
  }
  Put(img, img.levels[0], level);
  for (size_t k = 1; k < img.levels.size(); ++k) {
    const MipLevel& from = img.levels[k - 1];
    const MipLevel& to = img.levels[k];
    Reduce(level, from.width, from.height, to.width, to.height, rows, next);
    level.swap(next);
    Put(img, to, level);
  }
  return img;
}

int MipImage::LevelFor(float alongU, float alongV) const {
  const MipLevel& base = levels[0];
  int chosen = 0;
  for (int k = 1; k < static_cast<int>(levels.size()); ++k) {
    const MipLevel& l = levels[static_cast<size_t>(k)];
    const float u = alongU * static_cast<float>(l.width) / static_cast<float>(base.width);
    const float v = alongV * static_cast<float>(l.height) / static_cast<float>(base.height);
    if (std::max(u, v) < kMinTexelsPerPixel) break;
    chosen = k;
  }
  return chosen;
}

void MipImage::MapQuad(const DrawVertex (&in)[4], DrawVertex (&out)[4]) const {
  for (int i = 0; i < 4; ++i) {
    out[i] = in[i];
    out[i].color = Premultiply(in[i].color);
  }
  // Corners 0-1 run along u, 1-2 along v (see SpriteList and DrawQuad).
  auto length = [](float x, float y) { return std::sqrt(x * x + y * y); };
  const float alongU = length(in[1].x - in[0].x, in[1].y - in[0].y);
  const float alongV = length(in[2].x - in[1].x, in[2].y - in[1].y);
  if (clearRim && alongU > 0 && alongV > 0) {
    // A pixel further out on every side, into the transparent frame: the
    // pixels the shape's edge only partly covers get their share of it.
    const float a = kEdgePixels / alongU, b = kEdgePixels / alongV;
    auto grow = [&](int i, float sa, float sb) {
      const DrawVertex& o = in[0];
      const DrawVertex& pu = in[1];
      const DrawVertex& pv = in[3];
      // The corner moved by sa of the u side and sb of the v side.
      out[i].x = in[i].x + sa * (pu.x - o.x) + sb * (pv.x - o.x);
      out[i].y = in[i].y + sa * (pu.y - o.y) + sb * (pv.y - o.y);
      out[i].u = in[i].u + sa * (pu.u - o.u) + sb * (pv.u - o.u);
      out[i].v = in[i].v + sa * (pu.v - o.v) + sb * (pv.v - o.v);
    };
    grow(0, -a, -b), grow(1, a, -b), grow(2, a, b), grow(3, -a, b);
  }
  int k = 0;
  if (filtered && levels.size() > 1) {
    const MipLevel& base = levels[0];
    const float bw = static_cast<float>(base.width), bh = static_cast<float>(base.height);
    const float u = length((in[1].u - in[0].u) * bw, (in[1].v - in[0].v) * bh) / alongU;
    const float v = length((in[2].u - in[1].u) * bw, (in[2].v - in[1].v) * bh) / alongV;
    k = alongU > 0 && alongV > 0 ? LevelFor(u, v) : 0;
  }
  const MipLevel& l = levels[static_cast<size_t>(k)];
  const float sx = static_cast<float>(l.width) / static_cast<float>(width);
  const float sy = static_cast<float>(l.height) / static_cast<float>(height);
  const float ox = static_cast<float>(l.x) / static_cast<float>(width);
  const float oy = static_cast<float>(l.y) / static_cast<float>(height);
  for (int i = 0; i < 4; ++i) {
    out[i].u = ox + out[i].u * sx;
    out[i].v = oy + out[i].v * sy;
  }
}

namespace {

// c with each of its (premultiplied) channels scaled by share.
Color32 Scaled(Color32 c, float share) {
  auto m = [share](uint8_t v) { return static_cast<uint8_t>(v * share + 0.5f); };
  return Color32{m(c.r), m(c.g), m(c.b), m(c.a)};
}

// One side's cuts across the quad, in shares of that side: half a pixel
// outside it, where the ramp up ends (half a pixel inside, or the middle of a
// side shorter than a pixel), where the ramp down starts and half a pixel
// beyond the far side; and the share of the colour between the ramps.
struct SideCuts {
  float at[4];
  float full;
};

SideCuts Cuts(float pixels) {
  const float half = 0.5f / pixels;
  const float ramp = std::min(0.5f, pixels / 2) / pixels;
  return {{-half, ramp, 1 - ramp, 1 + half}, std::min(1.0f, pixels)};
}

}  // namespace

int MipImage::MapSmoothQuad(const DrawVertex (&in)[4], DrawVertex* out) const {
  DrawVertex mapped[4];
  MapQuad(in, mapped);
  auto length = [](float x, float y) { return std::sqrt(x * x + y * y); };
  const float alongU = length(in[1].x - in[0].x, in[1].y - in[0].y);
  const float alongV = length(in[3].x - in[0].x, in[3].y - in[0].y);
  if (!solidRim || !(alongU > 0) || !(alongV > 0)) {
    std::copy(mapped, mapped + 4, out);
    return 1;
  }
  const SideCuts a = Cuts(alongU), b = Cuts(alongV);
  const Color32 color = mapped[0].color;
  // The corner at shares (sa, sb) of the two sides, of `share` the colour.
  auto corner = [&](DrawVertex& o, float sa, float sb, float share) {
    const DrawVertex &p = mapped[0], &pu = mapped[1], &pv = mapped[3];
    o.x = p.x + sa * (pu.x - p.x) + sb * (pv.x - p.x);
    o.y = p.y + sa * (pu.y - p.y) + sb * (pv.y - p.y);
    o.u = p.u + sa * (pu.u - p.u) + sb * (pv.u - p.u);
    o.v = p.v + sa * (pu.v - p.v) + sb * (pv.v - p.v);
    o.color = Scaled(color, share);
  };
  // The share of the colour at cut k of a side: nothing at the outer two.
  auto at = [](const SideCuts& c, int k) { return k == 0 || k == 3 ? 0.0f : c.full; };
  int n = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (!(a.at[i + 1] > a.at[i]) || !(b.at[j + 1] > b.at[j])) continue;
      DrawVertex* q = out + 4 * n++;
      const int is[4] = {i, i + 1, i + 1, i}, js[4] = {j, j, j + 1, j + 1};
      for (int c = 0; c < 4; ++c)
        corner(q[c], a.at[is[c]], b.at[js[c]], at(a, is[c]) * at(b, js[c]));
    }
  return n;
}

}  // namespace vd
