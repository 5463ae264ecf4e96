// CollisionHelper: whether the 2D colliders of two objects touch, by their
// axis-aligned bounding boxes (edges touching count; rotation widens a box's
// bounds to its corners).
#pragma once

#include "platform/game_object.h"
#include "platform/physics2d.h"

namespace vd {

struct Bounds3 {
  Vector3 min, max;
};

class CollisionHelper {
 public:
  // False when either object is missing or has no 2D collider.
  static bool IsAreCollidersTouching(const GameObject* first, const GameObject* second);
  // World-space bounds of a collider (zero depth at the object's z).
  static Bounds3 BoundsOf(const Collider2D& collider);
};

}  // namespace vd
