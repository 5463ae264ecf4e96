// Mask: clips the element's children to its rectangle, for drawing and for
// raycasts. With showMaskGraphic = false the element's own graphic is not
// drawn (it still receives raycasts), the usual viewport of a scroll view.
// Clipping is to the element's rectangle, not to the graphic's shape.
#pragma once

#include "platform/component.h"

namespace vd {

class Mask : public Component {
 public:
  bool showMaskGraphic = true;
};

}  // namespace vd
