// The group rules one at a time: how the coordinator weighs its behaviours,
// how the state manager reads its group, how far signals reach, the memory
// lists, the flocking rules and the species tactics at their edges.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "group_fixture.h"

namespace vd {
namespace {

using test::GroupTest;

// A behaviour with a fixed answer, counting its updates.
class Fixed final : public BaseGroupBehavior {
 public:
  // The weight is written straight to the base's field, not through SetWeight, which caps it at 1;
  // one case below needs a weight of 2.
  Fixed(Vector3 v, float w, int* updates) : v_(v), updates_(updates) { weight = w; }
  Vector3 CalculateGroupInfluence(const Creature&, NearbyView) override { return v_; }
  void UpdateBehavior(float) override { ++*updates_; }

 private:
  Vector3 v_;
  // Not owned: it points at a counter in the test, which must still exist whenever the behaviour
  // is updated.
  int* updates_;
};

class GroupRules : public GroupTest {
 protected:
  // A coordinator of its own on a frozen creature that has no species
  // behaviour.
  GroupBehaviorCoordinator* Bare(Vector3 at = {}) {
    // The coordinator is added by hand straight after the spawn, with no frame run in between, so
    // the tests know exactly which behaviours it holds.
    Creature* c = Frozen(CreatureType::Red, at);
    return c->gameObject()->AddComponent<GroupBehaviorCoordinator>();
  }
  // `other` seen from `self` as standing at `at`.
  static GroupNeighbor Near(const Creature* self, Creature* other, Vector3 at, Vector3 dir = {}) {
    // The distance is taken from where `self` really stands to the claimed place, not to where
    // `other` is. A test can thus show a neighbour anywhere without moving it.
    GroupNeighbor n;
    n.creature = other;
    n.position = at;
    n.moveDirection = dir;
    n.distance = Vector3::Distance(self->transform().position(), at);
    n.type = other->creatureType;
    return n;
  }
};

// The total is the sum of influence times adjusted weight, divided by the sum of the adjusted
// weights. Fleeing turns separation 1 into 0.5 and cohesion 1 into 2, so the parts are 0.5 / 2.5 =
// 0.2 and 2 / 2.5 = 0.8. An adjusted weight may exceed 1. Disabled behaviours add nothing to
// either sum, and with all of them disabled the result is zero.
TEST_F(GroupRules, TheTotalWeighsEnabledBehavioursByTheirWeightAdjustedForTheState) {
  struct Part {
    // The name is more than a label: the adjustment for the state is chosen by it, so "a" or
    // "other" keeps its plain weight.
    const char* name;
    Vector3 v;
    float weight;
    bool enabled = true;
  };
  struct Case {
    const char* what;
    GroupState state;
    std::vector<Part> parts;
    Vector3 total;
  };
  const Case cases[] = {
      {"all disabled", GroupState::Wandering,
       {{"separation", {1, 0, 0}, 1, false}, {"cohesion", {0, 1, 0}, 1, false}}, {}},
      {"a zero influence damps the others", GroupState::Wandering,
       {{"a", {1, 0, 0}, 1}, {"b", {}, 1}}, {0.5f, 0, 0}},
      {"fleeing halves separation and doubles cohesion", GroupState::Fleeing,
       {{"separation", {1, 0, 0}, 1}, {"cohesion", {0, 1, 0}, 1}}, {0.2f, 0.8f, 0}},
      {"fleeing doubles vigilance", GroupState::Fleeing,
       {{"vigilance", {1, 0, 0}, 1}, {"other", {0, 1, 0}, 2}}, {0.5f, 0.5f, 0}},
      {"foraging", GroupState::Foraging,
       {{"separation", {1, 0, 0}, 1}, {"cohesion", {0, 1, 0}, 1}}, {1.5f / 2.1f, 0.6f / 2.1f, 0}},
      {"hunting", GroupState::Hunting,
       {{"hunting", {1, 0, 0}, 1}, {"cohesion", {0, 1, 0}, 1}}, {2 / 2.7f, 0.7f / 2.7f, 0}},
      {"flocking", GroupState::Flocking,
       {{"alignment", {1, 0, 0}, 1}, {"cohesion", {0, 1, 0}, 1}, {"separation", {0, 0, 1}, 1}},
       {1.5f / 4, 1.5f / 4, 1 / 4.0f}},
      {"a long total is cut to length 1", GroupState::Wandering, {{"stampede", {3, 0, 0}, 1}},
       {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new coordinator for each case, so behaviours of the previous case cannot add to the total.
    GroupBehaviorCoordinator* g = Bare();
    int updates = 0, enabled = 0;
    for (const Part& p : c.parts) {
      auto b = std::make_unique<Fixed>(p.v, p.weight, &updates);
      b->SetEnabled(p.enabled);
      enabled += p.enabled;
      g->AddBehavior(p.name, std::move(b));
    }
    // The state is set by hand and the total asked for directly, so no frame runs and nothing else
    // can change the state in between.
    g->SetGroupState(c.state);
    g->CalculateTotalInfluence(1 / 60.0f);
    const Vector3 t = g->GetTotalGroupInfluence();
    EXPECT_NEAR(t.x, c.total.x, 1e-5f);
    EXPECT_NEAR(t.y, c.total.y, 1e-5f);
    EXPECT_NEAR(t.z, c.total.z, 1e-5f);
    EXPECT_EQ(updates, enabled) << "only the enabled behaviours are updated";
  }
}

TEST_F(GroupRules, BehavioursKeepTheirOrderAndANameIsReplacedInPlace) {
  GroupBehaviorCoordinator* g = Bare();
  int updates = 0;
  g->AddBehavior("a", std::make_unique<Fixed>(Vector3{1, 0, 0}, 1, &updates));
  g->AddBehavior("b", std::make_unique<Fixed>(Vector3{0, 1, 0}, 1, &updates));
  // The second "a" takes over the first one's entry along with its own weight of 0.5.
  g->AddBehavior("a", std::make_unique<Fixed>(Vector3{0, 0, 1}, 0.5f, &updates));
  EXPECT_FLOAT_EQ(*g->BehaviorWeight("a"), 0.5f);
  EXPECT_FALSE(g->BehaviorWeight("c").has_value());
  // True means that the name was found, not that the value was taken as given: 1.7 is stored as 1.
  // An unknown name returns false.
  EXPECT_TRUE(g->SetBehaviorWeight("b", 1.7f));
  EXPECT_FLOAT_EQ(*g->BehaviorWeight("b"), 1) << "weights set from outside stay within 0..1";
  EXPECT_FALSE(g->SetBehaviorWeight("c", 0.5f));
  g->RemoveBehavior("a");
  // One removal is enough, which shows that the replacement did not leave a second "a" behind.
  EXPECT_EQ(g->GetBehavior("a"), nullptr);
  EXPECT_NE(g->GetBehavior("b"), nullptr);
}

// The expected cohesion fits 1 - spread / 20, held at 0 or above: a spread of 5 gives 0.75, 7
// gives 0.65, and 30 would give -0.5 and becomes 0. Attacks come before hunger, and both before
// flocking: the groups of ten are large and tight enough to flock, yet they flee or forage.
TEST_F(GroupRules, TheStateComesFromTheMembersAttacksHungerAndCohesion) {
  struct Case {
    const char* what;
    int members, attacked, hungry;
    float spread;  // distance of each member from the centre
    bool oneDead;
    GroupState state;
    float cohesion;
  };
  const Case cases[] = {
      {"4 of 10 attacked", 10, 4, 0, 1, false, GroupState::Fleeing, 0.95f},
      {"3 of 10 attacked, 6 hungry", 10, 3, 6, 1, false, GroupState::Foraging, 0.95f},
      {"6 members 5 from their centre", 6, 0, 0, 5, false, GroupState::Flocking, 0.75f},
      {"5 members are no flock", 5, 0, 0, 5, false, GroupState::Wandering, 0.75f},
      {"a spread group", 8, 0, 0, 7, false, GroupState::Wandering, 0.65f},
      {"far apart", 8, 0, 0, 30, false, GroupState::Wandering, 0},
      // A seventh member in the middle dies before the update: 6 left, a flock.
      {"the dead do not count", 6, 0, 0, 5, true, GroupState::Flocking, 0.75f},
  };
  // Creatures of earlier cases stay in the world, so the outcome must rest on the members added by
  // hand and not on whoever stands nearby.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Creature* red = Frozen(CreatureType::Red, {0, 40, 0});
    std::vector<Creature*> members;
    for (int i = 0; i < c.members; ++i) {
      // Even spacing on a circle puts the average position at the origin, which is the centre
      // checked below, and every member at the same distance from it.
      const float a = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(c.members);
      Creature* m = Frozen(CreatureType::Green, {c.spread * std::cos(a), c.spread * std::sin(a), 0});
      // The attacked are taken from the front of the list and the hungry from the back. With 3 and
      // 6 of 10 these are members 0 to 2 and 4 to 9, so nobody is both.
      if (i < c.attacked) m->SetCurrentAttacker(red);
      if (i >= c.members - c.hungry) m->hunger = 60;
      members.push_back(m);
    }
    Creature* dying = c.oneDead ? Frozen(CreatureType::Green, {}) : nullptr;
    auto* state = members[0]->gameObject()->AddComponent<GroupStateManager>();
    for (Creature* m : members) state->AddMember(m);
    state->AddMember(members[0]);
    // In most cases this is null, and the size expected below shows that a null member is not
    // counted.
    state->AddMember(dying);
    EXPECT_EQ(state->GetGroupSize(), c.members + (dying ? 1 : 0)) << "a member is listed once";
    // The death comes after the size check and before the update: the dead member is still listed
    // until UpdateGroup drops it and the size falls from 7 to 6.
    if (dying) dying->Die();
    state->UpdateGroup();
    EXPECT_EQ(state->currentState(), c.state);
    EXPECT_NEAR(state->groupCohesion, c.cohesion, 1e-4f);
    EXPECT_NEAR(state->groupCenter.magnitude(), 0, 1e-4f);
    EXPECT_EQ(state->GetGroupSize(), c.members);
  }
}

TEST_F(GroupRules, ASignalReachesTheSpeciesWithinItsRadiusOfTheSender) {
  UnlockAll();
  // The signal below has a radius of 15. One yellow stands inside it at 14, one outside at 15.5,
  // and the red at 14 is near enough but of another species.
  Creature* sender = Frozen(CreatureType::Yellow, {0, 0, 0});
  Creature* near = Frozen(CreatureType::Yellow, {14, 0, 0});
  Creature* far = Frozen(CreatureType::Yellow, {0, -15.5f, 0});
  Creature* red = Frozen(CreatureType::Red, {0, 14, 0});
  Frames(2);  // the species behaviours start, the yellows get their memories
  test::RefreshSnapshots();
  // The source lies beyond the radius for sender and receiver alike, so a reach measured from the
  // source instead of the sender would deliver nothing.
  const Vector3 source{0, 30, 0};  // 30 from the sender, 33 from `near`
  CoordinatorOf(sender)->SendGroupSignal(GroupSignalType::Food, source, 15);
  ASSERT_EQ(BehaviorOf<GroupMemorySystem>(near)->GetFoodMemory().size(), 1u);
  EXPECT_EQ(BehaviorOf<GroupMemorySystem>(near)->GetFoodMemory()[0], source);
  EXPECT_TRUE(BehaviorOf<GroupMemorySystem>(far)->GetFoodMemory().empty());
  EXPECT_TRUE(BehaviorOf<GroupMemorySystem>(sender)->GetFoodMemory().empty());
  EXPECT_EQ(StateOf(red)->currentState(), GroupState::Wandering);

  // A red creature that receives a hunt signal hunts at once, inside the
  // sender's call, until its next state update.
  Creature* hunter = Frozen(CreatureType::Red, {0, 20, 0});
  Creature* deaf = Frozen(CreatureType::Red, {0, 29.5f, 0});
  // Two frames are needed: the first gives the new creatures their coordinators, and
  // RefreshAllNext can reset only those that exist. The second frame then lists the neighbours.
  Frames(1);
  RefreshAllNext();
  Frames(1);
  // A last update far in the future keeps the periodic state update from coming due, as it would
  // overwrite the Hunting state before it is checked.
  for (Creature* r : {red, hunter, deaf}) StateOf(r)->lastStateUpdate = 1e9;
  CoordinatorOf(red)->SendGroupSignal(GroupSignalType::Hunt, {}, 15);
  EXPECT_EQ(StateOf(hunter)->currentState(), GroupState::Hunting);
  Frames(1);
  EXPECT_EQ(StateOf(hunter)->currentState(), GroupState::Hunting);
  EXPECT_EQ(StateOf(deaf)->currentState(), GroupState::Wandering) << "15.5 from the caller";
  EXPECT_EQ(StateOf(red)->currentState(), GroupState::Wandering) << "not the sender";
  Frames(1);
  EXPECT_EQ(GroupEvents().signals, 2) << "one food, one hunt, each delivered once";
  // The direct call ignores the postponed timer. With no attack, hunger or flock to report, the
  // state falls back to Wandering.
  StateOf(hunter)->UpdateGroup();
  EXPECT_EQ(StateOf(hunter)->currentState(), GroupState::Wandering);
}

TEST_F(GroupRules, MemoriesMergeNearbyPlacesKeepTenAndForgetAfterFiveMinutes) {
  auto* m = Frozen(CreatureType::Yellow, {})->gameObject()->AddComponent<GroupMemorySystem>();
  EXPECT_FALSE(m->GetNearestFood({}).has_value());
  m->AddFoodMemory({0, 0, 0});
  // Time has to move on, or the refreshed timestamp could not be told from the first one.
  Frames(30);
  m->AddFoodMemory({1.9f, 0, 0});
  ASSERT_EQ(m->GetFoodMemory().size(), 1u);
  EXPECT_EQ(m->GetFoodMemory()[0], Vector3(0, 0, 0)) << "a confirmed place keeps its spot";
  EXPECT_DOUBLE_EQ(m->foodMemory()[0].timestamp, Time::timeAsDouble());
  // Only 0.1 from the place that confirmed the entry, but 2 from the entry itself. Had merging
  // moved the stored spot, this would merge as well.
  m->AddFoodMemory({2, 0, 0});
  EXPECT_EQ(m->GetFoodMemory().size(), 2u) << "2 away is another place";
  m->AddDangerMemory({10, 0, 0});
  m->AddDangerMemory({12.9f, 0, 0});
  EXPECT_EQ(m->GetDangerMemory().size(), 1u) << "danger merges within 3";
  EXPECT_EQ(*m->GetNearestFood({1.5f, 0, 0}), Vector3(2, 0, 0));
  // Both entries are exactly 1 away from x = 1, so the order of the list decides.
  EXPECT_EQ(*m->GetNearestFood({1, 0, 0}), Vector3(0, 0, 0)) << "ties to the earlier entry";

  m->ClearAllMemories();
  // Places 5 apart are too far from each other to merge, so these are eleven separate entries,
  // from x = 0 to x = 50.
  for (int i = 0; i < 11; ++i) m->AddFoodMemory({static_cast<float>(5 * i), 0, 0});
  const std::vector<Vector3> kept = m->GetFoodMemory();
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), Vector3(5, 0, 0)) << "the eleventh pushes out the first";
  m->maxFoodMemory = 3;
  // A single addition trims the list from ten entries to three, not just by the one that was
  // added.
  m->AddFoodMemory({100, 0, 0});
  EXPECT_EQ(m->GetFoodMemory().size(), 3u) << "a lowered limit holds at once";

