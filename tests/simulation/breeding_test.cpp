// Breeding: the per-frame chance, the partner, the eggs laid.
#include <gtest/gtest.h>

#include <cmath>

#include "food_fixture.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/egg.h"
#include "simulation/object_pool.h"

namespace vd {
namespace {

using test::FoodTest;
using test::RefreshSnapshots;
using test::Spawn;

class Breeding : public FoodTest {
 protected:
  // A chance above 1: every frame past the cooldown tries to reproduce.
  void AlwaysTry() {
    // The chances in the table below fit 0.002 * (1 + level / 4), which gives 2.002 at level 4000.
    GameObject::Create("DNA")->AddComponent<test::DnaLevels>()->levels.reproductionBoost = 4000;
  }
  // A draw advances the generator's state, so equal states before and after a call mean that it
  // drew nothing.
  static bool SameState(const Random::State& a, const Random::State& b) {
    return std::equal(std::begin(a.s), std::end(a.s), std::begin(b.s));
  }
};

// The factors multiply: level 4 doubles the base 0.002, and a BabyBoom of strength 2 and an active
// shop double it again, giving 0.016. No DNA manager equals level 0; another event type leaves the
// chance alone even at strength 2, and so does an inactive shop.
TEST_F(Breeding, ChanceComposesDnaEventAndShop) {
  struct Case {
    int reproductionLevel;  // -1: no DNA manager
    bool babyBoom, otherEvent, shop, shopActive;
    float chance;
  } cases[] = {
      {-1, false, false, false, false, 0.002f}, {0, false, false, false, false, 0.002f},
      {4, false, false, false, false, 0.004f},  {4, true, false, false, false, 0.008f},
      {4, true, false, true, true, 0.016f},     {-1, false, false, true, true, 0.004f},
      {-1, false, false, true, false, 0.002f},  {-1, true, false, false, false, 0.004f},
      {-1, false, true, false, false, 0.002f},  {2, false, false, true, true, 0.006f},
  };
  for (const Case& c : cases) {
    // Without a fresh start, the DNA, event and shop objects of earlier rows would still act on
    // this one.
    StartFresh();
    if (c.reproductionLevel >= 0)
      GameObject::Create("DNA")->AddComponent<test::DnaLevels>()->levels.reproductionBoost =
          c.reproductionLevel;
    if (c.babyBoom || c.otherEvent) {
      auto* e = GameObject::Create("Event")->AddComponent<test::ActiveEvent>();
      e->type = c.babyBoom ? EcoEventType::BabyBoom : EcoEventType::Harmony;
      e->strength = 2;
    }
    if (c.shop) GameObject::Create("Shop")->AddComponent<test::ShopBoost>()->active = c.shopActive;
    Creature* g = Spawn(CreatureType::Green);
    EXPECT_FLOAT_EQ(g->BreedingChance(), c.chance) << c.reproductionLevel << c.babyBoom << c.shop;
  }
}

TEST_F(Breeding, TheDrawHappensOnlyOncePastTheCooldownWhateverTheCreaturesState) {
  Frames(10);
  Creature* g = Spawn(CreatureType::Green);
  g->health = 10;  // could never breed
  g->lastBreedTime = Time::timeAsDouble() - 59.9;
  Random::State before = Random::GetState();
  g->CheckBreeding();
  EXPECT_TRUE(SameState(before, Random::GetState())) << "inside the cooldown: no draw";
  // The cooldown's end is inclusive: 59.9 seconds is still inside, 60 is past. The state saved
  // above can be compared again because the first call left it unchanged.
  g->lastBreedTime = Time::timeAsDouble() - 60;
  g->CheckBreeding();
  EXPECT_FALSE(SameState(before, Random::GetState())) << "past it: drawn before the health test";
}

// Every limit is strict: health above 40, hunger below 50 and a distance below 100, for creature
// and partner alike where it applies. Most rows sit on a limit or just inside it, so a changed
// comparison flips a result.
TEST_F(Breeding, OnlyHealthyFedCreaturesBreedAndOnlyWithSuchAPartner) {
  struct Case {
    float health, hunger, partnerHealth, partnerHunger, partnerDistance;
    CreatureType partnerType;
    bool lays;
  } cases[] = {
      {40, 10, 100, 0, 5, CreatureType::Green, false},
      {40.1f, 10, 100, 0, 5, CreatureType::Green, true},
      {100, 50, 100, 0, 5, CreatureType::Green, false},
      {100, 49.9f, 100, 0, 5, CreatureType::Green, true},
      {100, 0, 40, 0, 5, CreatureType::Green, false},
      {100, 0, 40.1f, 49.9f, 5, CreatureType::Green, true},
      {100, 0, 100, 50, 5, CreatureType::Green, false},
      {100, 0, 100, 0, 99.9f, CreatureType::Green, true},
      {100, 0, 100, 0, 100, CreatureType::Green, false},
      {100, 0, 100, 0, 5, CreatureType::Yellow, false},
  };
  for (const Case& c : cases) {
    StartFresh();
    AlwaysTry();
    Creature* g = Spawn(CreatureType::Green);
    Creature* partner = Spawn(c.partnerType, {0, c.partnerDistance, 0});
    // The partner search goes through the snapshots, so both creatures must exist before the
    // refresh. Health and hunger are set afterwards and still decide the result.
    RefreshSnapshots();
    g->health = c.health;
    g->hunger = c.hunger;
    partner->health = c.partnerHealth;
    partner->hunger = c.partnerHunger;
    // An attempt by a fit pair lays about half the time, so 40 attempts leave it without eggs with
    // a chance of about 2^-40. Laying restarts the cooldown, which is why lastBreedTime is pushed
    // back before each attempt.
    for (int i = 0; i < 40; ++i) {
      g->lastBreedTime = -1000;
      g->CheckBreeding();
    }
    EXPECT_EQ(FoodChainStats::Counts().eggsLaid > 0, c.lays)
        << c.health << " " << c.hunger << " " << c.partnerHealth << " " << c.partnerHunger << " "
        << c.partnerDistance;
    // The indexed search must agree with the plain scan in every row, also where there is no
    // partner.
    EXPECT_EQ(g->FindPartner(), g->FindPartnerByScan());
  }
}

TEST_F(Breeding, ThePartnerIsTheFirstFitOneListedNotTheNearest) {
  Creature* g = Spawn(CreatureType::Green);
  Spawn(CreatureType::Green, {0, 2, 0})->hunger = 60;  // hungry
  Spawn(CreatureType::Yellow, {0, 3, 0})->hunger = 0;  // other species
  Creature* first = Spawn(CreatureType::Green, {60, 0, 0});
  Spawn(CreatureType::Green, {1, 0, 0});
  // Creatures still at hunger 100 become fed; the one set to 60 stays hungry and so unfit.
  for (Creature* c : FindObjectsOfType<Creature>())
    if (c->hunger == 100) c->hunger = 0;
  RefreshSnapshots();
  const auto& snapshot = ObjectCache::GetOrCreate()->GetCreatures();
  // A negative index means no partner, so this must hold before the cast to size_t below.
  ASSERT_GE(g->FindPartner(), 0);
  // The chosen partner is 60 away while a fit one stands at distance 1; being listed earlier wins.
  EXPECT_EQ(snapshot[static_cast<size_t>(g->FindPartner())].Get(), first);
  EXPECT_EQ(g->FindPartner(), g->FindPartnerByScan());
  EXPECT_EQ(first->FindPartner(), 0) << "itself skipped, the first listed is g";
}

TEST_F(Breeding, HalfTheAttemptsLayAnEggAndThirtyPercentOfThoseAPartnerEggToo) {
  auto* missions = GameObject::Create("Missions")->AddComponent<test::Missions>();
  Frames(1);
  Creature* g = Spawn(CreatureType::Yellow);
  Creature* partner = Spawn(CreatureType::Yellow, {10, 0, 0});
  g->hunger = partner->hunger = 0;
  RefreshSnapshots();
  int own = 0, both = 0, partnerOnly = 0;
  const int attempts = 2000;
  for (int i = 0; i < attempts; ++i) {
    // No frame runs inside the loop, so the clock stands still and a lastBreedTime equal to now
    // shows who laid in this round. Without the reset, an egg from an earlier round would be
    // counted again.
    g->lastBreedTime = partner->lastBreedTime = -1000;
    g->TryReproduce();
    const bool laid = g->lastBreedTime == Time::timeAsDouble();
    const bool partnerLaid = partner->lastBreedTime == Time::timeAsDouble();
    own += laid;
    both += laid && partnerLaid;
    partnerOnly += !laid && partnerLaid;
  }
  // Binomial bounds of about four standard deviations.
  EXPECT_NEAR(own, attempts * 0.5, 90);
  // Half the attempts lay and 30 percent of those bring a second egg: 0.5 * 0.3 = 0.15, or 300 of
  // 2000. The standard deviation is about 16, so 65 is about four of them; for the creature's own
  // eggs it is about 22, hence 90.
  EXPECT_NEAR(both, attempts * 0.15, 65);
  EXPECT_EQ(partnerOnly, 0) << "the partner lays only after the creature did";
  // Missions and statistics both count the partner's egg as well as the creature's own.
  EXPECT_EQ(missions->bred, own + both);
  EXPECT_EQ(FoodChainStats::Counts().eggsLaid, own + both);
}

TEST_F(Breeding, AnEggIsLaidBesideTheCreature) {
  auto* missions = GameObject::Create("Missions")->AddComponent<test::Missions>();
  Frames(5);
  Creature* g = Spawn(CreatureType::Green, {3, 4, 0});
  LogCapture log;
  // Calling LayEgg directly bypasses the cooldown, the draw and the partner search. Fifty eggs
  // test the placement range better than one, which could land inside it by luck.
  for (int i = 0; i < 50; ++i) g->LayEgg();
  EXPECT_FLOAT_EQ(g->lastBreedTime, Time::time());
  EXPECT_TRUE(log.Contains("Green 生物产下了一个蛋！"));
  EXPECT_EQ(missions->bred, 50);
  std::vector<GameObject*> eggs = GameObject::FindGameObjectsWithTag("Egg");
  ASSERT_EQ(eggs.size(), 50u);
  for (GameObject* e : eggs) {
    EXPECT_EQ(e->name(), "GreenEgg");
    Egg* egg = e->GetComponent<Egg>();
    ASSERT_NE(egg, nullptr);
    EXPECT_EQ(egg->eggType, CreatureType::Green);
    EXPECT_FLOAT_EQ(egg->hatchTimer, 0);
    EXPECT_EQ(e->transform().localScale(), Vector3(0.3f, 0.4f, 1));
    Vector3 p = e->transform().position();
    EXPECT_LE(std::fabs(p.x - 3), 0.5f);
    EXPECT_LE(std::fabs(p.y - 4), 0.5f);
    EXPECT_EQ(p.z, 0);
  }
}

TEST_F(Breeding, LayingReusesTheOldestIdleEggWithAFreshIncubation) {
  ObjectPool* pool = ObjectPool::GetOrCreate();
  std::vector<GameObject*> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(pool->GetEgg(CreatureType::Red, {}));
  Frames(1);
  for (GameObject* e : idle) {
    Egg* egg = e->GetComponent<Egg>();
    // 99 lies outside the 8 to 12 checked below and 5 is not a fresh timer, so a value left over
    // from the egg's previous use would show.
    egg->hatchTime = 99;
    egg->hatchTimer = 5;
    pool->ReturnEgg(e);
  }
  Creature* r = Spawn(CreatureType::Red, {2, 2, 0});
  r->LayEgg();
  EXPECT_TRUE(idle[0]->activeSelf()) << "the first returned is the first reused";
  EXPECT_FALSE(idle[1]->activeSelf());
  Egg* egg = idle[0]->GetComponent<Egg>();
  EXPECT_FLOAT_EQ(egg->hatchTimer, 0);
  EXPECT_GE(egg->hatchTime, 8);
  EXPECT_LE(egg->hatchTime, 12);
  // Three eggs went back and one was taken again, which leaves two.
  EXPECT_EQ(pool->IdleCount("Egg_Red"), 2);
}

}  // namespace
}  // namespace vd
