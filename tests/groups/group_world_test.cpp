// The group tactics in living worlds: a herd of 200 that stampedes once per
// danger and calms down when the predator has gone, a busy world in which
// every species' tactic is seen at work and group steering is blended into
// movement, groups bounded by their neighbourhood, and no rule acting on a
// creature that has died, whatever the time since the lists were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "group_fixture.h"
#include "simulation/species.h"

namespace vd {
namespace {

using test::GroupTest;

class GroupWorld : public GroupTest {
 protected:
  // A herd of `n` greens packed in a disc of radius 6 around `centre`, fed
  // and not due to breed, all with the stampede.
  std::vector<Creature*> Herd(int n, Vector3 centre) {
    std::vector<Creature*> herd;
    for (int i = 0; i < n; ++i) {
      const float a = 2.39996f * static_cast<float>(i);  // a sunflower's spiral
      const float r = 6 * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(n));
      Creature* c = test::Spawn(CreatureType::Green, centre + Vector3(r * std::cos(a), r * std::sin(a), 0));
      c->hunger = 0;
      c->lastBreedTime = 1e9;
      herd.push_back(c);
    }
    return herd;
  }
  // A busy 30 by 30 world, every skill unlocked, some yellows told where food
  // is; run for `seconds`, with `perFrame` after each frame.
  template <typename F>
  static void RunBusyWorld(double seconds, F&& perFrame) {
    Random::InitState(4242);
    CreatureManager::Instance()->SpawnInitialCreatures(100, 100, 100, 12);
    for (const Ref<Creature>& ref : CreatureManager::Instance()->allCreatures()) {
      Creature* c = ref.Get();
      c->hunger = Random::Range(c->creatureType == CreatureType::Red ? 15.0f : 25.0f, 95.0f);
    }
    // The creature snapshot is first made half a second in.
    for (int i = 0; i < 40; ++i) Engine::Step();
    int told = 0;
    for (const Ref<Creature>& ref : CreatureManager::Instance()->allCreatures())
      if (ref->creatureType == CreatureType::Yellow && told++ < 5)
        CoordinatorOf(ref.Get())
            ->SendGroupSignal(GroupSignalType::Food, ref->transform().position(), 15);
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      Engine::Step();
      perFrame();
    }
  }
  // The greens running now.
  static int Running(const std::vector<Creature*>& herd) {
    int n = 0;
    for (Creature* c : herd) n += BehaviorOf<GreenGroupBehavior>(c)->IsInStampede();
    return n;
  }
};

TEST_F(GroupWorld, AHerdOf200StampedesOncePerDangerAndCalmsWhenThePredatorHasGone) {
  Unlock({"herd_mentality", "vigilance_network", "stampede"});
  const std::vector<Creature*> herd = Herd(200, {});
  Seconds(1);
  ASSERT_EQ(Running(herd), 0);
  for (int danger = 1; danger <= 2; ++danger) {
    SCOPED_TRACE(danger);
    // A predator stands at the edge of the herd for 4 seconds, then goes.
    Creature* predator = Frozen(CreatureType::Red, {6.5f, 0, 0});
    std::set<Creature*> ran;
    double lastSeen = -1;
    for (int frames = 0; frames < 240; ++frames) {
      Engine::Step();
      for (Creature* c : herd) {
        auto* green = BehaviorOf<GreenGroupBehavior>(c);
        if (green->IsInStampede()) ran.insert(c);
        if (!green->GetNearbyPredators().empty()) lastSeen = Time::timeAsDouble();
      }
    }
    ASSERT_GT(lastSeen, 0);
    EXPECT_EQ(ran.size(), 200u) << "the whole herd ran";
    EXPECT_EQ(GroupEvents().stampedes, 200 * danger) << "each of them once";
    EXPECT_EQ(GroupEvents().dangers, danger);
    EXPECT_GT(GroupEvents().watches, 240) << "seen every frame, alarm repeated";
    // Every creature relayed once, to the 199 others within reach.
    if (danger == 1) {
      EXPECT_EQ(GroupEvents().signals, 200 * 199);
    }
    EXPECT_LE(GroupEvents().signals, 200 * 199 * danger);
    EXPECT_EQ(Running(herd), 200) << "still running while it is seen";
    Destroy(predator->gameObject());
    // Five seconds after the last sighting the herd calms down together.
    while (Time::timeAsDouble() < lastSeen + 4.9) Engine::Step();
    EXPECT_EQ(Running(herd), 200);
    while (Time::timeAsDouble() < lastSeen + 5.1) Engine::Step();
    EXPECT_EQ(Running(herd), 0);
    Seconds(0.6);
    for (Creature* c : herd) EXPECT_NE(StateOf(c)->currentState(), GroupState::Fleeing);
    EXPECT_EQ(GroupEvents().stampedes, 200 * danger) << "calm, nobody started again";
    Seconds(1);
  }
}

