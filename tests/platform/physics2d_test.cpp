// Colliders and overlap queries: shapes under the transform's scale and
// rotation, offsets, and which colliders take part.
#include "platform/physics2d.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace vd {
namespace {

class Physics2DTest : public test::EngineTest {
 protected:
  // The transform is placed before the component is added, so the collider starts out at its final
  // position, rotation and scale. Each call makes a new object, so colliders from separate calls
  // never share a transform.
  template <typename T>
  T* Make(Vector3 position, float rotation = 0, Vector3 scale = {1, 1, 1}) {
    GameObject* go = GameObject::Create("Collider");
    go->transform().SetPosition(position);
    go->transform().SetRotation(rotation);
    go->transform().SetLocalScale(scale);
    return go->AddComponent<T>();
  }
  static std::vector<Collider2D*> AtPoint(Vector2 p) {
    std::vector<Collider2D*> out;
    Physics2D::OverlapPointAll(p, out);
    return out;
  }
  // The results come back by value, so a test can hold on to one query's hits while it changes the
  // scene.
  static std::vector<Collider2D*> InCircle(Vector2 c, float r) {
    std::vector<Collider2D*> out;
    Physics2D::OverlapCircleAll(c, r, out);
    return out;
  }
};

struct PointCase {
  Vector2 point;
  bool inside;
};

// Asks the collider itself rather than going through Physics2D, so only the shape is tested and
// not which colliders take part. EXPECT keeps going after a mismatch, and the printed point tells
// which case failed.
void ExpectPoints(const Collider2D& c, std::initializer_list<PointCase> cases) {
  for (const PointCase& pc : cases) {
    EXPECT_EQ(c.OverlapsPoint(pc.point), pc.inside)
        << "(" << pc.point.x << ", " << pc.point.y << ")";
  }
}

TEST_F(Physics2DTest, CircleHonoursRadiusAndTheLargerScale) {
  // The radius is left at its default of 0.5, so the edge lies at x = 3.5. The point (3.36, 4.36)
  // is about 0.51 from the centre: inside the square around the circle but outside the circle.
  auto* plain = Make<CircleCollider2D>({3, 4, 0});
  ExpectPoints(
      *plain,
      {{{3.49f, 4}, true}, {{3.51f, 4}, false}, {{3, 3.51f}, true}, {{3.36f, 4.36f}, false}});
  plain->radius = 2;
  ExpectPoints(*plain, {{{4.99f, 4}, true}, {{5.01f, 4}, false}});

  // A stretched circle stays round, sized by the larger axis; a mirrored one too.
  for (Vector3 scale : {Vector3{2, 1, 1}, Vector3{1, -2, 1}, Vector3{-2, 0.5f, 1}}) {
    auto* c = Make<CircleCollider2D>({0, 0, 0}, 0, scale);
    SCOPED_TRACE(testing::Message() << scale.x << "," << scale.y);
    // All three scales give the same circle: 0.5 times the largest absolute factor, 2, is a radius
    // of 1. The sign and the smaller factor must have no effect.
    ExpectPoints(
        *c, {{{0.99f, 0}, true}, {{0, 0.99f}, true}, {{1.01f, 0}, false}, {{0, -1.01f}, false}});
  }
}

TEST_F(Physics2DTest, BoxHonoursSizeScaleAndRotation) {
  auto* box = Make<BoxCollider2D>({10, 5, 0});
  box->size = {2, 1};
  // Size is the full extent, not half of it: 2 by 1 around (10, 5) spans x 9 to 11 and y 4.5 to
  // 5.5.
  ExpectPoints(*box, {{{10.99f, 5}, true},
                      {{11.01f, 5}, false},
                      {{9.01f, 5.49f}, true},
                      {{10, 5.51f}, false},
                      {{11.01f, 5.51f}, false}});

  box->transform().SetLocalScale({1, 3, 1});
  // Height 1 times 3 reaches from y 3.5 to 6.5, while the width keeps its edge at x = 11. Unlike a
  // circle, a box scales each axis separately.
  ExpectPoints(*box, {{{10, 6.49f}, true}, {{10, 6.51f}, false}, {{11.01f, 5}, false}});

  box->transform().SetLocalScale({1, 1, 1});
  box->transform().SetRotation(90);  // the long side now runs along y
  ExpectPoints(*box, {{{10, 5.99f}, true},
                      {{10, 4.01f}, true},
                      {{10.49f, 5}, true},
                      {{10.51f, 5}, false},
                      {{10.99f, 5}, false},
                      {{10, 6.01f}, false}});

  auto* square = Make<BoxCollider2D>({0, 0, 0}, 45);  // a diamond, corners on the axes
  // The corners lie at half the diagonal, about 0.707, and the edges where |x| + |y| is 0.707. So
  // (0.45, 0.45) is outside although an unturned unit square would hold it, and (0.34, 0.34) with
  // its sum of 0.68 is inside.
  ExpectPoints(*square, {{{0.70f, 0}, true},
                         {{0.72f, 0}, false},
                         {{0, -0.70f}, true},
                         {{0.45f, 0.45f}, false},
                         {{0.34f, 0.34f}, true}});
}

TEST_F(Physics2DTest, OffsetIsScaledAndTurnsWithTheObject) {
  auto* circle = Make<CircleCollider2D>({0, 0, 0}, 0, {2, 2, 1});
  circle->offset = {1, 0};
  // The scale moves the centre to (2, 0) and doubles the radius to 1, so the circle spans x 1 to 3
  // and 0.9 falls just short.
  ExpectPoints(*circle, {{{2, 0}, true}, {{2.99f, 0}, true}, {{0.9f, 0}, false}});

  auto* box = Make<BoxCollider2D>({5, 0, 0}, 90);
  box->offset = {2, 0};  // turned a quarter: the box sits above its object
  // The point (7, 0) would be hit if the offset were not rotated, and (5, 0) if it were ignored.
  ExpectPoints(*box, {{{5, 2}, true}, {{5.49f, 2.49f}, true}, {{7, 0}, false}, {{5, 0}, false}});

  auto* turned = Make<CircleCollider2D>({0, 10, 0}, 180);
  turned->offset = {0, 1};
  ExpectPoints(*turned, {{{0, 9}, true}, {{0, 11}, false}});

  auto* mirrored = Make<BoxCollider2D>({0, -10, 0}, 0, {-1, 1, 1});
  mirrored->offset = {1, 0};
  // A negative scale flips the offset to the other side, putting the centre at (-1, -10), but the
  // box keeps a positive size and can still be hit.
  ExpectPoints(*mirrored, {{{-1, -10}, true}, {{1, -10}, false}});
}

TEST_F(Physics2DTest, ChildCollidersFollowTheirParent) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetLocalScale({2, 2, 1});
  parent->transform().SetRotation(90);
  GameObject* child = GameObject::Create("Child");
  // Passing false keeps the child's local values, so it takes on the parent's scale and rotation
  // instead of being adjusted to stay as it was in the world.
  child->transform().SetParent(&parent->transform(), false);
  child->transform().SetLocalPosition({1, 0, 0});  // world (10, 2)
  auto* box = child->AddComponent<BoxCollider2D>();
  // Local (1, 0) is doubled to (2, 0), turned to (0, 2) and added to (10, 0). The unit box becomes
  // 2 by 2 around (10, 2); without the parent's rotation it would sit at (12, 0).
  ExpectPoints(*box,
               {{{10, 2}, true}, {{10.99f, 2.99f}, true}, {{11.01f, 2}, false}, {{12, 0}, false}});
}

