// How a texture is kept for drawing: its pixels premultiplied by alpha and,
// for a filtered texture, its whole chain of smaller copies, every level in
// one image, so a sprite shown at any size is sampled from the level that
// matches it and stays a single texture (one draw call) whatever its size.
//
// Each level halves the one before it (rounding up, down to 1x1), every
// smaller texel the area-weighted average of the texels it covers, in
// premultiplied form: transparent texels add nothing, so the rim of a shape
// neither darkens nor lightens as it shrinks. Every level is framed by
// copies of its edge texels, so no sample reaches a neighbouring level. A
// texture whose rim is transparent (a shape drawn inside it) is drawn a
// pixel larger on every side than its sprite, into that frame: the pixels
// its outline only partly covers get their share of it, wherever the
// sprite sits on the pixel grid.
//
// Both renderers draw from this image the same way: the quad's texture
// coordinates are moved onto the chosen level, the tint is premultiplied, and
// the result is blended as premultiplied colour (src + dst * (1 - src alpha)).
// The texture's own pixels are left as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw_list.h"
#include "platform/texture.h"

namespace vd {

struct MipLevel {
  int x = 0, y = 0;  // bottom-left texel in the image (rows bottom-up)
  int width = 0, height = 0;
};

struct MipImage {
  int width = 0, height = 0;
  std::vector<Color32> pixels;  // premultiplied, rows bottom-up like Texture2D
  std::vector<MipLevel> levels;  // [0] is the texture at its own size
  bool filtered = true;         // bilinear over the chain; false: nearest, level 0 only
  bool clearRim = false;        // filtered, and every edge texel transparent
  bool solidRim = false;        // filtered, and every edge texel opaque

  // A level is chosen while it keeps at least this many texels per pixel.
  static constexpr float kMinTexelsPerPixel = 1.41f;
  // Frame texels around each level: the edge pixels' reach (a level is
  // shown at under three texels a pixel) and a bilinear sample's.
  static constexpr int kFrame = 3;
  // Each level is this much smaller than the one before.
  static constexpr float kLevelRatio = 1.41421356f;
  static constexpr float kEdgePixels = 1.0f;

  static MipImage Build(const Texture2D& texture);
  // The chain's level sizes for a w x h texture, level 0 first.
  static std::vector<MipLevel> Levels(int w, int h);
  // Gives each level its place in the image, every level's frame clear of
  // the others', and the image's size.
  static void Place(std::vector<MipLevel>& levels, int& width, int& height);
  // The level a quad is drawn from when it shows `alongU` and `alongV`
  // texels of level 0 per screen pixel along its two sides: the smallest
  // level that still has about a texel per pixel, so a bilinear sample
  // (which reads a 2x2 footprint) never skips texels.
  int LevelFor(float alongU, float alongV) const;
  // Writes `in` as drawn from this image: texture coordinates onto the level
  // that matches the quad's size on screen, 0..1 of the whole image.
  void MapQuad(const DrawVertex (&in)[4], DrawVertex (&out)[4]) const;

  // As MapQuad, for a world sprite: where the texture is coloured to its
  // edge (filtered, its rim opaque), the quad's outline is the shape's own
  // and is drawn smooth. The quad then goes out as up to kSmoothQuads quads
  // over the same texture coordinates, reaching half a pixel beyond each
  // side: a middle at the full colour, a strip along each side whose colour
  // falls from there to nothing across the pixel the outline crosses (the
  // share of each pixel the outline covers), and a corner square whose
  // colour falls from its inner corner to nothing at the other three (drawn,
  // as every quad, as its two triangles 0 1 2 and 2 3 0). A side shorter than
  // a pixel draws at the share of a pixel it is wide. Returns the quads
  // written to `out`: 1, as MapQuad writes it, for any other texture (one
  // with a clear rim is smoothed by its transparent frame; one whose shape
  // only touches its rim here and there keeps that touch hard).
  static constexpr int kSmoothQuads = 9;
  int MapSmoothQuad(const DrawVertex (&in)[4], DrawVertex* out) const;
};

// The tint as a premultiplied colour, for the premultiplied blend.
inline Color32 Premultiply(Color32 c) {
  auto m = [a = c.a](uint8_t v) { return static_cast<uint8_t>((v * a + 127) / 255); };
  return Color32{m(c.r), m(c.g), m(c.b), c.a};
}

}  // namespace vd