TEST_F(GroupWorld, EverySpeciesTacticIsSeenInABusyWorld) {
  UnlockAll();
  MakeWorld(30, 30);
  int sharedChases = 0, hunting = 0;
  RunBusyWorld(20, [&] {
    for (RedGroupBehavior* red : FindObjectsOfType<RedGroupBehavior>()) {
      const Creature* c = red->creature();
      if (c->isDead()) continue;
      // A pack chase: the prey it bites is the one its pack named.
      if (red->GetCurrentPrey() && c->CurrentTarget() == red->GetCurrentPrey()) ++sharedChases;
      hunting += StateOf(c)->currentState() == GroupState::Hunting;
    }
  });
  const GroupEventCounts& e = GroupEvents();
  EXPECT_GT(e.preyShared, 100);
  EXPECT_GT(sharedChases, 100);
  EXPECT_GT(hunting, 100);
  EXPECT_GT(e.watches, 100);
  EXPECT_GT(e.stampedes, 20);
  EXPECT_GT(e.memoriesShared, 20);
  EXPECT_GT(e.decisions, 100);
  std::map<GroupState, int> states;
  for (GroupStateManager* s : FindObjectsOfType<GroupStateManager>()) states[s->currentState()]++;
  EXPECT_GE(states.size(), 3u) << "the groups are in several states";
}

TEST_F(GroupWorld, GroupSteeringIsBlendedIntoMovementWithTheCreatureWeights) {
  UnlockAll();
  MakeWorld(30, 30);
  // Before a frame: where each creature stands and heads, and its weight by
  // the creature rules (the species' weight, engaged or calm, with its
  // skill) for a small group and for a larger one. The groups' turns come
  // first in the frame, so the influence, state and group size that the
  // creature moves with are those the frame ends with.
  struct Before {
    Creature* c;
    Vector3 at, heading;
    float speed, smallGroupWeight, weight;
  };
  int checked = 0, matched = 0, steered = 0;
  std::vector<Before> before;
  auto snap = [&] {
    before.clear();
    for (const Ref<Creature>& ref : CreatureManager::Instance()->allCreatures()) {
      Creature* c = ref.Get();
      if (!c || c->isDead() || Time::timeAsDouble() + 1 / 60.0 < c->stunEndTime) continue;
      const Vector3 at = c->transform().position();
      if (std::abs(at.x) > 12.5f || std::abs(at.y) > 12.5f) continue;  // walls
      before.push_back({c, at, c->moveDirection, c->moveSpeed, c->GroupInfluenceWeight(2),
                        c->GroupInfluenceWeight(3)});
    }
  };
  RunBusyWorld(10, [&] {
    for (const Before& b : before) {
      if (b.c->isDead()) continue;
      const GroupSteering::SteeringState g = CoordinatorOf(b.c)->SteeringNow();
      float w = g.groupSize < 3 ? b.smallGroupWeight : b.weight;
      float s = b.speed;
      // Then the group state's own weight and pace.
      if (g.state == GroupState::Fleeing) {
        w = 0.8f;
        s *= 1.5f;
      } else if (g.state == GroupState::Hunting && b.c->creatureType == CreatureType::Red) {
        w = 0.7f;
        s *= 1.3f;
      } else if (g.state == GroupState::Foraging && b.c->creatureType == CreatureType::Yellow) {
        w = 0.4f;
      }
      Vector3 d = b.heading;
      if (g.influence.magnitude() > 0.1f) {
        d = (d + (g.influence - d) * std::clamp(w, 0.0f, 1.0f)).normalized();
        ++steered;
      }
      s = std::min(s, 2 * b.speed);
      ++checked;
      if (Vector3::Distance(b.c->transform().position(), b.at + d * s / 60.0f) < 1e-4f) ++matched;
    }
    snap();
  });
  EXPECT_GT(steered, 50000) << "the groups pull";
  EXPECT_GT(checked, 50000);
  // The rest were bitten, stunned or told something by a creature that moved
  // before them in the frame.
  EXPECT_GT(matched, checked * 9 / 10) << matched << " of " << checked;
}

