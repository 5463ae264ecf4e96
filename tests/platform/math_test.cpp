/*
 * Checks the seeded random numbers, Perlin noise and SmoothDamp by their properties: ranges,
 * repeatability, smoothness and convergence. The random tests seed the shared Random state first,
 * so their draws are the same on each run. The noise and damping tests use no fixture and depend
 * only on their arguments.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/random.h"
#include "test_support.h"

namespace vd {
namespace {

using RandomTest = test::EngineTest;

TEST_F(RandomTest, SameSeedSameSequenceAndRangesHold) {
  Random::InitState(7);
  std::vector<uint32_t> a;
  for (int i = 0; i < 5; ++i) a.push_back(Random::NextUInt());
  Random::InitState(7);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::NextUInt(), a[static_cast<size_t>(i)]);
  int hist[3] = {0, 0, 0};
  for (int i = 0; i < 30000; ++i) {
    // The integer range leaves out its upper bound, while the float range below may return it.
    int r = Random::Range(0, 3);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 3);
    ++hist[r];
    float f = Random::Range(-2.0f, 5.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 5.0f);
    ASSERT_LE(Random::insideUnitCircle().sqrMagnitude(), 1.0f + 1e-5f);
  }
  // 30000 draws over three values average 10000 each; 400 is nearly five standard deviations
  // (about 82).
  for (int h : hist) EXPECT_NEAR(h, 10000, 400);
  EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST_F(RandomTest, AStreamOfItsOwnRepeatsItsSeedAndLeavesTheMainStreamAlone) {
  Random::InitState(7);
  EXPECT_EQ(Random::seed(), 7u);
  Random::State before = Random::GetState();
  RandomStream a(7), b(7), other(8);
  std::vector<uint32_t> fromA;
  int differ = 0;
  for (int i = 0; i < 20; ++i) {
    fromA.push_back(a.NextUInt());
    EXPECT_EQ(b.NextUInt(), fromA.back());
    differ += other.NextUInt() != fromA.back();
    // Stands for the value() that a draws below; each takes one generator step, so the streams
    // stay aligned.
    other.NextUInt();
    float v = a.value();
    EXPECT_EQ(b.value(), v);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  EXPECT_GT(differ, 15);
  Random::State after = Random::GetState();
  EXPECT_TRUE(std::equal(std::begin(before.s), std::end(before.s), std::begin(after.s)));
  // The same generator: a stream seeded like the main one gives its sequence.
  for (uint32_t drawn : fromA) {
    EXPECT_EQ(Random::NextUInt(), drawn);
    Random::NextUInt();  // the value() drawn in between
  }
}

TEST(PerlinTest, StaysInRangeIsSmoothAndDeterministic) {
  float lo = 1, hi = 0;
  for (int i = 0; i < 4000; ++i) {
    float x = i * 0.137f, y = i * 0.071f;
    float v = Mathf::PerlinNoise(x, y);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    // A step of 0.001 in x may change the result by at most 0.01, which rules out jumps between
    // cells.
    EXPECT_NEAR(v, Mathf::PerlinNoise(x + 0.001f, y), 0.01f);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, 0.25f);
  EXPECT_GT(hi, 0.75f);
  EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3, 4), 0.5f);
}

TEST(SmoothDampTest, ConvergesWithoutOvershoot) {
  Vector3 pos{0, 0, 0}, vel{};
  Vector3 target{10, -5, 0};
  float maxX = 0;
  for (int i = 0; i < 600; ++i) {
    // vel is updated by each call and must be carried into the next; 600 steps make ten seconds.
    pos = SmoothDamp(pos, target, vel, 0.3f, Mathf::Infinity, 1 / 60.0f);
    maxX = std::max(maxX, pos.x);
  }
  EXPECT_NEAR(pos.x, 10, 1e-3);
  EXPECT_NEAR(pos.y, -5, 1e-3);
  EXPECT_LE(maxX, 10.0f + 1e-4f);
  // Limited speed.
  Vector2 p2{0, 0}, v2{};
  // At top speed 1 a step of 0.1 covers about 0.1, so 0.2 leaves slack though the target is 100
  // away.
  p2 = SmoothDamp(p2, Vector2{100, 0}, v2, 1.0f, 1.0f, 0.1f);
  EXPECT_LE(p2.x, 0.2f);
}

}  // namespace
}  // namespace vd
