// Drawing a frame's quads on the CPU, the way a GPU draws them: pixel centres
// inside the quad are drawn, texture coordinates are interpolated linearly
// across it, a filtered image is sampled bilinearly (a point one at the
// nearest texel), the sample is multiplied by the vertex colour (where the
// corners' colours differ, interpolated over the quad's two triangles 0 1 2
// and 2 3 0, as a GPU does), and the
// result is blended as premultiplied colour over what is there. Quads are
// parallelograms (sprites, rectangles), given as DrawList corners.
//
// Integer arithmetic throughout, so a frame is the same from run to run and
// machine to machine. The frame is opaque: it starts from an opaque clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/draw_list.h"
#include "platform/mip_chain.h"

namespace vd {

class SoftRaster {
 public:
  void Begin(int width, int height, Color32 clear);
  // Later draws keep inside `clip` (whole pixels, top-left origin); null: the frame.
  void SetClip(const RectInt* clip);
  // `quads` quads of four corners each, coordinates as MipImage::MapQuad
  // leaves them (colour premultiplied, texture coordinates 0..1 of the
  // image). `image` null: solid quads of their colour.
  void Draw(const MipImage* image, const DrawVertex* vertices, size_t quads);

  int width() const { return width_; }
  int height() const { return height_; }
  // Top row first.
  const std::vector<Color32>& pixels() const { return pixels_; }

 private:
  void Quad(const MipImage* image, const DrawVertex* v);
  template <typename Tint>
  void Spans(const MipImage* image, const DrawVertex* v, float det, Tint& tint);

  int width_ = 0, height_ = 0;
  int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
  std::vector<Color32> pixels_;
};

}  // namespace vd
