// The hop of a new fruit.
#include "simulation/fruit_animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "food_fixture.h"
#include "platform/time.h"
#include "simulation/object_pool.h"
#include "simulation/tree.h"

namespace vd {
namespace {

using test::FoodTest;

class FruitHop : public FoodTest {};

// The expected heights are the absolute value of sin(2 pi t). At t = 0.125 that is sin(pi/4), at
// 0.5 it is zero again, and at 0.999 it is about 0.00628, so the curve closes without a jump.
TEST_F(FruitHop, TwoArcsThatPeakAtAQuarterAndThreeQuarters) {
  struct Case {
    float t, height;
  } cases[] = {{0, 0},     {0.125f, std::sin(Mathf::PI / 4)}, {0.25f, 1},        {0.5f, 0},
               {0.75f, 1}, {0.875f, std::sin(Mathf::PI / 4)}, {0.999f, 0.00628f}};
  for (const Case& c : cases) EXPECT_NEAR(FruitAnimation::ArcHeight(c.t), c.height, 1e-4f) << c.t;
}

TEST_F(FruitHop, FollowsTheLineUnderTheArcsTurnsOnceAndLandsAtFullScale) {
  GameObject* treeObject = GeometryCreator::CreateTree({1, 1, 0});
  GameObject* fruit = ObjectPool::GetOrCreate()->GetFruit({1, 1, 0});
  fruit->transform().SetParent(&treeObject->transform());
  auto* hop = fruit->AddComponent<FruitAnimation>();
  const Vector3 target{1.6f, 0.5f, 0};
  hop->StartFruitAnimation({1, 1, 0}, target);
  // The hop begins 0.3 above the position passed in, so the line falls from y 1.3 to 0.5 and
  // passes (1.3, 0.9) at k = 15.
  const Vector3 start{1, 1.3f, 0};
  EXPECT_EQ(fruit->transform().position(), start);
  EXPECT_EQ(fruit->transform().localScale(), Vector3(0.1f, 0.1f, 0.1f));
  EXPECT_FLOAT_EQ(hop->targetScale, 0.45f);
  float highest = 0;
  // The hop lasts 30 steps. These 29 stay inside it at progress k / 30; the step after the loop
  // completes it.
  for (int k = 1; k < 30; ++k) {
    Engine::Step();
    const float t = static_cast<float>(k) / 30;
    const float lift = FruitAnimation::ArcHeight(t) * 0.5f;
    const Vector3 line = start + (target - start) * t;
    const Vector3 p = fruit->transform().position();
    EXPECT_NEAR(p.x, line.x, 1e-4f) << k;
    EXPECT_NEAR(p.y, line.y + lift, 1e-4f) << k;
    EXPECT_EQ(fruit->transform().localScale(), Vector3(0.45f, 0.45f, 0.45f)) << k;
    EXPECT_NEAR(fruit->transform().rotation(), t * 360, 1e-2f) << k;
    // No step lands exactly on a peak: k = 7 and k = 8 give sin 84 and sin 96 degrees, a lift of
    // 0.497, hence the 0.01 tolerance.
    highest = std::max(highest, p.y - line.y);
    if (k == 15) {
      EXPECT_NEAR(p.y, line.y, 1e-4f) << "touches down half way";
    }
  }
  EXPECT_NEAR(highest, 0.5f, 0.01f);
  Engine::Step();
  EXPECT_EQ(fruit->transform().position(), target);
  EXPECT_EQ(fruit->transform().localScale(), Vector3(0.45f, 0.45f, 0.45f));
  EXPECT_EQ(fruit->GetComponent<FruitAnimation>(), nullptr) << "removed at the end";
  EXPECT_NEAR(fruit->transform().lossyScale().x, 0.45f * 1.08f, 1e-6f) << "relative to the tree";
}

TEST_F(FruitHop, AFruitPutAwayMidHopDoesNotResumeItWhenReused) {
  ObjectPool* pool = ObjectPool::GetOrCreate();
  GameObject* fruit = pool->GetFruit({});
  fruit->AddComponent<FruitAnimation>()->StartFruitAnimation({}, {0.8f, 0, 0});
  Frames(5);
  pool->ReturnFruit(fruit);
  Frames(1);
  GameObject* again = pool->GetFruit({7, 7, 0});
  // The pool must hand back the same object, or the checks below would prove nothing about
  // leftovers.
  ASSERT_EQ(again, fruit);
  EXPECT_EQ(again->GetComponent<FruitAnimation>(), nullptr);
  // Forty frames outlast a whole 30-step hop, so a surviving one would have moved the fruit by
  // now.
  Frames(40);
  EXPECT_EQ(again->transform().position(), Vector3(7, 7, 0)) << "a bonus fruit stays put";
}

}  // namespace
}  // namespace vd
