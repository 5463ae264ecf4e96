/*
 * Drives single creatures through the engine frame by frame and checks ageing, hunger, movement
 * limits, birth boosts and group steering against worked numbers. Small components register
 * themselves as services in Awake, so a test decides what a creature is told by setting their
 * public fields. The expected values rest on frames of 1/60 s, so Frames(60) is one second.
 * Attribute levels and the pack skill are read at birth and must be set before Make, while an
 * event's strength may change between frames. Tests that loop over a table call StartFresh first,
 * so no case inherits the previous world.
 */
#include "simulation/creature.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/time.h"
#include "sim_fixture.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_pool.h"

namespace vd {
namespace {

using test::SimTest;

// The creature comes back before its first frame, so a test can overwrite its fields ahead of the
// first update. The pointer is borrowed from the scene; tests still read it after death because
// the pool keeps the object.
Creature* Make(CreatureType type, Vector3 at = {}) {
  return GeometryCreator::CreateCreature(type, at)->GetComponent<Creature>();
}

// The event system as the creature sees it: one active event of a strength.
class FixedEvent : public Component, public EcoEventSource {
 public:
  EcoEventType type = EcoEventType::Harmony;
  float strength = 1;
  void Awake() override { Service<EcoEventSource>::Provide(this, this); }
  // No value means that no such event is running, which differs from a running event of strength
  // 0: harmony at 0 stops hunger from growing.
  std::optional<float> ActiveEffectStrength(EcoEventType t) const override {
    return t == type ? std::optional<float>(strength) : std::nullopt;
  }
};

class CreatureLife : public SimTest {};

TEST_F(CreatureLife, StartsWithTheConfiguredValuesAndRegisters) {
  CreatureManager* registry = MakeRegistry();
  // Moves the clock off zero, so a birth time left at its default could not pass for the right
  // one.
  Frames(30);
  const float now = Time::time();
  Creature* c = Make(CreatureType::Green, {1, 2, 0});
  EXPECT_FLOAT_EQ(c->health, 100);
  EXPECT_FLOAT_EQ(c->hunger, 100);
  EXPECT_FLOAT_EQ(c->moveSpeed, 1);
  EXPECT_FLOAT_EQ(c->GetBaseSpeed(), 1);
  EXPECT_FLOAT_EQ(c->wanderRadius, 2);
  EXPECT_FLOAT_EQ(c->changeDirectionTime, 3);
  EXPECT_FLOAT_EQ(c->attackCooldown, 0.3f);
  EXPECT_FLOAT_EQ(c->breedCooldown, 60);
  // Minus the cooldown rather than the birth time minus the cooldown: the clock already stands at
  // 0.5 s here, and 60 s have passed since -60 at any clock from zero on.
  EXPECT_FLOAT_EQ(c->lastBreedTime, -60) << "a newborn may breed at once";
  EXPECT_FLOAT_EQ(c->Lifespan(), 300);
  EXPECT_FLOAT_EQ(c->BirthTime(), now);
  EXPECT_EQ(c->startPosition, Vector3(1, 2, 0));
  EXPECT_GE(c->directionTimer, 2.0f);
  EXPECT_LE(c->directionTimer, 4.0f);
  float len = c->MoveDirection().magnitude();
  // The drawn direction may also be zero, so both a unit vector and a resting creature are
  // accepted.
  EXPECT_TRUE(std::fabs(len - 1) < 1e-5f || len == 0) << len;
  EXPECT_EQ(c->CurrentTarget(), nullptr);
  EXPECT_EQ(c->CurrentAttacker(), nullptr);
  EXPECT_EQ(registry->GreenCount(), 1);
}

TEST_F(CreatureLife, DiesOfAgeInTheFirstFrameAtOrAfterItsLifespanWithoutActing) {
  Frames(600);  // clock at 10 s
  Creature* c = Make(CreatureType::Yellow);
  // Starving costs 3 health per second, about 900 over a lifespan of 300 s, so the usual 100 would
  // run out long before old age.
  c->health = 1e9f;  // keep hunger from ending it first
  const float born = c->BirthTime();
  ASSERT_NEAR(born, 10.0f, 1e-3f);
  LogCapture log;
  float hungerBefore = 0, previousTime = 0;
  // Both values are saved before each step, so after the loop they describe the last frame alive.
  // Together with the clock they pin death to the first frame whose age reaches 300.
  while (!c->isDead()) {
    hungerBefore = c->hunger;
    previousTime = Time::time();
    Engine::Step();
  }
  EXPECT_GE(Time::time() - born, 300.0f);
  EXPECT_LT(previousTime - born, 300.0f);
  EXPECT_TRUE(log.Contains("Yellow生物因寿命到期而死亡，存活了300.0秒"));
  EXPECT_TRUE(log.Contains("Yellow生物死亡了！"));
  // The dying frame neither moved it nor made it hungrier (the pool then
  // parks the object at the origin, inactive).
  EXPECT_FALSE(c->gameObject()->activeSelf());
  // Unchanged hunger shows that the age check comes before the hunger update and ends the frame
  // there.
  EXPECT_FLOAT_EQ(c->hunger, hungerBefore);
}

TEST_F(CreatureLife, StarvationStartsStrictlyAboveOneHundred) {
  struct Case {
    const char* name;
    float hunger;
    EcoEventType event;
    float strength;
    float healthAfterOneSecond;
  };
  // A harmony event of strength 0 freezes hunger, so the threshold itself can be held.
  const Case cases[] = {
      {"exactly 100 does no harm", 100.0f, EcoEventType::Harmony, 0, 100},
      {"just above 100 costs 3 per second", 100.01f, EcoEventType::Harmony, 0, 97},
      {"disease of strength 1.5 costs 4.5", 100.01f, EcoEventType::Disease, 1.5f, 95.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StartFresh();
    auto* event = GameObject::Create("Events")->AddComponent<FixedEvent>();
    event->type = k.event;
    event->strength = k.strength;
    Creature* c = Make(CreatureType::Green);
    c->hunger = k.hunger;
    // Disease does not freeze hunger as harmony at 0 does, so this case replaces the table's value
    // with one far from the threshold.
    if (k.event == EcoEventType::Disease) c->hunger = 200;  // stays above 100 all along
    // Damage is spread over the frames: 60 times 3/60 takes 100 to 97, and with disease 60 times
    // 4.5/60 takes it to 95.5.
    Frames(60);
    EXPECT_NEAR(c->health, k.healthAfterOneSecond, 1e-3f);
  }
}

TEST_F(CreatureLife, DefaultCreatureStarvesFromItsFirstUpdateAndDiesAfterAboutThirtyThreeSeconds) {
  Creature* c = Make(CreatureType::Green);
  Frames(1);  // a creature starts and updates in its first frame
  // Hunger grows before the starvation check of the same frame: 100 becomes 100.01, which is above
  // 100, so this very frame already costs 0.05 health.
  EXPECT_NEAR(c->hunger, 100 + 0.6f / 60, 1e-4f);
  EXPECT_NEAR(c->health, 100 - 3.0f / 60, 1e-4f);
  while (!c->isDead()) Engine::Step();
  EXPECT_NEAR(Time::time(), 100.0f / 3, 0.05f);
}

TEST_F(CreatureLife, RedCreaturesGrowHungrierFaster) {
  auto* event = GameObject::Create("Events")->AddComponent<FixedEvent>();
  event->strength = 1;  // harmony at full strength changes nothing
  Creature* red = Make(CreatureType::Red);
  Creature* yellow = Make(CreatureType::Yellow);
  red->hunger = yellow->hunger = 0;
  Frames(60);
  EXPECT_NEAR(red->hunger, 0.8f, 1e-3f);
  EXPECT_NEAR(yellow->hunger, 0.6f, 1e-3f);
  // Harmony scales the growth: red gained 0.8 in the first second and gains 0.8 * 0.5 = 0.4 in
  // this one, 1.2 in total.
  event->strength = 0.5f;
  Frames(60);
  EXPECT_NEAR(red->hunger, 1.2f, 1e-3f);
}

// Movement at the world limits: Lx = max(bx - 0.25 * scale, 0.5).
TEST_F(CreatureLife, StandingOnTheLimitReversesEveryFrameUntilItLeaves) {
  struct Case {
    const char* name;
    std::optional<Vector2> world;
    // The limit on x. A 10 wide world has bx = 5 and gives 4.9; one 0.6 wide has bx = 0.3, and 0.3
    // - 0.1 = 0.2 is raised to 0.5.
    float lx;
  };
  const Case cases[] = {
      {"no world: half extent 50", std::nullopt, 50 - 0.1f},
      {"10 by 10", Vector2{10, 10}, 5 - 0.1f},
      {"a world too small keeps 0.5", Vector2{0.6f, 0.6f}, 0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StartFresh();
    if (k.world) MakeWorld(k.world->x, k.world->y);
    Creature* c = Make(CreatureType::Green, {k.lx, 0, 0});
    // Without speed the creature cannot leave the limit, so each update finds it there again and
    // flips x. The huge radius and timer rule out turns for home or at random.
    c->moveSpeed = 0;
    c->wanderRadius = 1000;
    c->directionTimer = 1000;
    c->moveDirection = {1, 0, 0};
    float sign = 1;
    for (int i = 0; i < 4; ++i) {
      Frames(1);
      sign = -sign;
      EXPECT_FLOAT_EQ(c->moveDirection.x, sign) << "frame " << i;
      EXPECT_FLOAT_EQ(c->transform().position().x, k.lx);
    }
    // Once it moves it walks back inside and keeps its direction.
    c->moveSpeed = 1;
    c->moveDirection = {-1, 0, 0};
    Frames(2);
    EXPECT_FLOAT_EQ(c->moveDirection.x, -1);
    EXPECT_LT(c->transform().position().x, k.lx);
  }
}

TEST_F(CreatureLife, RunningIntoTheLimitClampsAndTurnsBack) {
  MakeWorld(10, 10);
  // Each frame adds 0.707/60, about 0.0118, per axis. The second step would reach 4.9036, past the
  // limit of 4.9, so three frames are enough to hit it on both axes at once.
  Creature* c = Make(CreatureType::Red, {4.88f, -4.88f, 0});
  c->wanderRadius = 1000;
  c->directionTimer = 1000;
  c->moveDirection = Vector3(1, -1, 0).normalized();
  Frames(3);
  Vector3 p = c->transform().position();
  EXPECT_LE(p.x, 4.9f);
  EXPECT_GE(p.y, -4.9f);
  EXPECT_LT(c->moveDirection.x, 0);
  EXPECT_GT(c->moveDirection.y, 0);
}

TEST_F(CreatureLife, LeavingTheHomeRangeTurnsTowardsHome) {
  Creature* c = Make(CreatureType::Green, {0, 0, 0});
  // Keeps the random turn out of the way, so the reversal can come from the home range alone,
  // which is 2 around the start position.
  c->directionTimer = 1000;
  c->moveDirection = {1, 0, 0};
  Frames(1);
  while (c->transform().position().x <= 2.0f) Frames(1);
  // The frame that crossed the radius already points home.
  EXPECT_FLOAT_EQ(c->moveDirection.x, -1);
  EXPECT_NEAR(c->moveDirection.y, 0, 1e-6f);
}

TEST_F(CreatureLife, StunnedCreatureStaysPutButAgesAndGrowsHungry) {
  Creature* c = Make(CreatureType::Yellow, {0, 0, 0});
  Frames(1);
  c->transform().SetPosition({5, 0, 0});  // outside its home range of 2
  c->moveDirection = {0, 1, 0};
  c->directionTimer = 1000;
  // The stun lasts about 60 frames. The first 30 lie inside it, and the later 40 bring the total
  // to 70, past its end.
  c->stunEndTime = Time::time() + 1.0f;
  const float hunger = c->hunger, health = c->health;
  Frames(30);
  EXPECT_EQ(c->transform().position(), Vector3(5, 0, 0));
  EXPECT_EQ(c->moveDirection, Vector3(0, 1, 0)) << "no home-range turn while stunned";
  EXPECT_GT(c->hunger, hunger);
  EXPECT_LT(c->health, health);
  Frames(40);
  EXPECT_NE(c->transform().position(), Vector3(5, 0, 0));
}

TEST_F(CreatureLife, WanderTimerPicksANewDirection) {
  Creature* c = Make(CreatureType::Green);
  Frames(1);
  // Half a frame is left, so the next update uses it up and draws both a new direction and a new
  // timer.
  c->directionTimer = 1.0f / 60 / 2;
  c->moveDirection = {0, 0, 0};
  Frames(1);
  EXPECT_GE(c->directionTimer, 2.0f);
  EXPECT_LE(c->directionTimer, 4.0f);
  EXPECT_NEAR(c->MoveDirection().magnitude(), 1, 1e-5f);
}

// DNA boosts read at birth.
class FixedLevels : public Component, public AttributeLevelSource {
 public:
  AttributeBoostLevels levels;
  void Awake() override { Service<AttributeLevelSource>::Provide(this, this); }
  // Other types get default levels, which boost nothing, so the green creature serves as the
  // control.
  AttributeBoostLevels GetAttributeBoost(CreatureType t) const override {
    return t == CreatureType::Red ? levels : AttributeBoostLevels{};
  }
};

TEST_F(CreatureLife, DnaLevelsRaiseSpeedAndHealthAtBirthOnly) {
  auto* dna = GameObject::Create("DNA")->AddComponent<FixedLevels>();
  dna->levels.speedBoost = 2;
  dna->levels.healthBoost = 3;
  Creature* red = Make(CreatureType::Red);
  Creature* green = Make(CreatureType::Green);
  // Two levels turn 1 into 1.4 and three turn 100 into 160, which fits a fifth of the base value
  // per level. GetBaseSpeed stays at the unboosted 1.
  EXPECT_FLOAT_EQ(red->moveSpeed, 1.4f);
  EXPECT_FLOAT_EQ(red->health, 160);
  EXPECT_FLOAT_EQ(red->GetBaseSpeed(), 1);
  EXPECT_FLOAT_EQ(green->moveSpeed, 1);
  dna->levels.speedBoost = 5;
  EXPECT_FLOAT_EQ(red->moveSpeed, 1.4f);
  Destroy(dna->gameObject());
  Frames(1);
  // The health level was still 3 when its provider was destroyed, so 100 shows that the lookup no
  // longer reaches it.
  EXPECT_FLOAT_EQ(Make(CreatureType::Red)->health, 100) << "a destroyed manager is absent";
}

// Group behaviour: a real steering view with fixed answers stands in for the
// group layer, which plugs in through the same interfaces.
class FixedSteering : public Component, public GroupSteering {
 public:
  Vector3 influence;
  GroupState state = GroupState::Wandering;
  int size = 5;
  Vector3 TotalGroupInfluence() const override { return influence; }
  GroupState CurrentGroupState() const override { return state; }
  void SetGroupState(GroupState s) override { state = s; }
  int GroupSize() const override { return size; }
};

class Installer : public Component, public GroupBehaviorInstaller {
 public:
  int installs = 0;
  void Awake() override { Service<GroupBehaviorInstaller>::Provide(this, this); }
  // One component on the creature's own object fills both slots, and the remaining slot keeps its
  // default because FixedSteering sends no signals. The count tells a test how many creatures
  // asked for a group.
  Installed Install(Creature& c) override {
    ++installs;
    auto* s = c.gameObject()->AddComponent<FixedSteering>();
    return {s, s};
  }
};

class Skills : public Component, public SkillTreeSource {
 public:
  bool packHunting = false;
  void Awake() override { Service<SkillTreeSource>::Provide(this, this); }
  bool IsSkillUnlocked(CreatureType t, std::string_view id) const override {
    return t == CreatureType::Red && id == "pack_hunting" && packHunting;
  }
};

class GroupedCreature : public SimTest {
 protected:
  // The installer has to exist before a test makes its first creature, since creatures ask for it
  // at birth.
  void SetUp() override {
    SimTest::SetUp();
    installer = GameObject::Create("Group")->AddComponent<Installer>();
  }
  Installer* installer = nullptr;
};

TEST_F(GroupedCreature, OnlyCreaturesBornAfterTheUnlockJoinGroups) {
  auto* skills = GameObject::Create("Skills")->AddComponent<Skills>();
  Creature* before = Make(CreatureType::Red);
  skills->packHunting = true;
  Creature* after = Make(CreatureType::Red);
  Creature* green = Make(CreatureType::Green);
  EXPECT_EQ(before->groupSteering(), nullptr);
  EXPECT_NE(after->groupSteering(), nullptr);
  EXPECT_EQ(green->groupSteering(), nullptr);
  // One install for three births: the early red and the green were turned away before the
  // installer was asked, not after.
  EXPECT_EQ(installer->installs, 1);
}

TEST_F(GroupedCreature, FleeingGroupPullsHarderAndFaster) {
  auto* skills = GameObject::Create("Skills")->AddComponent<Skills>();
  skills->packHunting = true;
  Creature* c = Make(CreatureType::Red);
  auto* steering = c->gameObject()->GetComponent<FixedSteering>();
  ASSERT_NE(steering, nullptr);
  steering->influence = {0, 1, 0};
  steering->state = GroupState::Fleeing;
  c->moveDirection = {1, 0, 0};
  c->directionTimer = 1000;
  Frames(1);
  Vector3 from = c->transform().position();
  Frames(1);
  Vector3 step = c->transform().position() - from;
  // A fleeing group weighs 0.8, which leaves 0.2 for the creature's own direction, and the speed
  // of 1 rises to 1.5. The mix is normalized before scaling, so the step is 0.025 long, about
  // (0.0061, 0.0243).
  Vector3 expected = Vector3(0.2f, 0.8f, 0).normalized() * (1.5f / 60);
  EXPECT_NEAR(step.x, expected.x, 1e-5f);
  EXPECT_NEAR(step.y, expected.y, 1e-5f);
  EXPECT_EQ(c->moveDirection, Vector3(1, 0, 0)) << "steering leaves the wander direction alone";

  // Small groups and weak pulls: a red without target weighs 0.3, times 0.7
  // below three members.
  steering->state = GroupState::Wandering;
  steering->size = 2;
  EXPECT_FLOAT_EQ(c->GroupInfluenceWeight(), 0.3f * 0.7f);
  steering->influence = {0, 0.05f, 0};
  Vector3 d{1, 0, 0};
  float s = 1;
  // The direction is changed in place, so d can be compared afterwards. The pull of 0.05 is under
  // the threshold, and d keeps its exact value.
  c->GroupSteeredStep(d, s);
  EXPECT_EQ(d, Vector3(1, 0, 0)) << "an influence of 0.1 or less is ignored";
}

}  // namespace
}  // namespace vd
