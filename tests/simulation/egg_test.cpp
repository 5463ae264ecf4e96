// Eggs: incubation, wiggle and hatching, and the yellow creatures eating them.
#include "simulation/egg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "food_fixture.h"
#include "platform/log.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/object_pool.h"

namespace vd {
namespace {

using test::FoodTest;
using test::RefreshSnapshots;
using test::Spawn;

class Eggs : public FoodTest {};

// The pool draws an incubation time when it hands the egg out, and the egg draws another in its
// first frame. A test that needs a known hatchTime must therefore set it after Frames(1), or its
// value is overwritten.
TEST_F(Eggs, IncubationIsDrawnAtLayingAndAgainOnTheFirstFrame) {
  GameObject* go = ObjectPool::GetOrCreate()->GetEgg(CreatureType::Green, {1, 1, 0});
  Egg* egg = go->GetComponent<Egg>();
  const float atLaying = egg->hatchTime;
  EXPECT_GE(atLaying, 8);
  EXPECT_LE(atLaying, 12);
  Frames(1);
  EXPECT_NE(egg->hatchTime, atLaying);
  EXPECT_GE(egg->hatchTime, 8);
  EXPECT_LE(egg->hatchTime, 12);
  // The first frame also counts towards incubation, so the timer stands at one frame rather than
  // zero.
  EXPECT_FLOAT_EQ(egg->hatchTimer, 1.0f / 60);
}

TEST_F(Eggs, WigglesAfterSeventyPercentAndHatchesOnTime) {
  struct Case {
    CreatureType type;
    float hatchTime;
  } cases[] = {{CreatureType::Red, 10}, {CreatureType::Green, 8}, {CreatureType::Yellow, 12}};
  for (const Case& c : cases) {
    StartFresh();
    CreatureManager* registry = CreatureManager::GetOrCreate();
    GameObject* go = ObjectPool::GetOrCreate()->GetEgg(c.type, {2, -3, 0});
    Egg* egg = go->GetComponent<Egg>();
    Frames(1);
    egg->hatchTime = c.hatchTime;
    // Drops the frame already counted, so hatching is due hatchTime * 60 frames from here.
    egg->hatchTimer = 0;
    LogCapture log;
    int frame = 0, firstWiggle = -1, hatched = -1;
    // The bound ends the loop for an egg that does not hatch; the longest case needs about 720
    // frames.
    while (hatched < 0 && frame < 2000) {
      Engine::Step();
      ++frame;
      // A hatched egg goes back to the pool inactive. The loop leaves before the rotation checks,
      // which apply to an egg still incubating.
      if (!go->activeSelf()) {
        hatched = frame;
        break;
      }
      // The swing follows the global clock, not the egg's own timer, and stays within 0.1 either
      // way.
      float expected = std::sin(Time::time() * 10) * 0.1f;
      if (egg->hatchTimer > 0.7f * c.hatchTime) {
        if (firstWiggle < 0) firstWiggle = frame;
        EXPECT_FLOAT_EQ(go->transform().rotation(), expected);
      } else {
        EXPECT_EQ(go->transform().rotation(), 0) << frame;
      }
    }
    const int wiggleFrame = static_cast<int>(std::lround(0.7f * c.hatchTime * 60));
    const int hatchFrame = static_cast<int>(std::lround(c.hatchTime * 60));
    // For 10 s, 70 percent is frame 420, and the strict comparison puts the first wiggle at 421.
    // Summing 1/60 in floats can shift either event by a frame, hence the tolerance of 1.
    EXPECT_NEAR(firstWiggle, wiggleFrame + 1, 1) << ToString(c.type);
    EXPECT_NEAR(hatched, hatchFrame, 1) << ToString(c.type);
    EXPECT_EQ(registry->GetCreatureCount(c.type), 1);
    Creature* born = FindObjectOfType<Creature>();
    ASSERT_NE(born, nullptr);
    EXPECT_EQ(born->creatureType, c.type);
    EXPECT_EQ(born->transform().position(), Vector3(2, -3, 0));
    EXPECT_TRUE(log.Contains(fmt::format("{0} 蛋孵化了！", ToString(c.type))));
    EXPECT_EQ(ObjectPool::GetOrCreate()->IdleCount(ObjectPool::EggKey(c.type)), 1);
    EXPECT_EQ(FoodChainStats::Counts().eggsHatched, 1);
  }
}

TEST_F(Eggs, NoEggHatchesOnceTheLastCreatureHasDied) {
  CreatureManager* registry = CreatureManager::GetOrCreate();
  Creature* last = Spawn(CreatureType::Red);
  GameObject* go = ObjectPool::GetOrCreate()->GetEgg(CreatureType::Green, {1, 1, 0});
  Egg* egg = go->GetComponent<Egg>();
  Frames(1);
  egg->hatchTime = 1;
  // One more frame makes 0.999 + 0.0167, which is past the hatch time of 1.
  egg->hatchTimer = 0.999f;  // hatches in the next update
  last->Die();
  ASSERT_TRUE(registry->isGameOver());
  // A stopped clock would also keep the egg from hatching, so it has to run for the check to prove
  // anything about the game-over mark.
  Time::SetTimeScale(1);  // even if something runs the clock on
  Frames(30);
  EXPECT_TRUE(go->activeSelf()) << "the egg stays an egg";
  EXPECT_EQ(registry->GetTotalCreatureCount(), 0);
  EXPECT_EQ(FoodChainStats::Counts().eggsHatched, 0);
  // A new population lifts the mark.
  registry->SpawnInitialCreatures(1, 0, 0, 0);
  EXPECT_FALSE(registry->isGameOver());
}

class EggEating : public FoodTest {};

TEST_F(EggEating, YellowEatsOtherEggsWhenHungryAndItsOwnOnlyWhenStarving) {
  struct Case {
    // Its own kind's eggs count strictly above 80: at 81 the yellow egg 1 away wins as the
    // nearest, at 80 the red one at 99 is taken. The range is strict too, so an egg at 100 is out
    // of reach.
    float hunger;
    CreatureType farType;
    float farDistance;
    int chosen;  // 0 none, 1 the far egg, 2 the yellow egg 1 away
  } cases[] = {
      {50, CreatureType::Red, 99, 1},    {50, CreatureType::Green, 99, 1},
      {81, CreatureType::Red, 99, 2},    {80, CreatureType::Red, 99, 1},
      {50, CreatureType::Red, 100, 0},   {80.1f, CreatureType::Red, 100, 2},
      {50, CreatureType::Yellow, 99, 0},
  };
  for (const Case& c : cases) {
    StartFresh();
    ObjectPool* pool = ObjectPool::GetOrCreate();
    Creature* y = Spawn(CreatureType::Yellow);
    pool->GetEgg(c.farType, {0, c.farDistance, 0});
    pool->GetEgg(CreatureType::Yellow, {-1, 0, 0});
    RefreshSnapshots();
    y->hunger = c.hunger;
    // A zero direction makes "no egg chosen" visible, as SeekEgg then leaves it untouched.
    y->moveDirection = {0, 0, 0};
    y->moveSpeed = 0.8f;
    y->SeekEgg();
    // Indexed by chosen. The far egg lies straight up and the yellow one to the left, so the unit
    // direction alone tells which was picked.
    const Vector3 expected[] = {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    EXPECT_EQ(y->moveDirection, expected[c.chosen]) << c.hunger << " " << c.farDistance;
    EXPECT_FLOAT_EQ(y->moveSpeed, 0.8f) << "egg seeking keeps the pace";
    EXPECT_EQ(y->FindEgg(), y->FindEggByScan());
  }
}

TEST_F(EggEating, AnEggCloserThanHalfAUnitIsEaten) {
  struct Case {
    float distance, hunger;
    bool eaten;
    // An egg takes 50 off hunger, but not below zero: 60 becomes 10, while 40 becomes 0.
    float hungerAfter;
  } cases[] = {{0.49f, 60, true, 10}, {0.5f, 60, false, 60}, {0, 40, true, 0}};
  for (const Case& c : cases) {
    StartFresh();
    Frames(60);
    ObjectPool* pool = ObjectPool::GetOrCreate();
    Creature* y = Spawn(CreatureType::Yellow);
    GameObject* egg = pool->GetEgg(CreatureType::Green, {c.distance, 0, 0});
    y->hunger = c.hunger;
    LogCapture log;
    y->SeekEgg();
    EXPECT_EQ(!egg->activeSelf(), c.eaten) << c.distance;
    EXPECT_FLOAT_EQ(y->hunger, c.hungerAfter);
    EXPECT_EQ(log.Contains("黄色生物吃了一个其他生物的蛋！"), c.eaten);
    EXPECT_EQ(pool->IdleCount("Egg_Green"), c.eaten ? 1 : 0);
    // No frame passes between the two calls, so the search must skip an egg eaten a moment ago. In
    // the case at 0.5 the creature has not moved either, and the egg is still out of reach.
    y->SeekEgg();
    EXPECT_FLOAT_EQ(y->hunger, c.hungerAfter) << "an eaten egg is never found again";
  }
}

TEST_F(EggEating, OnlyAYellowCreatureHungrierThanThirtyLooksForEggs) {
  struct Case {
    CreatureType type;
    float hunger;
    bool seeks;
  } cases[] = {{CreatureType::Yellow, 30, false},
               {CreatureType::Yellow, 30.1f, true},
               {CreatureType::Green, 90, false},
               {CreatureType::Red, 90, false}};
  for (const Case& c : cases) {
    StartFresh();
    Creature* y = Spawn(c.type);
    ObjectPool::GetOrCreate()->GetEgg(CreatureType::Red, {0, 10, 0});
    RefreshSnapshots();
    y->hunger = c.hunger;
    y->moveDirection = {1, 0, 0};
    y->DecideAction();
    // The egg is straight up and 10 away, too far to be eaten at once, so a turn from right to up
    // can be put down to egg seeking. The hunger limit is strict: 30 does not seek, 30.1 does.
    EXPECT_EQ(y->moveDirection == Vector3(0, 1, 0), c.seeks) << ToString(c.type) << c.hunger;
  }
}

}  // namespace
}  // namespace vd
