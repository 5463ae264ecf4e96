/*
 * Checks that a scaled box gets four wall colliders along its edges, and that the touch test
 * between colliders counts a shared edge as contact. The first test builds the box, runs a frame
 * so that the walls exist, then measures each wall's world bounds and puts it through the touch
 * test. The second test tries that touch test by itself on circles, depth, absent colliders and a
 * rotated box.
 */
#include "simulation/boundary_setup.h"

#include <gtest/gtest.h>

#include "platform/physics2d.h"
#include "simulation/collision_helper.h"
#include "test_support.h"

namespace vd {
namespace {

using test::EngineTest;

class Boundaries : public EngineTest {};

TEST_F(Boundaries, FourThinWallsHugTheBoxAndTheBoxBecomesATrigger) {
  GameObject* area = GameObject::Create("Area");
  area->transform().SetPosition({1, 2, 0});
  area->transform().SetLocalScale({2, 1, 1});
  auto* box = area->AddComponent<BoxCollider2D>();
  box->size = {10, 6};  // 20 by 6 in the world
  area->AddComponent<BoundarySetup>()->boundaryThickness = 0.5f;
  Frames(1);
  EXPECT_TRUE(box->isTrigger);
  struct Wall {
    const char* name;
    Vector2 centre, size;
  };
  // The box is centred on (1, 2) with half extents 10 and 3, so its top edge is at y = 5. A wall
  // 0.5 thick lying just outside is centred at 5.25; on the left the edge is at -9 and the centre
  // at -9.25.
  const Wall walls[] = {{"TopBoundary", {1, 5.25f}, {20, 0.5f}},
                        {"BottomBoundary", {1, -1.25f}, {20, 0.5f}},
                        {"LeftBoundary", {-9.25f, 2}, {0.5f, 6}},
                        {"RightBoundary", {11.25f, 2}, {0.5f, 6}}};
  for (const Wall& w : walls) {
    SCOPED_TRACE(w.name);
    Transform* t = area->transform().Find(w.name);
    ASSERT_NE(t, nullptr);
    auto* c = t->gameObject()->GetComponent<BoxCollider2D>();
    ASSERT_NE(c, nullptr);
    Bounds3 b = CollisionHelper::BoundsOf(*c);
    EXPECT_NEAR((b.min.x + b.max.x) / 2, w.centre.x, 1e-4f);
    EXPECT_NEAR((b.min.y + b.max.y) / 2, w.centre.y, 1e-4f);
    EXPECT_NEAR(b.max.x - b.min.x, w.size.x, 1e-4f);
    EXPECT_NEAR(b.max.y - b.min.y, w.size.y, 1e-4f);
    EXPECT_TRUE(CollisionHelper::IsAreCollidersTouching(t->gameObject(), area))
        << "each wall touches the box edge";
  }
}

TEST_F(Boundaries, CollidersTouchByBoundsEdgesIncluded) {
  auto make = [](Vector3 at, float radius) {
    GameObject* go = GameObject::Create("C");
    go->transform().SetPosition(at);
    go->AddComponent<CircleCollider2D>()->radius = radius;
    return go;
  };
  GameObject* a = make({0, 0, 0}, 1);
  GameObject* b = make({2, 0, 0}, 1);  // bounds meet at x = 1
  // The bounds of a end at 1 and these begin at 1.01 on both axes, a gap of 0.01.
  GameObject* c = make({2.01f, 2.01f, 0}, 1);
  GameObject* d = make({0, 0, 1}, 1);  // another depth
  GameObject* bare = GameObject::Create("Bare");
  EXPECT_TRUE(CollisionHelper::IsAreCollidersTouching(a, b));
  EXPECT_FALSE(CollisionHelper::IsAreCollidersTouching(a, c));
  EXPECT_FALSE(CollisionHelper::IsAreCollidersTouching(a, d));
  EXPECT_FALSE(CollisionHelper::IsAreCollidersTouching(a, bare));
  EXPECT_FALSE(CollisionHelper::IsAreCollidersTouching(nullptr, a));
  // A rotated box reaches its corners.
  GameObject* box = GameObject::Create("Box");
  // Half the diagonal of a 2 by 2 box is about 1.414, so turned by 45 degrees it reaches down to
  // about 0.886, inside the circle's bounds ending at 1.
  box->transform().SetPosition({2.3f, 0, 0});  // unrotated it would stop at 1.3
  box->transform().SetRotation(45);
  box->AddComponent<BoxCollider2D>()->size = {2, 2};
  EXPECT_TRUE(CollisionHelper::IsAreCollidersTouching(a, box));
}

}  // namespace
}  // namespace vd