  const double confirmed = Time::timeAsDouble();
  // No frame has run since the food entries above were stored, so food and danger share one age
  // and are both gone at the end.
  m->AddDangerMemory({10, 0, 0});
  // A swarm member's coordinator lets its memory forget at every turn.
  while (Time::timeAsDouble() - confirmed <= 300) {
    // The memory ticks about once a second and must keep the danger up to and including an age of
    // 300 seconds; it is forgotten only beyond that.
    m->Tick();
    EXPECT_EQ(m->GetDangerMemory().size(), 1u);
    Frames(60);
  }
  m->Tick();
  EXPECT_TRUE(m->GetDangerMemory().empty());
  EXPECT_TRUE(m->GetFoodMemory().empty());
}

TEST_F(GroupRules, FlockingRulesReadTheNeighboursWithinTheirRadius) {
  Creature* self = Frozen(CreatureType::Green, {});
  // The real position differs from those in the views below, so a rule that read the creature
  // instead of the view would give other results.
  Creature* other = Frozen(CreatureType::Green, {5, 5, 0});
  SeparationBehavior separation(1.5f, 0.8f);
  CohesionBehavior cohesion(10);
  AlignmentBehavior alignment(6);
  std::vector<GroupNeighbor> view = {Near(self, other, {1, 0, 0}, {0, 1, 0})};
  Vector3 away = separation.CalculateGroupInfluence(*self, view);
  EXPECT_NEAR(away.x, -1, 1e-6f);
  EXPECT_NEAR(away.magnitude(), 1, 1e-6f);
  view = {Near(self, other, {1.5f, 0, 0})};
  EXPECT_EQ(separation.CalculateGroupInfluence(*self, view), Vector3{}) << "1.5 is outside 1.5";
  // Cohesion reaches 10, so it averages y = 4 and y = 8 to 6 and points up. Counting the one at
  // -12 too would bring the average to 0 and leave no direction. Alignment reaches 6 and takes the
  // heading of the first alone.
  view = {Near(self, other, {0, 4, 0}, {1, 0, 0}), Near(self, other, {0, 8, 0}, {0, 1, 0}),
          Near(self, other, {0, -12, 0}, {-1, 0, 0})};
  EXPECT_EQ(cohesion.CalculateGroupInfluence(*self, view), Vector3(0, 1, 0));
  const Vector3 heading = alignment.CalculateGroupInfluence(*self, view);
  EXPECT_NEAR(heading.x, 1, 1e-6f) << "only the one within 6 counts";
  EXPECT_EQ(cohesion.CalculateGroupInfluence(*self, {}), Vector3{});
  // A radius of 0 is raised to 0.1, and the weight of 3 below is cut to 1.
  separation.SetSeparationRadius(0);
  EXPECT_FLOAT_EQ(separation.separationRadius(), 0.1f);
  separation.SetWeight(3);
  EXPECT_FLOAT_EQ(separation.GetWeight(), 1);
}

TEST_F(GroupRules, APackTakesTheNearestPreyBelowItsAttackRange) {
  struct Case {
    const char* what;
    std::vector<Vector3> greens;
    int prey;  // index into greens, -1 for none
  };
  // Distances are those from the red at the origin. From the mate at (0, -1, 0) the greens are
  // 9.06, 5 and 10.05 away, so the same prey is the nearest for both.
  const Case cases[] = {
      {"4 and 9: the one at 4", {{-9, 0, 0}, {0, 4, 0}}, 1},
      {"one at exactly 10: none", {{10, 0, 0}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new world, since greens left over from the last one would be prey too. That
    // also drops the skills, which is why they are unlocked again.
    StartFresh();
    BuildGroupWorld();
    Unlock({"pack_hunting", "coordinated_attack"});
    Creature* red = Frozen(CreatureType::Red, {});
    Creature* mate = Frozen(CreatureType::Red, {0, -1, 0});
    std::vector<Creature*> greens;
    for (Vector3 at : c.greens) greens.push_back(Frozen(CreatureType::Green, at));
    Frames(1);
    RefreshAllNext();
    Frames(1);
    // An index of -1 stands for no prey and must not reach the cast, which would turn it into a
    // huge index.
    Creature* expected = c.prey >= 0 ? greens[static_cast<size_t>(c.prey)] : nullptr;
    EXPECT_EQ(BehaviorOf<RedGroupBehavior>(mate)->GetCurrentPrey(), expected);
    EXPECT_EQ(StateOf(mate)->currentState(), expected ? GroupState::Hunting : GroupState::Wandering);
    // A pack list leaves out its owner: of the two reds, each should hold just the other.
    EXPECT_EQ(BehaviorOf<RedGroupBehavior>(red)->GetPackMembers(), std::vector<Creature*>{mate});
  }
}

TEST_F(GroupRules, AHuntingFormationSpreadsThePackOnARingAroundThePrey) {
  Unlock({"pack_hunting", "coordinated_attack"});
  Creature* prey = Frozen(CreatureType::Green, {0, 5, 0});
  std::vector<Creature*> pack;
  for (float x : {-2.0f, 0.0f, 2.0f}) pack.push_back(Frozen(CreatureType::Red, {x, 0, 0}));
  Frames(1);
  RefreshAllNext();
  Frames(1);
  std::set<int> slots;
  for (Creature* r : pack) {
    auto* red = BehaviorOf<RedGroupBehavior>(r);
    ASSERT_EQ(red->GetCurrentPrey(), prey);
    // Two others each, so three reds share the ring and the angle between places is 360 / 3.
    ASSERT_EQ(red->pack().size(), 2u);
    slots.insert(red->formationSlot());
    // Each heads for its own place 3 from the prey, 120 degrees apart.
    const float a = 2 * Mathf::PI / 3 * static_cast<float>(red->formationSlot());
    // For example, slot 0 is at (3, 5) and slot 1, at 120 degrees, is at about (-1.5, 7.6).
    const Vector3 place = Vector3(0, 5, 0) + Vector3(std::cos(a), std::sin(a), 0) * 3;
    // The behaviour is asked directly, so the vector is its own direction, before the coordinator
    // weighs it against the others.
    const Vector3 v = CoordinatorOf(r)->GetBehavior("hunting")->CalculateGroupInfluence(
        *r, CoordinatorOf(r)->nearby());
    const Vector3 want = (place - r->transform().position()).normalized();
    EXPECT_NEAR(v.x, want.x, 1e-5f);
    EXPECT_NEAR(v.y, want.y, 1e-5f);
  }
  EXPECT_EQ(slots, (std::set<int>{0, 1, 2})) << "one place each";
}

TEST_F(GroupRules, HerdAndSwarmTacticsNeedTheirSkillsAndCompany) {
  // A lone green in a stampede follows nobody.
  Unlock({"herd_mentality", "stampede"});
  Creature* lone = Frozen(CreatureType::Green, {});
  Frames(1);
  RefreshAllNext();
  Frames(1);
  // The stampede is started by hand and confirmed as running, so the zero influence comes from the
  // empty neighbour list and not from an inactive stampede.
  BehaviorOf<GreenGroupBehavior>(lone)->TriggerStampede({5, 0, 0});
  ASSERT_TRUE(BehaviorOf<GreenGroupBehavior>(lone)->IsInStampede());
  EXPECT_EQ(CoordinatorOf(lone)->GetBehavior("stampede")->CalculateGroupInfluence(*lone, {}),
            Vector3{});

  // Without "stampede" a danger changes nothing.
  skills->ids.erase("stampede");
  // Spawned after the skill is taken away and far from the lone green. The danger is 1 away, so
  // distance is not what keeps it calm.
  Creature* calm = Frozen(CreatureType::Green, {30, 30, 0});
  Frames(1);
  CoordinatorOf(calm)->ReceiveGroupSignal(GroupSignalType::Danger, {31, 30, 0});
  EXPECT_FALSE(BehaviorOf<GreenGroupBehavior>(calm)->IsInStampede());
  EXPECT_EQ(StateOf(calm)->currentState(), GroupState::Wandering);

  // Two yellow neighbours are too few to decide.
  Unlock({"swarm_intelligence", "collective_decision"});
  std::vector<Creature*> swarm;
  for (float x : {0.0f, 1.0f, 2.0f}) swarm.push_back(Frozen(CreatureType::Yellow, {x, -30, 0}));
  // All are hungry enough to want food, which leaves the number of neighbours as the one thing
  // missing.
  for (Creature* y : swarm) y->hunger = 90;
  Frames(1);
  RefreshAllNext();
  // Read just before the frame that could decide, so decisions made earlier do not count.
  const int64_t before = GroupEvents().decisions;
  Frames(1);
  EXPECT_EQ(GroupEvents().decisions, before);
  EXPECT_EQ(StateOf(swarm[0])->currentState(), GroupState::Wandering);
  // The fourth yellow gives each of them three neighbours, enough for a decision. It needs a frame
  // to get its coordinator before the lists are refreshed.
  swarm.push_back(Frozen(CreatureType::Yellow, {3, -30, 0}));
  swarm.back()->hunger = 90;
  Frames(1);
  RefreshAllNext();
  Frames(1);
  EXPECT_GT(GroupEvents().decisions, before);
  EXPECT_EQ(StateOf(swarm[1])->currentState(), GroupState::Foraging) << "three hungry neighbours";
  EXPECT_FLOAT_EQ(*CoordinatorOf(swarm[1])->BehaviorWeight("separation"), 0.5f);
}

}  // namespace
}  // namespace vd
