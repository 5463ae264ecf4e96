// The sprite pass of a frame: every enabled SpriteRenderer seen by the main
// camera, as quads in draw order, appended to a DrawList.
//
// Draw order is sortingOrder, then creation order (see sprite_renderer.h);
// consecutive sprites of one texture share a run, so runs grow with the
// textures a frame interleaves, not with sprites. A sprite whose corners all
// lie off one side of the surface is left out. The buffers are kept between
// builds: a frame with no more sprites than an earlier one allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw_list.h"

namespace vd {

class Camera;
class SpriteRenderer;
struct Sprite;

class SpriteList {
 public:
  struct Options {
    // Moves one corner of every rotated sprite a thousandth of a pixel off
    // square, for a backend that draws square quads as (mirrorable, not
    // rotatable) copies of a texture rectangle.
    bool rotatedOffSquare = false;
  };

  // Appends the sprites to `list` (its width and height are the surface's).
  // Returns how many were appended.
  int Build(const Camera& camera, const Options& options, DrawList& list);

 private:
  // What a frame derives from a Sprite once, however many renderers show it.
  struct Shape {
    const Sprite* sprite = nullptr;
    uint64_t build = 0;  // the build that derived it
    const Texture2D* texture = nullptr;
    float x0, x1, y0, y1;  // corners about the pivot, world units, unscaled
    float u0, u1, v0, v1;
  };

  const Shape& ShapeOf(const Sprite& sprite);
  // One walk over the filed renderers; false when some were filed under a
  // sortingOrder they no longer have (they are in moved_, nothing appended).
  bool Walk(const Camera& camera, const Options& options, DrawList& list, uint32_t& count);

  uint64_t build_ = 0;
  Shape shapes_[64];  // by sprite address
  std::vector<const Texture2D*> textures_;  // one per quad appended, in draw order
  std::vector<SpriteRenderer*> moved_;
};

}  // namespace vd