TEST_F(Physics2DTest, CircleQueriesMeetEdgesNotBoundingBoxes) {
  auto* box = Make<BoxCollider2D>({0, 0, 0});
  box->size = {2, 2};
  auto* circle = Make<CircleCollider2D>({5, 0, 0});
  circle->radius = 1;
  struct Case {
    Vector2 center;
    float radius;
    bool box, circle;
  };
  // A query hits a box when the nearest point of the box is within the radius. From (1.8, 1.8) the
  // corner (1, 1) is about 1.13 away, beyond 0.5; from (1.3, 1.3) it is about 0.42 away and is
  // hit.
  const Case cases[] = {
      {{1.99f, 0}, 1, true, false},  // reaches the box's right edge
      {{2.01f, 0}, 1, false, false},
      {{1.8f, 1.8f}, 0.5f, false, false},  // near the corner but clear of it
      {{1.3f, 1.3f}, 0.5f, true, false},
      {{3.01f, 0}, 1, false, true},  // circles meet when centres are r1 + r2 apart
      {{2.99f, 0}, 0.98f, false, false},
      {{0, 0}, 0.1f, true, false},  // entirely inside
      {{2.5f, 0}, 1.6f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.center.x << "," << c.center.y << " r" << c.radius);
    auto hits = InCircle(c.center, c.radius);
    // Comparing the count with 1 also fails an expected hit that is listed twice.
    EXPECT_EQ(std::count(hits.begin(), hits.end(), box) == 1, c.box);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), circle) == 1, c.circle);
  }

  box->transform().SetRotation(45);  // the corner now points at (1.41, 0)
  // The corner is about 1.09 from x = 2.5, just out of reach, and about 0.89 from x = 2.3.
  EXPECT_FALSE(box->OverlapsCircle({2.5f, 0}, 1.0f));
  EXPECT_TRUE(box->OverlapsCircle({2.3f, 0}, 1.0f));
}

TEST_F(Physics2DTest, OnlyEnabledActiveCollidersAreHitNewestFirst) {
  auto* older = Make<BoxCollider2D>({0, 0, 0});
  auto* newer = Make<CircleCollider2D>({0, 0, 0});
  // "Newest" means enabled last, not created last; the two only agree until something is toggled.
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), newer);
  EXPECT_EQ(AtPoint({0, 0}).size(), 2u);
  EXPECT_EQ(Physics2D::OverlapPoint({3, 3}), nullptr);

  newer->SetEnabled(false);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), older);
  EXPECT_EQ(InCircle({0, 0}, 1).size(), 1u);
  newer->SetEnabled(true);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), newer);

  older->gameObject()->SetActive(false);
  older->gameObject()->SetActive(true);  // re-enabled last: now on top
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), older);

  GameObject* parent = GameObject::Create("Parent");
  // The one-argument SetParent keeps the world position, so the circle stays over the origin and
  // only the parent's active state decides whether it is hit.
  newer->transform().SetParent(&parent->transform());
  parent->SetActive(false);
  EXPECT_EQ(AtPoint({0, 0}), std::vector<Collider2D*>{older});
  EXPECT_TRUE(InCircle({0, 0}, 5).size() == 1u);
  parent->SetActive(true);
  EXPECT_EQ(AtPoint({0, 0}).size(), 2u);

  Destroy(older->gameObject());
  // Destruction takes effect as frames run, so a frame must pass before the queries and All() are
  // checked.
  Frames(1);
  EXPECT_EQ(AtPoint({0, 0}), std::vector<Collider2D*>{newer});
  EXPECT_EQ(Collider2D::All().size(), 1u);
  // Destroying the parent takes its child with it, so the newer collider goes too and its pointer
  // must not be used after this.
  Destroy(parent);
  Frames(1);
  EXPECT_TRUE(Collider2D::All().empty());
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
}

}  // namespace
}  // namespace vd
