// Trees growing fruit, and green creatures eating it.
#include "simulation/tree.h"

#include <gtest/gtest.h>

#include <cmath>

#include "food_fixture.h"
#include "platform/log.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/fruit_animation.h"
#include "simulation/object_pool.h"

namespace vd {
namespace {

using test::FoodTest;
using test::RefreshSnapshots;
using test::Spawn;

// Tests how trees time, place and count their fruit, and how green creatures find and eat it. Most
// tests plant a tree, set its public fields to a known point, then run frames or call one step
// directly. A tree's fruit count is a number kept apart from the fruit objects hanging under it,
// so the tests check both where they must agree. The eating tests refresh the snapshots after
// placing objects and before searching, because creatures look fruit up in the cached list.
class Trees : public FoodTest {
 protected:
  static Tree* Plant(Vector3 at) { return GeometryCreator::CreateTree(at)->GetComponent<Tree>(); }
  // Counts active children tagged as fruit, since a tree also has children that are not fruit.
  static int FruitsOf(const Tree* tree) {
    int n = 0;
    for (Transform* child : tree->transform().children())
      n += child->gameObject()->CompareTag("Fruit") && child->gameObject()->activeInHierarchy();
    return n;
  }
};

TEST_F(Trees, TreesPlantedTogetherStartAtDifferentPointsOfTheirGrowth) {
  std::vector<Tree*> trees;
  for (int i = 0; i < 20; ++i) trees.push_back(Plant({static_cast<float>(i), 0, 0}));
  Frames(1);
  float lo = 5, hi = 0;
  for (Tree* t : trees) {
    EXPECT_GE(t->currentGrowTime, 0);
    // One frame has run since the random start, so a tree may stand one step of 1/60 second past
    // the 5 second growth time.
    EXPECT_LE(t->currentGrowTime, 5 + 1.0f / 60);
    lo = std::min(lo, t->currentGrowTime);
    hi = std::max(hi, t->currentGrowTime);
  }
  EXPECT_GT(hi - lo, 2) << "spread over the growth time";
}

TEST_F(Trees, AFullTreeStopsItsTimerAndTheNextFruitComesAFullGrowthTimeLater) {
  Tree* tree = Plant({});
  Frames(1);
  // Replaces the random starting point, so the frame counts below are measured from zero.
  tree->currentGrowTime = 0;
  LogCapture log;
  // 300 steps of 1/60 second reach 5 seconds only up to float rounding; the extra frame makes sure
  // the first fruit has grown.
  Frames(301);
  EXPECT_EQ(tree->currentFruits, 1);
  EXPECT_EQ(FruitsOf(tree), 1);
  EXPECT_TRUE(log.Contains("树长出了果实！当前果实数：1"));
  // Seven more fruits at 5 seconds each take 35 seconds, which brings the tree to its limit of 8.
  Seconds(35.1);
  EXPECT_EQ(tree->currentFruits, 8);
  EXPECT_TRUE(log.Contains("树长出了果实！当前果实数：8"));
  Seconds(20);
  EXPECT_EQ(tree->currentFruits, 8);
  EXPECT_EQ(FruitsOf(tree), 8);
  EXPECT_EQ(tree->currentGrowTime, 0) << "the timer stands while the tree is full";

  tree->ConsumeFruit();
  // 298 frames are about 4.97 seconds, just short of a growth time. A timer that had kept running
  // while the tree was full would have produced the fruit already.
  Frames(298);
  EXPECT_EQ(tree->currentFruits, 7);
  Frames(3);
  EXPECT_EQ(tree->currentFruits, 8);
  // Eight fruits filled the tree and one replaced the eaten one; the counter does not go down when
  // fruit is consumed.
  EXPECT_EQ(FoodChainStats::Counts().fruitsGrown, 9);
}

TEST_F(Trees, ConsumingNeverGoesBelowZero) {
  Tree* tree = Plant({});
  // The count is set by hand with no fruit object behind it, so the second call below meets a
  // count of 0.
  tree->currentFruits = 1;
  tree->ConsumeFruit();
  tree->ConsumeFruit();
  EXPECT_EQ(tree->currentFruits, 0);
}

TEST_F(Trees, FruitLandsNearTheTreeAndAtLeastThreeTenthsInsideTheBorder) {
  struct Case {
    bool registry;  // a 20 by 20 world; without a registry the bounds are 50
    Vector3 tree;
    bool alwaysCentre;
  } cases[] = {
      {true, {0, 0, 0}, false},      {true, {9.5f, 0, 0}, false},  {true, {-9.5f, -9.5f, 0}, false},
      {true, {9.9f, 0, 0}, false},   {true, {10.6f, 0, 0}, true},  {true, {0, -10.51f, 0}, true},
      {false, {49.5f, 0, 0}, false}, {false, {9.9f, 0, 0}, false}, {false, {0, 50.6f, 0}, true},
  };
  for (const Case& c : cases) {
    // Drops the previous case's world and registry, without which the cases with no registry would
    // not see the default bounds.
    StartFresh();
    Vector2 bounds{50, 50};
    if (c.registry) {
      test::SimTest::MakeWorld(20, 20);
      bounds = CreatureManager::GetOrCreate()->GetWorldBounds();
    }
    Tree* tree = Plant(c.tree);
    int atCentre = 0;
    for (int i = 0; i < 300; ++i) {
      Vector3 spot = tree->FruitLandingSpot();
      // The tree's own position is the fallback when no spot fits. A tree at x = 10.6 reaches in
      // to 9.8 at best, beyond the 9.7 limit, so it must fall back each time.
      if (spot == c.tree) {
        ++atCentre;
        continue;
      }
      EXPECT_LE(std::fabs(spot.x - c.tree.x), 0.8f + 1e-5f);
      EXPECT_LE(std::fabs(spot.y - c.tree.y), 0.8f + 1e-5f);
      EXPECT_LE(std::fabs(spot.x), bounds.x - 0.3f) << c.tree.x;
      EXPECT_LE(std::fabs(spot.y), bounds.y - 0.3f) << c.tree.y;
    }
    if (c.alwaysCentre)
      EXPECT_EQ(atCentre, 300) << c.tree.x << " " << c.tree.y;
    else
      EXPECT_LT(atCentre, 30) << c.tree.x << " " << c.tree.y;
  }
}

TEST_F(Trees, AGrownFruitHangsFromItsTreeAndHops) {
  Tree* tree = Plant({2, 3, 0});
  Frames(1);
  tree->GrowFruit();
  ASSERT_EQ(FruitsOf(tree), 1);
  // The first two children belong to the tree itself, so the first fruit is at index 2.
  GameObject* fruit = tree->transform().GetChild(2)->gameObject();
  EXPECT_EQ(fruit->tag(), "Fruit");
  auto* hop = fruit->GetComponent<FruitAnimation>();
  ASSERT_NE(hop, nullptr);
  EXPECT_TRUE(hop->isAnimating);
  EXPECT_EQ(hop->startPosition, Vector3(2, 3.3f, 0));
  EXPECT_EQ(fruit->transform().position(), Vector3(2, 3.3f, 0));
  // Copied now because the component is gone once the hop ends, and `hop` must not be read after
  // the frames below.
  const Vector3 target = hop->targetPosition;
  // Each axis may be off by up to 0.8, so the farthest corner is 0.8 times the square root of 2,
  // about 1.13.
  EXPECT_LE(Vector3::Distance(target, {2, 3, 0}), 0.8f * std::sqrt(2.0f) + 1e-5f);
  Frames(31);
  EXPECT_EQ(fruit->GetComponent<FruitAnimation>(), nullptr) << "the hop removes itself";
  EXPECT_EQ(fruit->transform().position(), target);
}

class FruitEating : public Trees {};

TEST_F(FruitEating, OnlyAGreenCreatureHungrierThanThirtyLooksForFruit) {
  struct Case {
    CreatureType type;
    float hunger;
    bool seeks;
  } cases[] = {{CreatureType::Green, 30, false},
               {CreatureType::Green, 31, true},
               {CreatureType::Green, 30.01f, true},
               {CreatureType::Yellow, 90, false}};
  for (const Case& c : cases) {
    StartFresh();
    Creature* g = Spawn(c.type);
    ObjectPool::GetOrCreate()->GetFruit({0, 10, 0});
    RefreshSnapshots();
    g->hunger = c.hunger;
    // Heading right while the fruit lies straight up: only a creature that seeks it turns to (0,
    // 1, 0).
    g->moveDirection = {1, 0, 0};
    g->DecideAction();
    EXPECT_EQ(g->moveDirection == Vector3(0, 1, 0), c.seeks) << ToString(c.type) << c.hunger;
  }
}

TEST_F(FruitEating, EatingAFruitFeedsAndFreesAPlaceOnItsTreeOnly) {
  struct Case {
    bool fromTree;
    int treeFruits;
    float distance, hunger;
    bool eaten;
    int treeAfter;
    float hungerAfter;
  } cases[] = {
      {true, 3, 0.3f, 60, true, 2, 10},
      {true, 3, 0.5f, 60, false, 3, 60},
      {false, 3, 0.3f, 40, true, 3, 0},  // a bonus fruit belongs to no tree
      {true, 0, 0, 90, true, 0, 40},
  };
  for (const Case& c : cases) {
    StartFresh();
    Frames(60);
    ObjectPool* pool = ObjectPool::GetOrCreate();
    Tree* tree = Plant({0, -5, 0});
    // A growth time this long keeps new fruit from changing the count being checked.
    tree->fruitGrowTime = 1e6f;
    GameObject* fruit = pool->GetFruit({c.distance, 0, 0});
    // The parent decides which tree loses a fruit, not the distance: the tree stands 5 units below
    // the creature in every case.
    if (c.fromTree) fruit->transform().SetParent(&tree->transform());
    tree->currentFruits = c.treeFruits;
    Creature* g = Spawn(CreatureType::Green);
    g->hunger = c.hunger;
    g->moveSpeed = 0.9f;
    RefreshSnapshots();
    LogCapture log;
    g->SeekFruit();
    EXPECT_EQ(!fruit->activeSelf(), c.eaten) << c.distance;
    EXPECT_EQ(tree->currentFruits, c.treeAfter);
    EXPECT_FLOAT_EQ(g->hunger, c.hungerAfter);
    EXPECT_FLOAT_EQ(g->moveSpeed, 0.9f) << "fruit seeking keeps the pace";
    EXPECT_EQ(log.Contains("绿色生物吃了一个果实！"), c.eaten);
    if (c.eaten) {
      EXPECT_EQ(fruit->transform().parent(), nullptr) << "detached before pooling";
      EXPECT_EQ(pool->IdleCount("Fruit"), 1);
      // No refresh comes between the meal and this search, so the listed but pooled fruit has to
      // be passed over.
      EXPECT_EQ(g->FindFruit(), -1) << "an eaten fruit is never found again";
    }
  }
}

TEST_F(FruitEating, TheNearestFruitWinsAndTiesGoToTheFirstListed) {
  ObjectPool* pool = ObjectPool::GetOrCreate();
  // Listed first but farthest, so taking the first entry would be wrong. The next two are both 5
  // away, and the earlier one must win.
  pool->GetFruit({0, 120, 0});
  GameObject* first = pool->GetFruit({3, 4, 0});
  pool->GetFruit({-5, 0, 0});
  pool->GetFruit({6, 6, 0});
  Creature* g = Spawn(CreatureType::Green);
  RefreshSnapshots();
  const auto& fruits = ObjectCache::GetOrCreate()->GetFruits();
  // FindFruit gives a place in the cached list, or -1 for none, which must be ruled out before it
  // is used as an index.
  ASSERT_GE(g->FindFruit(), 0);
  EXPECT_EQ(fruits[static_cast<size_t>(g->FindFruit())].Get(), first);
  EXPECT_EQ(g->FindFruit(), g->FindFruitByScan());
  g->hunger = 50;
  g->SeekFruit();
  // The unit vector towards (3, 4): each part divided by the distance of 5.
  EXPECT_EQ(g->moveDirection, Vector3(0.6f, 0.8f, 0));
}

}  // namespace
}  // namespace vd
