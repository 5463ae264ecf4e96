/*
 * Reduces each collider to an axis-aligned world box computed from its object's transform, then
 * compares two such boxes axis by axis for the touch test.
 */
#include "simulation/collision_helper.h"

#include <cmath>

namespace vd {

Bounds3 CollisionHelper::BoundsOf(const Collider2D& collider) {
  const Transform& t = collider.gameObject()->transform();
  Vector3 s = t.lossyScale();
  Vector3 p = t.position();
  Vector2 centre{p.x + collider.offset.x * s.x, p.y + collider.offset.y * s.y};
  Vector2 half;
  if (auto* circle = dynamic_cast<const CircleCollider2D*>(&collider)) {
    // A circle stays a circle under uneven scale by taking the larger factor: radius 0.5 at scale
    // (2, 3) gives 1.5.
    float r = circle->radius * std::max(std::fabs(s.x), std::fabs(s.y));
    half = {r, r};
  } else if (auto* box = dynamic_cast<const BoxCollider2D*>(&collider)) {
    Vector2 h{std::fabs(box->size.x * s.x) / 2, std::fabs(box->size.y * s.y) / 2};
    float rad = t.rotation() * Mathf::Deg2Rad;
    float c = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
    // Half extents 2 and 1 turned by 90 degrees become 1 and 2.
    half = {h.x * c + h.y * sn, h.x * sn + h.y * c};
  }
  return {{centre.x - half.x, centre.y - half.y, p.z}, {centre.x + half.x, centre.y + half.y, p.z}};
}

bool CollisionHelper::IsAreCollidersTouching(const GameObject* first, const GameObject* second) {
  if (!first || !second) return false;
  const Collider2D* a = first->GetComponent<Collider2D>();
  const Collider2D* b = second->GetComponent<Collider2D>();
  if (!a || !b) return false;
  Bounds3 x = BoundsOf(*a), y = BoundsOf(*b);
  // The boxes have no depth, so the z tests pass only when both objects share the same z.
  return x.min.x <= y.max.x && y.min.x <= x.max.x && x.min.y <= y.max.y && y.min.y <= x.max.y &&
         x.min.z <= y.max.z && y.min.z <= x.max.z;
}

}  // namespace vd
