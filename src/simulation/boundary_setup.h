// BoundarySetup: on its first frame, walls a box collider in with four thin
// box colliders just outside its edges ("TopBoundary", "BottomBoundary",
// "LeftBoundary", "RightBoundary", each as long as its edge) and turns the
// box itself into a trigger. Without a box collider it does nothing.
#pragma once

#include "platform/component.h"

namespace vd {

class BoundarySetup : public Component {
 public:
  float boundaryThickness = 0.01f;
  void Start() override;
};

}  // namespace vd
