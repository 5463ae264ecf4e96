/*
 * Measures the box collider once in world space, places a wall against each side as a child
 * object, and turns the box into a trigger last.
 */
#include "simulation/boundary_setup.h"

#include <array>
#include <cmath>

#include "platform/game_object.h"
#include "platform/physics2d.h"
#include "simulation/collision_helper.h"

namespace vd {

void BoundarySetup::Start() {
  auto* box = GetComponent<BoxCollider2D>();
  if (!box) return;
  Bounds3 b = CollisionHelper::BoundsOf(*box);
  const float t = boundaryThickness;
  const float w = b.max.x - b.min.x, h = b.max.y - b.min.y;
  const float cx = (b.min.x + b.max.x) / 2, cy = (b.min.y + b.max.y) / 2;
  struct Wall {
    const char* name;
    Vector2 centre;
    Vector2 size;
  };
  // Each centre lies half a thickness outside, so the wall's inner face meets the edge: a top edge
  // at 5 with thickness 0.01 puts the centre at 5.005.
  const std::array<Wall, 4> walls = {{
      {"TopBoundary", {cx, b.max.y + t / 2}, {w, t}},
      {"BottomBoundary", {cx, b.min.y - t / 2}, {w, t}},
      {"LeftBoundary", {b.min.x - t / 2, cy}, {t, h}},
      {"RightBoundary", {b.max.x + t / 2, cy}, {t, h}},
  }};
  Transform& self = transform();
  const Vector3 s = self.lossyScale();
  // The absolute value keeps a mirrored parent from producing negative sizes, and a zero scale
  // leaves the size undivided. A width of 20 under scale 4 becomes 5.
  auto div = [](float a, float d) { return d != 0 ? a / std::fabs(d) : a; };
  for (const Wall& wall : walls) {
    GameObject* go = GameObject::Create(wall.name);
    go->transform().SetParent(&self, false);
    go->transform().SetPosition({wall.centre.x, wall.centre.y, b.min.z});
    go->transform().SetRotation(0);
    // Sizes are given in world units; the parent's scale applies to children.
    auto* collider = go->AddComponent<BoxCollider2D>();
    collider->size = {div(wall.size.x, s.x), div(wall.size.y, s.y)};
  }
  box->isTrigger = true;
}

}  // namespace vd