TEST_F(GroupWorld, AGroupIsItsNeighbourhoodAndFollowsIt) {
  Unlock({"herd_mentality"});
  // A crowd of 100 in a 10 by 10 square: each attends to its nearest few.
  constexpr size_t kNear = GroupBehaviorCoordinator::kMaxNearby;
  constexpr int kGroup = static_cast<int>(kNear) + 1;
  std::vector<Creature*> crowd;
  for (int i = 0; i < 100; ++i)
    crowd.push_back(Frozen(CreatureType::Green, {static_cast<float>(i % 10), static_cast<float>(i / 10), 0}));
  Frames(1);
  RefreshAllNext();
  Frames(31);
  for (Creature* c : crowd) {
    ASSERT_LE(StateOf(c)->GetGroupSize(), kGroup);
    ASSERT_LE(CoordinatorOf(c)->GetNearbyCreatures().size(), kNear);
  }
  Creature* corner = crowd[0];
  EXPECT_EQ(StateOf(corner)->GetGroupSize(), kGroup);
  // Its neighbours are its nearest, in the snapshot's order.
  std::vector<float> all;
  for (Creature* c : crowd)
    if (c != corner) all.push_back(Vector3::Distance(c->transform().position(), {}));
  std::sort(all.begin(), all.end());
  std::vector<Creature*> nearest = CoordinatorOf(corner)->GetNearbyCreatures();
  ASSERT_EQ(nearest.size(), kNear);
  for (Creature* n : nearest)
    EXPECT_LE(Vector3::Distance(n->transform().position(), {}), all[kNear - 1]);
  // A member that walks off leaves within half a second, and the centre
  // follows the ones left.
  Creature* walker = nearest.back();
  walker->transform().SetPosition({40, 40, 0});
  Frames(31);
  const std::vector<Creature*> members = StateOf(corner)->GetMembers();
  EXPECT_EQ(std::count(members.begin(), members.end(), walker), 0);
  EXPECT_EQ(StateOf(corner)->GetGroupSize(), kGroup) << "another neighbour took its place";
  Vector3 centre;
  for (Creature* m : members) centre += m->transform().position();
  centre = centre / static_cast<float>(members.size());
  EXPECT_LT(Vector3::Distance(StateOf(corner)->groupCenter, centre), 1e-4f);
  // Far from everyone, a creature is a group of one.
  Creature* hermit = Frozen(CreatureType::Green, {-25, -25, 0});
  Frames(1);
  RefreshAllNext();
  Frames(31);
  EXPECT_EQ(StateOf(hermit)->GetGroupSize(), 1);
  EXPECT_FLOAT_EQ(StateOf(hermit)->groupCohesion, 1);
}

