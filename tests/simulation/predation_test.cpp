// Hunting, chasing, biting, killing and flight.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "food_fixture.h"
#include "platform/log.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/creature_tally.h"
#include "simulation/object_pool.h"

namespace vd {
namespace {

using test::FoodTest;
using test::RefreshSnapshots;
using test::Spawn;

class Predation : public FoodTest {};

// Unsigned angle in degrees, taken from the dot product in the XY plane; z is left out, so both
// vectors should lie in that plane. Neither may have zero length, because the product of the
// lengths is the divisor.
float AngleBetween(Vector3 a, Vector3 b) {
  float c = (a.x * b.x + a.y * b.y) / (a.magnitude() * b.magnitude());
  // Rounding can push the cosine of two parallel vectors just past 1, where acos gives NaN; the
  // clamp prevents that.
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// Either condition is enough, and both limits are strict: hunger above 20 or health below 50.
// Hunger 20 with health 60 stays idle, 20.1 with 60 hunts, and hunger 10 hunts at health 49 but
// not at 50.
TEST_F(Predation, RedHuntsWhenHungryOrHurt) {
  struct Case {
    float hunger, health;
    bool hunts;
  } cases[] = {
      {10, 60, false},   {10, 49, true},  {10, 50, false},   {20, 60, false},
      {20.1f, 60, true}, {90, 100, true}, {20, 49.9f, true},
  };
  for (const Case& c : cases) {
    StartFresh();
    Creature* red = Spawn(CreatureType::Red);
    Spawn(CreatureType::Green, {10, 0, 0});
    // The prey search reads the snapshot, so it is refreshed after both creatures exist and before
    // DecideAction() runs.
    RefreshSnapshots();
    red->hunger = c.hunger;
    red->health = c.health;
    red->DecideAction();
    EXPECT_EQ(red->CurrentTarget() != nullptr, c.hunts) << c.hunger << " " << c.health;
  }
}

// Distance sets the base speed: 3 below 5 units, 2.5 from 5 up to 20, and 2 from 20 on. Hunger
// above 80 adds 0.5, so 19.9 units at hunger 85 gives 2.5 + 0.5 = 3, while hunger of exactly 80
// adds nothing. At 150 units the chase still goes on.
TEST_F(Predation, ChaseSpeedDependsOnDistanceAndHunger) {
  struct Case {
    float distance, hunger, speed;
  } cases[] = {
      {4.9f, 50, 3},  {4.9f, 90, 3.5f},  {5.0f, 50, 2.5f}, {5.0f, 80, 2.5f}, {19.9f, 85, 3},
      {20.0f, 50, 2}, {20.0f, 81, 2.5f}, {149, 50, 2},     {150, 50, 2},
  };
  for (const Case& c : cases) {
    StartFresh();
    Creature* red = Spawn(CreatureType::Red);
    Creature* prey = Spawn(CreatureType::Green, {c.distance, 0, 0});
    prey->moveSpeed = 0;  // standing: no lead
    red->hunger = c.hunger;
    red->SetCurrentTarget(prey);
    red->Hunt();
    EXPECT_FLOAT_EQ(red->moveSpeed, c.speed) << c.distance << " " << c.hunger;
    EXPECT_EQ(red->moveDirection, Vector3(1, 0, 0)) << c.distance;
    EXPECT_EQ(red->CurrentTarget(), prey);
  }
}

TEST_F(Predation, TargetBeyondOneHundredFiftyIsDropped) {
  Creature* red = Spawn(CreatureType::Red);
  Creature* prey = Spawn(CreatureType::Green, {150.1f, 0, 0});
  red->SetCurrentTarget(prey);
  // Starting from 2 shows that dropping the target is what sets the speed to 1.
  red->moveSpeed = 2;
  red->Hunt();
  EXPECT_EQ(red->CurrentTarget(), nullptr);
  EXPECT_FLOAT_EQ(red->moveSpeed, 1);
}

// The aim point is the prey's position plus its direction times its speed times 0.5. The lead
// needs a distance above 2 and a prey speed above 0.1; on either limit the hunter heads straight
// for the prey.
TEST_F(Predation, HunterLeadsARunningPreyBeyondTwoUnits) {
  struct Case {
    float distance, preySpeed;
    Vector3 aimOffset;
  } cases[] = {
      {10, 1, {0, 0.5f, 0}},    // half a second of the prey's travel
      {10, 2, {0, 1, 0}},       //
      {10, 0.1f, {0, 0, 0}},    // barely moving: no lead
      {2, 1, {0, 0, 0}},        // close: straight at it
      {2.1f, 1, {0, 0.5f, 0}},  //
  };
  for (const Case& c : cases) {
    StartFresh();
    Creature* red = Spawn(CreatureType::Red);
    Creature* prey = Spawn(CreatureType::Yellow, {c.distance, 0, 0});
    prey->moveDirection = {0, 1, 0};
    prey->moveSpeed = c.preySpeed;
    red->SetCurrentTarget(prey);
    red->Hunt();
    // For distance 10 and prey speed 2 the aim point is (10, 1, 0), which normalises to about
    // (0.995, 0.0995, 0).
    Vector3 expected = (Vector3(c.distance, 0, 0) + c.aimOffset).normalized();
    EXPECT_NEAR(red->moveDirection.x, expected.x, 1e-6f) << c.distance << " " << c.preySpeed;
    EXPECT_NEAR(red->moveDirection.y, expected.y, 1e-6f) << c.distance << " " << c.preySpeed;
  }
}

// A lone hunter runs straight at the prey. With one other hunter the heading may stray up to 30
// degrees, and with two or four others up to 45.
TEST_F(Predation, PackSpreadsByTheNumberOfOtherHunters) {
  struct Case {
    int hunters;
    float maxAngle;
  } cases[] = {{1, 0}, {2, 30}, {3, 45}, {5, 45}};
  for (const Case& c : cases) {
    StartFresh();
    Creature* prey = Spawn(CreatureType::Green, {10, 0, 0});
    prey->moveSpeed = 0;
    std::vector<Creature*> pack;
    for (int i = 0; i < c.hunters; ++i)
      pack.push_back(Spawn(CreatureType::Red, {0, static_cast<float>(i) * 0.1f, 0}));
    // Only hunters listed in the snapshot are counted, so the whole pack has to be spawned before
    // this refresh.
    RefreshSnapshots();
    for (Creature* r : pack) r->SetCurrentTarget(prey);
    Creature* r = pack[0];
    EXPECT_EQ(r->OtherHuntersOf(*prey), c.hunters - 1);
    float widest = 0;
    // The heading varies from call to call, so the widest of 400 samples is held between 95% of
    // the limit and the limit itself; for 45 degrees that means at least 42.75. pack[0] stands at
    // the origin, which lets the prey's position serve as the straight heading.
    for (int k = 0; k < 400; ++k) {
      r->Hunt();
      EXPECT_EQ(r->moveDirection.z, 0);
      EXPECT_NEAR(r->moveDirection.magnitude(), 1, 1e-5f);
      widest = std::max(widest, AngleBetween(r->moveDirection, prey->transform().position()));
    }
    EXPECT_LE(widest, c.maxAngle + 1e-3f) << c.hunters;
    EXPECT_GE(widest, c.maxAngle * 0.95f) << c.hunters;
  }
}

TEST_F(Predation, HunterCountsFollowTheSnapshotAndEveryTargetChange) {
  Creature* prey = Spawn(CreatureType::Green, {10, 0, 0});
  Creature* other = Spawn(CreatureType::Yellow, {-10, 0, 0});
  Creature* a = Spawn(CreatureType::Red);
  Creature* b = Spawn(CreatureType::Red, {1, 0, 0});
  Creature* c = Spawn(CreatureType::Red, {2, 0, 0});
  ObjectCache* cache = ObjectCache::GetOrCreate();
  RefreshSnapshots();
  // Checks one expected number for hunter a, then compares the count with a plain scan for each of
  // the three hunters against both targets, six pairs in all. A count that drifted for some other
  // pair would show up here as well.
  auto expectCounts = [&](const char* when, int onPrey) {
    EXPECT_EQ(a->OtherHuntersOf(*prey), onPrey) << when;
    for (Creature* r : {a, b, c})
      for (Creature* t : {prey, other})
        EXPECT_EQ(r->OtherHuntersOf(*t), CreatureTally::OtherHuntersByScan(*cache, *t, *r)) << when;
  };
  b->SetCurrentTarget(prey);
  c->SetCurrentTarget(prey);
  expectCounts("two others", 2);
  c->SetCurrentTarget(other);
  expectCounts("one moved on", 1);
  Creature* late = Spawn(CreatureType::Red, {3, 0, 0});
  late->SetCurrentTarget(prey);
  expectCounts("a hunter born after the snapshot is not listed", 1);
  // After the rebuild b and late both count as hunting prey, which makes 2; c has moved to the
  // other target.
  RefreshSnapshots();
  expectCounts("listed after the rebuild", 2);
  Destroy(late->gameObject());
  // Destroy() only marks the object. The flush removes it while the snapshot still holds its
  // entry, and the count has to drop from 2 to 1 without a rebuild.
  Engine::FlushDestroyed();
  expectCounts("destroyed: a missing entry", 1);
  // This death clears c's target but leaves b on prey, so the count for prey stays 1.
  other->Die();
  expectCounts("death clears the targets", 1);
  EXPECT_EQ(c->CurrentTarget(), nullptr);
}

class Bites : public Predation {
 protected:
  void SetUp() override {
    Predation::SetUp();
    Frames(30);  // past the first cooldown of a hunter that never bit
  }
};

// A bite takes 25 health from the prey, gives the hunter 5 health up to 100 and lowers its hunger
// by 15, not below 0. A kill instead lowers hunger by 80, so 90 becomes 10 and 50 becomes 0. The
// prey's health is not held at zero: at damage level 2 the bite is 32.5, and 30 falls to -2.5.
TEST_F(Bites, ABiteDamagesStunsAndFeedsAndAKillFeedsMore) {
  struct Case {
    float preyHealth, hunterHealth, hunterHunger;
    int damageLevel;  // -1: no DNA manager
    float preyAfter, hunterHealthAfter, hunterHungerAfter;
    bool kills;
  } cases[] = {
      {100, 60, 50, -1, 75, 65, 35, false},
      {100, 120, 50, -1, 75, 100, 35, false},  // one bite caps a boosted hunter
      {100, 98, 10, -1, 75, 100, 0, false},
      {25, 60, 50, -1, 0, 60, 0, true},  // a kill neither heals nor takes 15
      {25, 30, 90, -1, 0, 30, 10, true},
      {30, 60, 50, 2, -2.5f, 60, 0, true},  // 25 * 1.3
      {100, 60, 50, 0, 75, 65, 35, false},
  };
  for (const Case& c : cases) {
    StartFresh();
    // The wait for the first cooldown made in SetUp() is repeated for each case's new world.
    Frames(30);
    test::DnaLevels* dna = nullptr;
    if (c.damageLevel >= 0) {
      dna = GameObject::Create("DNA")->AddComponent<test::DnaLevels>();
      dna->levels.damageBoost = c.damageLevel;
    }
    CreatureManager* registry = CreatureManager::GetOrCreate();
    Creature* red = Spawn(CreatureType::Red);
    Creature* prey = Spawn(CreatureType::Yellow, {1, 0, 0});
    prey->moveSpeed = 0;
    red->health = c.hunterHealth;
    red->hunger = c.hunterHunger;
    prey->health = c.preyHealth;
    red->SetCurrentTarget(prey);
    LogCapture log;
    // No frame is stepped between this reading and the checks, so the bite's time stamps must
    // equal it and the stun must end 0.2 s after it.
    const float now = Time::time();
    red->Hunt();
    EXPECT_FLOAT_EQ(prey->health, c.preyAfter);
    EXPECT_FLOAT_EQ(red->health, c.hunterHealthAfter);
    EXPECT_FLOAT_EQ(red->hunger, c.hunterHungerAfter);
    EXPECT_FLOAT_EQ(red->lastAttackTime, now);
    EXPECT_EQ(prey->CurrentAttacker(), red);
    EXPECT_FLOAT_EQ(prey->lastAttackedTime, now);
    EXPECT_FLOAT_EQ(prey->stunEndTime, now + 0.2f);
    // The attack line is expected for a killing bite too, with the health left after the damage,
    // even when that is negative.
    EXPECT_TRUE(log.Contains(fmt::format("红色生物攻击了Yellow生物！剩余血量：{0}", prey->health)));
    EXPECT_EQ(log.Contains("红色生物成功猎杀了Yellow生物！"), c.kills);
    EXPECT_EQ(prey->isDead(), c.kills);
    EXPECT_EQ(registry->YellowCount(), c.kills ? 0 : 1);
    EXPECT_EQ(red->CurrentTarget(), c.kills ? nullptr : prey);
    if (c.kills) {
      EXPECT_FLOAT_EQ(red->moveSpeed, 1);
      EXPECT_FALSE(prey->gameObject()->activeSelf()) << "the dead go to the pool";
    } else {
      // The hunter is 1 unit away and its hunger was not above 80, so it keeps the close-range
      // chase speed.
      EXPECT_FLOAT_EQ(red->moveSpeed, 3);
    }
  }
}

TEST_F(Bites, OneBitePerCooldownAndOnlyWithinReach) {
  Creature* red = Spawn(CreatureType::Red);
  Creature* prey = Spawn(CreatureType::Green, {1.49f, 0, 0});
  prey->moveSpeed = 0;
  red->SetCurrentTarget(prey);
  red->Hunt();
  red->Hunt();
  EXPECT_FLOAT_EQ(prey->health, 75) << "the second try is inside the cooldown";
  prey->transform().SetPosition({1.5f, 0, 0});
  // Moving the last bite far into the past rules out the cooldown, so only the distance can hold
  // this bite back. Reach is strict: 1.49 bites, 1.5 does not.
  red->lastAttackTime = -10;
  red->Hunt();
  EXPECT_FLOAT_EQ(prey->health, 75) << "1.5 is out of reach";
}

// Here nothing calls Hunt() or Flee() directly; the engine's steps drive both creatures. Bites of
// 25 bring the prey from 100 to 0 in four. The hunter's hunger goes from 100 to 55 over three
// bites, and the kill's 80 takes it to 0.
TEST_F(Bites, AHunterInReachBitesAboutThreeTimesASecondAndTheFourthBiteKills) {
  test::SimTest::MakeWorld(60, 60);
  CreatureManager* registry = CreatureManager::GetOrCreate();
  Creature* red = Spawn(CreatureType::Red);
  Creature* prey = Spawn(CreatureType::Green, {1, 0, 0});
  prey->hunger = 0;   // not starving
  red->hunger = 100;  // still hungry after three bites
  red->SetCurrentTarget(prey);
  std::vector<double> bites;
  std::vector<float> healthAfter;
  std::vector<float> fleeSpeeds;
  double last = prey->lastAttackedTime;
  // The limit of 600 frames, ten seconds, ends the loop if the prey is never killed; the count of
  // bites then fails the test.
  for (int i = 0; i < 600 && !prey->isDead(); ++i) {
    Engine::Step();
    // A changed time stamp marks a bite. Flight speeds are collected only in frames without one
    // and after the stun has ended, since a stunned prey is not yet fleeing.
    if (prey->lastAttackedTime != last) {
      last = prey->lastAttackedTime;
      bites.push_back(last);
      healthAfter.push_back(prey->health);
    } else if (!bites.empty() && Time::timeAsDouble() >= prey->stunEndTime) {
      fleeSpeeds.push_back(prey->moveSpeed);
    }
  }
  ASSERT_EQ(bites.size(), 4u);
  EXPECT_EQ(healthAfter, (std::vector<float>{75, 50, 25, 0}));
  for (size_t i = 1; i < bites.size(); ++i) {
    EXPECT_GT(bites[i] - bites[i - 1], 0.3f);
    // Bites can fall only on frames, so a gap may exceed the 0.3 s cooldown by up to one frame of
    // 1/60 s, about 0.317 s in all. A longer gap would mean the prey had got out of reach.
    EXPECT_LE(bites[i] - bites[i - 1], 0.3f + 1.0f / 60 + 1e-4f) << "caught again at once";
  }
  EXPECT_TRUE(prey->isDead());
  EXPECT_EQ(registry->GreenCount(), 0);
  EXPECT_FLOAT_EQ(red->hunger, 0) << "three bites took 45, the kill the rest";
  EXPECT_EQ(red->CurrentTarget(), nullptr);
  // The prey fled between bites at the speed of its health: 1.2, 0.9, 0.5.
  ASSERT_FALSE(fleeSpeeds.empty());
  for (float s : fleeSpeeds) EXPECT_TRUE(s == 1.2f || s == 0.9f || s == 0.5f) << s;
}

// A world that has run for a hundred hours keeps a new world's timers to the
// frame: the bite cooldown and the stun after a bite. (Read as a float, the
// clock then moves in steps of two frames.)
TEST_F(Bites, AHundredHourWorldKeepsTheTimersOfANewOne) {
  // Events are kept as frame numbers counted from the start of the run, not as times, so runs that
  // begin at 0 s and at 360000 s can be compared directly.
  struct Run {
    std::vector<int64_t> biteFrames, stunEnds;
  };
  auto run = [this](double startAt) {
    StartFresh();
    test::SimTest::MakeWorld(60, 60);
    Time::StartAt(startAt);
    Creature* red = Spawn(CreatureType::Red);
    Creature* prey = Spawn(CreatureType::Green, {1, 0, 0});
    prey->hunger = 0;
    red->hunger = 100;
    // Nothing happened before the start: no bite to cool down from, none
    // to remember.
    red->lastAttackTime = prey->lastAttackedTime = startAt - 10;
    red->SetCurrentTarget(prey);
    Run r;
    double last = prey->lastAttackedTime;
    bool stunned = false;
    for (int64_t frame = 0; frame < 600 && !prey->isDead(); ++frame) {
      Engine::Step();
      if (prey->lastAttackedTime != last) {
        last = prey->lastAttackedTime;
        r.biteFrames.push_back(frame);
        // The flag lets each bite record a single stun end; without it every later frame would add
        // another.
        stunned = true;
      } else if (stunned && Time::timeAsDouble() >= prey->stunEndTime) {
        r.stunEnds.push_back(frame);
        stunned = false;
      }
    }
    return r;
  };
  const Run fresh = run(0);
  const Run old = run(100.0 * 3600);
  ASSERT_EQ(fresh.biteFrames.size(), 4u);
  EXPECT_EQ(old.biteFrames, fresh.biteFrames);
  EXPECT_EQ(old.stunEnds, fresh.stunEnds);
  // The killing bite ends the run before its stun does, so there are fewer stun ends than bites.
  // The indexes still match, because a stun of 0.2 s is over before the 0.3 s cooldown allows the
  // next bite.
  for (size_t i = 0; i < fresh.stunEnds.size(); ++i)
    EXPECT_NEAR(fresh.stunEnds[i] - fresh.biteFrames[i], 12, 1) << "0.2 s of stun is 12 frames";
}

// The signal must carry the prey's position, not the hunter's, which is why the prey stands off
// the origin. At (1, 0.5) it is about 1.12 units away, within reach.
TEST_F(Bites, AGroupedHunterReportsEachBite) {
  GameObject::Create("Skills")->AddComponent<test::AllSkills>();
  GameObject::Create("Group")->AddComponent<test::GroupInstaller>();
  Creature* red = Spawn(CreatureType::Red);
  Creature* prey = Spawn(CreatureType::Green, {1, 0.5f, 0});
  prey->moveSpeed = 0;
  red->SetCurrentTarget(prey);
  red->Hunt();
  auto* group = red->gameObject()->GetComponent<test::RecordingGroup>();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->signals.size(), 1u);
  EXPECT_EQ(group->signals[0].type, GroupSignalType::Hunt);
  EXPECT_EQ(group->signals[0].source, Vector3(1, 0.5f, 0));
  EXPECT_FLOAT_EQ(group->signals[0].radius, 15);
}

// The search radius is 100 up to hunger 80 and 200 above it, and the prey must be strictly nearer
// than that: 99.9 is found at hunger 80 and 100 is not, while at hunger 90 the same holds for 199
// and 200.
TEST_F(Predation, SearchRadiusGrowsWithExtremeHunger) {
  struct Case {
    float hunger, distance;
    bool found;
  } cases[] = {
      {90, 199, true},  {90, 200, false}, {80.5f, 150, true}, {80, 99.9f, true},
      {80, 100, false}, {80, 150, false}, {50, 100, false},
  };
  for (const Case& c : cases) {
    StartFresh();
    Creature* red = Spawn(CreatureType::Red);
    Spawn(CreatureType::Green, {0, c.distance, 0});
    RefreshSnapshots();
    red->hunger = c.hunger;
    // 0.7 is not a speed that Hunt() sets in these tests, so finding it unchanged proves that the
    // call left the speed alone.
    red->moveSpeed = 0.7f;
    red->Hunt();
    EXPECT_EQ(red->CurrentTarget() != nullptr, c.found) << c.hunger << " " << c.distance;
    // Finding a prey changes nothing else this frame; finding none slows down.
    EXPECT_FLOAT_EQ(red->moveSpeed, c.found ? 0.7f : 1) << c.hunger << " " << c.distance;
    // The indexed search must give the same answer as the plain scan, whether or not there is prey
    // in range.
    EXPECT_EQ(red->FindPrey(c.hunger > 80 ? 200 : 100),
              red->FindPreyByScan(c.hunger > 80 ? 200 : 100));
  }
}

// Going outwards from the hunter: its own kind at 1, a green without health at 2, one dead of age
// at 2.5, then two living prey both at 3. The one listed first must win the tie, and the green at
// 4 must lose to both.
TEST_F(Predation, SearchTakesTheNearestLivingPreyAndTiesGoToTheFirstListed) {
  Creature* red = Spawn(CreatureType::Red);
  Spawn(CreatureType::Red, {1, 0, 0});                // never its own kind
  Spawn(CreatureType::Green, {2, 0, 0})->health = 0;  // dying
  Creature* aged = Spawn(CreatureType::Green, {0, 2.5f, 0});
  Creature* first = Spawn(CreatureType::Yellow, {0, 3, 0});
  Spawn(CreatureType::Green, {0, -3, 0});  // as near, listed later
  Spawn(CreatureType::Green, {4, 0, 0});
  RefreshSnapshots();
  // The list is fetched while the aged creature is still alive, so that its death leaves it listed
  // and the search itself has to reject it.
  ObjectCache::GetOrCreate()->GetCreatures();
  aged->SetLifespan(0);
  // Death by age leaves health untouched, so a search that looked only at health would choose this
  // creature at 2.5 units.
  aged->UpdateAge();  // died of age with its health; still listed until the rebuild
  ASSERT_TRUE(aged->isDead());
  red->hunger = 50;
  red->Hunt();
  EXPECT_EQ(red->CurrentTarget(), first);
  EXPECT_EQ(red->FindPrey(100), red->FindPreyByScan(100));
}

TEST_F(Predation, AHunterNeverChasesACreatureThatDiedOfAge) {
  Creature* prey = Spawn(CreatureType::Green, {3, 0, 0});
  Creature* other = Spawn(CreatureType::Green, {6, 0, 0});
  RefreshSnapshots();
  ObjectCache::GetOrCreate()->GetCreatures();
  // Born after the snapshot: the death clean-up does not reach it.
  Creature* red = Spawn(CreatureType::Red);
  red->SetCurrentTarget(prey);
  prey->Die();
  ASSERT_GT(prey->health, 0);
  // These assertions guard the setup: the prey is dead with health left, and the hunter still
  // points at it. If the death had cleared the target, Hunt() would have no stale reference to
  // deal with and the test would prove nothing.
  ASSERT_EQ(red->CurrentTarget(), prey);
  ASSERT_GE(red->FindPreyByScan(100), 0);
  ASSERT_EQ(red->FindPrey(100), red->FindPreyByScan(100));
  red->hunger = 50;
  // A single call must both drop the dead target and find the living green at 6 units.
  red->Hunt();
  EXPECT_EQ(red->CurrentTarget(), other) << "searched afresh instead";
}

// Flight slows in steps: 1.5 above 75 health, 1.2 above 50, 0.9 above 25 and 0.5 from there down.
// Each limit belongs to the slower step, so 75.1 gives 1.5 and 75 gives 1.2.
TEST_F(Predation, FlightSpeedFollowsTheFleeingCreaturesHealth) {
  struct Case {
    float health, speed;
  } cases[] = {{100, 1.5f}, {75.1f, 1.5f}, {75, 1.2f}, {50.1f, 1.2f},
               {50, 0.9f},  {25.1f, 0.9f}, {25, 0.5f}, {20, 0.5f}};
  for (const Case& c : cases) {
    StartFresh();
    Creature* red = Spawn(CreatureType::Red, {1, 1, 0});
    Creature* prey = Spawn(CreatureType::Green, {4, 5, 0});
    prey->health = c.health;
    prey->SetCurrentAttacker(red);
    prey->Flee();
    EXPECT_FLOAT_EQ(prey->moveSpeed, c.speed) << c.health;
    // Flight leads directly away from the attacker: (4, 5) - (1, 1) = (3, 4), with length 5, gives
    // (0.6, 0.8).
    EXPECT_NEAR(prey->moveDirection.x, 0.6f, 1e-6f);
    EXPECT_NEAR(prey->moveDirection.y, 0.8f, 1e-6f);
    EXPECT_EQ(prey->CurrentAttacker(), red);
  }
}

// Flight goes on at exactly 15 units and stops just beyond. It also stops when the attacker's
// health is 0, though 0.1 is enough to keep it going. Stopping forgets the attacker, sets the
// speed to 1 and turns the group state from Fleeing to Wandering.
TEST_F(Predation, FlightEndsFarFromTheAttackerOrWhenItDies) {
  struct Case {
    float distance, attackerHealth;
    bool ends;
  } cases[] = {{15, 100, false}, {15.01f, 100, true}, {3, 0, true}, {3, 0.1f, false}};
  for (const Case& c : cases) {
    StartFresh();
    GameObject::Create("Skills")->AddComponent<test::AllSkills>();
    GameObject::Create("Group")->AddComponent<test::GroupInstaller>();
    Creature* red = Spawn(CreatureType::Red);
    Creature* prey = Spawn(CreatureType::Yellow, {0, c.distance, 0});
    auto* group = prey->gameObject()->GetComponent<test::RecordingGroup>();
    ASSERT_NE(group, nullptr);
    group->state = GroupState::Fleeing;
    red->health = c.attackerHealth;
    prey->SetCurrentAttacker(red);
    prey->Flee();
    EXPECT_EQ(prey->CurrentAttacker() == nullptr, c.ends) << c.distance;
    EXPECT_FLOAT_EQ(prey->moveSpeed, c.ends ? 1 : 1.5f) << c.distance;
    EXPECT_EQ(group->state, c.ends ? GroupState::Wandering : GroupState::Fleeing);
    // The danger signal is expected even from the call that ends the flight.
    ASSERT_EQ(group->signals.size(), 1u) << "each flight step is reported";
    EXPECT_EQ(group->signals[0].type, GroupSignalType::Danger);
    EXPECT_EQ(group->signals[0].source, Vector3(0, 0, 0)) << "at the attacker";
    EXPECT_FLOAT_EQ(group->signals[0].radius, 15);
  }
}

TEST_F(Predation, FleeingLastsFiveSecondsAfterTheBiteAndBlocksFeedingAndBreeding) {
  struct Case {
    float sinceBite;
    bool flees;
  } cases[] = {{0, true}, {4.9f, true}, {5, false}, {8, false}};
  for (const Case& c : cases) {
    StartFresh();
    // Ten seconds are run first so that a bite 8 seconds ago still falls after the start of the
    // clock.
    Frames(600);
    Creature* red = Spawn(CreatureType::Red);
    Creature* prey = Spawn(CreatureType::Green, {0, 3, 0});
    GameObject* fruit = ObjectPool::GetOrCreate()->GetFruit({5, 0, 0});
    (void)fruit;
    RefreshSnapshots();
    prey->SetCurrentAttacker(red);
    prey->lastAttackedTime = Time::time() - c.sinceBite;
    // This hunger makes the prey want the fruit, so a heading away from the attacker shows that
    // flight comes before feeding.
    prey->hunger = 60;
    prey->DecideAction();
    if (c.flees) {
      EXPECT_EQ(prey->moveDirection, Vector3(0, 1, 0)) << c.sinceBite;
      EXPECT_FLOAT_EQ(prey->moveSpeed, 1.5f);
    } else {
      // With 5 seconds gone the prey at (0, 3) turns to the fruit at (5, 0), a heading of (5, -3)
      // before normalising; in flight from the origin it would be (0, 1).
      EXPECT_EQ(prey->moveDirection, Vector3(5, -3, 0).normalized()) << "goes for the fruit";
      EXPECT_EQ(prey->CurrentAttacker(), red) << "the attacker stays remembered";
    }
  }
}

TEST_F(Predation, DeathClearsEveryListedTargetAndAttacker) {
  Creature* a = Spawn(CreatureType::Red);
  Creature* b = Spawn(CreatureType::Red, {1, 0, 0});
  Creature* g = Spawn(CreatureType::Green, {2, 0, 0});
  Creature* y = Spawn(CreatureType::Yellow, {3, 0, 0});
  // Death clears references only in listed creatures, so all four must be in the snapshot before
  // the first one dies.
  RefreshSnapshots();
  a->SetCurrentTarget(g);
  b->SetCurrentTarget(y);
  g->SetCurrentAttacker(a);
  y->SetCurrentAttacker(a);
  a->Die();
  EXPECT_EQ(g->CurrentAttacker(), nullptr);
  EXPECT_EQ(y->CurrentAttacker(), nullptr);
  EXPECT_EQ(b->CurrentTarget(), y) << "other references stay";
  // Hunter a is already dead but still listed, so the death of g reaches its target as well.
  g->Die();
  EXPECT_EQ(a->CurrentTarget(), nullptr) << "the dead hunter's target is cleared too";
}

}  // namespace
}  // namespace vd
