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
  struct SortItem {
    uint64_t key;  // sortingOrder (biased) above, creationSerial's low 32 bits below
    uint32_t index;
  };
  void RadixSort();

  std::vector<SortItem> sorted_, sortScratch_;
  std::vector<DrawVertex> built_;  // four per visible sprite, in walk order
  std::vector<const Texture2D*> builtTextures_;
  std::vector<uint64_t> builtSerials_;
};

}  // namespace vd