TEST_F(GroupWorld, NoRuleActsOnACreatureThatHasDiedWhateverTheTimeSinceTheLists) {
  // The death comes this many frames after every list was made (a refresh
  // comes every 31 frames at 60 per second).
  for (int after : {0, 1, 15, 30}) {
    SCOPED_TRACE(after);
    StartFresh();
    BuildGroupWorld();
    UnlockAll();
    // A mixed crowd, so the dead one is everybody's neighbour, member,
    // prey or fellow.
    std::vector<Creature*> crowd;
    for (int i = 0; i < 45; ++i) {
      const auto type = kAllCreatureTypes[static_cast<size_t>(i % 3)];
      crowd.push_back(Frozen(type, {static_cast<float>(i % 7), static_cast<float>(i / 7), 0}));
    }
    // A yellow that remembers danger and food, to share.
    Creature* sharer = crowd[2];
    Frames(2);
    BehaviorOf<GroupMemorySystem>(sharer)->AddFoodMemory({3, 3, 0});
    BehaviorOf<GroupMemorySystem>(sharer)->AddDangerMemory({-3, 3, 0});
    RefreshAllNext();
    Frames(1 + after);
    for (Creature* victim : {crowd[21], crowd[22], crowd[23]}) {  // red, green, yellow
      SCOPED_TRACE(ToString(victim->creatureType));
      const GroupState stateAtDeath = StateOf(victim)->currentState();
      auto* victimGreen = BehaviorOf<GreenGroupBehavior>(victim);
      const size_t foodAtDeath = victim->creatureType == CreatureType::Yellow
                                     ? BehaviorOf<GroupMemorySystem>(victim)->GetFoodMemory().size()
                                     : 0;
      victim->Die();
      auto noneSeesIt = [&] {
        for (Creature* c : crowd) {
          if (c->isDead()) continue;
          const std::vector<Creature*> near = CoordinatorOf(c)->GetNearbyCreatures();
          EXPECT_EQ(std::count(near.begin(), near.end(), victim), 0);
          for (const GroupNeighbor& n : CoordinatorOf(c)->nearby()) EXPECT_NE(n.creature, victim);
          const std::vector<Creature*> members = StateOf(c)->GetMembers();
          EXPECT_EQ(std::count(members.begin(), members.end(), victim), 0);
          if (auto* red = BehaviorOf<RedGroupBehavior>(c)) {
            EXPECT_NE(red->GetCurrentPrey(), victim);
            const std::vector<Creature*> pack = red->GetPackMembers();
            EXPECT_EQ(std::count(pack.begin(), pack.end(), victim), 0);
          }
          if (auto* green = BehaviorOf<GreenGroupBehavior>(c)) {
            const std::vector<Creature*> seen = green->GetNearbyPredators();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), victim), 0);
          }
        }
      };
      // Signals of every kind from its neighbours pass it by.
      for (Creature* c : {crowd[18], crowd[19], crowd[20]}) {
        CoordinatorOf(c)->SendGroupSignal(GroupSignalType::Hunt, {}, 15);
        CoordinatorOf(c)->SendGroupSignal(GroupSignalType::Food, {1, 1, 0}, 15);
        CoordinatorOf(c)->SendGroupSignal(GroupSignalType::Danger, {8, 8, 0}, 15);
      }
      for (int f = 0; f < 40; ++f) {
        Engine::Step();
        noneSeesIt();
        // A dead green has left its herd's danger, and no alarm brings it back.
        if (victimGreen) {
          EXPECT_FALSE(victimGreen->IsInStampede());
        }
      }
      EXPECT_EQ(StateOf(victim)->currentState(), stateAtDeath);
      if (victim->creatureType == CreatureType::Yellow) {
        EXPECT_EQ(BehaviorOf<GroupMemorySystem>(victim)->GetFoodMemory().size(), foodAtDeath);
      }
    }
    EXPECT_GT(GroupEvents().memoriesShared, 0);
    EXPECT_GT(GroupEvents().stampedes, 0);
    EXPECT_GT(GroupEvents().preyShared, 0);
  }
}

}  // namespace
}  // namespace vd
