// Shadow and Outline: copies of the element's graphic drawn behind it.
//
// Effects apply in the order of their components on the object, each to
// everything drawn so far: an Outline after a Shadow outlines the shadow
// too. Copies take effectColor, with its alpha times the graphic's own
// (useGraphicAlpha). Distances are canvas units; positive y is up. Colour
// emoji cast no copies.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ui/graphic.h"

namespace vd {

class Shadow : public Component {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{1, -1};
  bool useGraphicAlpha = true;

  // Rewrites `quads` (from index `first` on) with the effect's copies first.
  virtual void Apply(std::vector<UIQuad>& quads, size_t first, float canvasScale,
                     std::vector<UIQuad>& scratch) const;

 protected:
  void AppendCopies(const std::vector<UIQuad>& src, Vector2 offsetPx,
                    std::vector<UIQuad>& out) const;
};

class Outline : public Shadow {
 public:
  void Apply(std::vector<UIQuad>& quads, size_t first, float canvasScale,
             std::vector<UIQuad>& scratch) const override;
};

}  // namespace vd
