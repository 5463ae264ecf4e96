// The group tactics in living worlds: a herd of 200 that stampedes once per
// danger and calms down when the predator has gone, the alarm's raiser that
// runs only on a neighbour's relay, a busy world in which every species'
// tactic is seen at work and group steering is blended into movement,
// nearby lists of everyone within reach, groups of everyone met, one alarm
// telling each green once (within the call, or over a crowd's turns, or
// once a crowd has thinned), and no rule acting on a creature that has
// died, whatever the time since the lists were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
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
  // `n` frozen greens spread over the whole world: rows of 23, 2.5 apart,
  // from its corner at (-28, -28).
  static std::vector<Creature*> SpreadCrowd(int n) {
    std::vector<Creature*> crowd;
    for (int i = 0; i < n; ++i)
      crowd.push_back(Frozen(CreatureType::Green, {-28 + 2.5f * static_cast<float>(i % 23),
                                                   -28 + 2.5f * static_cast<float>(i / 23), 0}));
    return crowd;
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
    int firstRun = -1;
    for (int frames = 0; frames < 240; ++frames) {
      Engine::Step();
      for (Creature* c : herd) {
        auto* green = BehaviorOf<GreenGroupBehavior>(c);
        if (green->IsInStampede()) ran.insert(c);
        if (!green->GetNearbyPredators().empty()) lastSeen = Time::timeAsDouble();
      }
      if (firstRun < 0 && !ran.empty()) {
        firstRun = frames;
        // The alarm and its relays are delivered within the frame it is raised.
        EXPECT_EQ(ran.size(), 200u);
      }
    }
    ASSERT_GT(lastSeen, 0);
    EXPECT_EQ(ran.size(), 200u) << "the whole herd ran";
    EXPECT_EQ(GroupEvents().stampedes, 200 * danger) << "each of them once";
    EXPECT_GT(GroupEvents().watches, 240) << "seen every frame, alarm repeated";
    EXPECT_GT(GroupEvents().signals, 200 * 199 * danger) << "every alarm reaches the herd";
    EXPECT_EQ(Running(herd), 200) << "still running while it is seen";
    Destroy(predator->gameObject());
    // Five seconds after the last alarm the herd calms down together.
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

TEST_F(GroupWorld, TheGreenThatRaisesTheAlarmRunsOnlyWhenANeighboursRelayReachesIt) {
  Unlock({"herd_mentality", "vigilance_network", "stampede"});
  // A lone green that sees a predator: its alarm reaches nobody, so it
  // never runs, however long it watches.
  Creature* lone = Frozen(CreatureType::Green, {0, 0, 0});
  Creature* predator = Frozen(CreatureType::Red, {5, 0, 0});
  Seconds(2);
  auto* green = BehaviorOf<GreenGroupBehavior>(lone);
  ASSERT_EQ(green->GetNearbyPredators(), std::vector<Creature*>{predator});
  EXPECT_GT(GroupEvents().watches, 60);
  EXPECT_FALSE(green->IsInStampede()) << "a creature does not hear its own signal";
  EXPECT_EQ(GroupEvents().signals, 0);
  // A second green 12 away (out of sight of the predator, within the
  // alarm's 15): the alarm reaches it, it runs and relays, and the relay
  // sets the first one running too.
  Creature* mate = Frozen(CreatureType::Green, {-12, 0, 0});
  Frames(1);
  StateOf(lone)->lastStateUpdate = 1e9;  // no group update meanwhile
  RefreshAllNext();
  Frames(1);
  EXPECT_TRUE(BehaviorOf<GreenGroupBehavior>(mate)->IsInStampede());
  EXPECT_TRUE(green->IsInStampede());
  EXPECT_EQ(GroupEvents().stampedes, 2);
  EXPECT_EQ(StateOf(lone)->currentState(), GroupState::Fleeing);
  // The state a stampede sets lasts until the group's next update; the
  // stampede itself runs on for its 5 s.
  StateOf(lone)->UpdateGroup();
  EXPECT_NE(StateOf(lone)->currentState(), GroupState::Fleeing);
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

TEST_F(GroupWorld, InANormalWorldAHerdSeesEveryRedWithinReachGrowsAndFlocks) {
  // The first world as the game makes it, every group skill unlocked, a
  // minute long.
  for (std::string_view id : test::kGroupSkillIds) skills->ids.emplace(id);
  SpawnNormalWorld(5);
  int seenBehindTheHerd = 0, fledFrom = 0, pulledAway = 0, largestGroup = 0;
  bool flocking = false;
  for (int frame = 0; frame < 3600; ++frame) {
    Engine::Step();
    for (GreenGroupBehavior* green : FindObjectsOfType<GreenGroupBehavior>()) {
      const Creature* c = green->creature();
      if (!c || c->isDead() || !green->started()) continue;
      const Vector3 at = c->transform().position();
      const NearbyView nearby = CoordinatorOf(c)->nearby();
      int herd = 0;
      for (const GroupNeighbor& n : nearby) herd += n.type == CreatureType::Green;
      if (herd <= 6) continue;
      for (const GroupNeighbor& red : nearby) {
        if (red.type != CreatureType::Red || red.distance < 8 || red.distance > 10) continue;
        // A red that six or more neighbours stand nearer than: in a list of
        // the six nearest it would never be seen.
        int nearer = 0;
        for (const GroupNeighbor& n : nearby) nearer += n.distance < red.distance;
        if (nearer < 6) continue;
        const std::vector<Creature*> predators = green->GetNearbyPredators();
        ASSERT_EQ(std::count(predators.begin(), predators.end(), red.creature), 1);
        ++seenBehindTheHerd;
        fledFrom += green->IsInStampede();
        // The vigilance pulls away from the predators in sight, the nearer
        // the harder; away from this one too unless another stands beyond.
        const Vector3 pull =
            CoordinatorOf(c)->GetBehavior("vigilance")->CalculateGroupInfluence(*c, nearby);
        const Vector3 away = (at - red.position).normalized();
        const float along = pull.x * away.x + pull.y * away.y;
        pulledAway += along > 0;
        if (predators.size() == 1) {
          EXPECT_GT(along, 0.999f) << "the only one in sight";
        }
      }
    }
    for (GroupStateManager* s : FindObjectsOfType<GroupStateManager>()) {
      if (!s->isActiveAndEnabled()) continue;
      largestGroup = std::max(largestGroup, s->GetGroupSize());
      flocking |= s->currentState() == GroupState::Flocking && s->GetGroupSize() > 5;
    }
  }
  EXPECT_GT(seenBehindTheHerd, 100);
  EXPECT_GT(fledFrom, seenBehindTheHerd * 9 / 10) << "the herd runs from it";
  EXPECT_GT(pulledAway, seenBehindTheHerd * 3 / 4) << "and its watch pulls away from it";
  EXPECT_GT(largestGroup, 7);
  EXPECT_TRUE(flocking);
}

TEST_F(GroupWorld, TheNearbyListHoldsEveryoneWithinReachAndTheGroupEveryoneMet) {
  Unlock({"herd_mentality"});
  // A crowd of 100 in a square 13.5 wide.
  std::vector<Creature*> crowd;
  for (int i = 0; i < 100; ++i)
    crowd.push_back(Frozen(CreatureType::Green, {1.5f * static_cast<float>(i % 10),
                                                 1.5f * static_cast<float>(i / 10), 0}));
  Frames(1);
  RefreshAllNext();
  Frames(1);
  // The corner's list: every creature within 10 of it, in snapshot order.
  Creature* corner = crowd[0];
  const std::vector<Ref<Creature>>& snapshot = ObjectCache::GetOrCreate()->GetCreatures();
  std::vector<Creature*> within;
  for (const Ref<Creature>& ref : snapshot)
    if (ref.Get() != corner && Vector3::Distance(ref->transform().position(), {}) <= 10)
      within.push_back(ref.Get());
  ASSERT_GT(within.size(), 30u);
  ASSERT_LT(within.size() + 2, GroupStateManager::kMaxMembers) << "room to grow";
  EXPECT_EQ(CoordinatorOf(corner)->GetNearbyCreatures(), within);
  EXPECT_EQ(StateOf(corner)->GetGroupSize(), static_cast<int>(within.size()) + 1);
  // A member that walks off stays a member; one met later joins.
  Creature* walker = within.back();
  walker->transform().SetPosition({40, 40, 0});
  Creature* far = nullptr;
  for (Creature* c : crowd)
    if (Vector3::Distance(c->transform().position(), {}) > 10.5f) far = c;
  ASSERT_NE(far, nullptr);
  std::vector<Creature*> members = StateOf(corner)->GetMembers();
  ASSERT_EQ(std::count(members.begin(), members.end(), far), 0);
  far->transform().SetPosition({0.5f, 0.5f, 0});
  Frames(1);
  RefreshAllNext();
  Frames(1);
  members = StateOf(corner)->GetMembers();
  EXPECT_EQ(std::count(members.begin(), members.end(), walker), 1) << "wandered off, still a member";
  EXPECT_EQ(std::count(members.begin(), members.end(), far), 1) << "met, and joined";
  EXPECT_EQ(StateOf(corner)->GetGroupSize(), static_cast<int>(within.size()) + 2);
  // Only death takes a member away; the centre is the members' own.
  walker->Die();
  Frames(31);
  members = StateOf(corner)->GetMembers();
  EXPECT_EQ(std::count(members.begin(), members.end(), walker), 0);
  EXPECT_EQ(StateOf(corner)->GetGroupSize(), static_cast<int>(within.size()) + 1);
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

TEST_F(GroupWorld, AGroupStopsGrowingAtItsCapInACrowd) {
  Unlock({"herd_mentality"});
  constexpr int kCrowd = 300;
  for (int i = 0; i < kCrowd; ++i)
    Frozen(CreatureType::Green, {0.5f * static_cast<float>(i % 20), 0.5f * static_cast<float>(i / 20), 0});
  Frames(1);
  RefreshAllNext();
  Frames(1);
  int largest = 0;
  for (GroupStateManager* s : FindObjectsOfType<GroupStateManager>()) {
    largest = std::max(largest, s->GetGroupSize());
    EXPECT_LE(s->GetGroupSize(), static_cast<int>(GroupStateManager::kMaxMembers));
  }
  EXPECT_EQ(largest, static_cast<int>(GroupStateManager::kMaxMembers));
}

TEST_F(GroupWorld, ACrowdTakesTurnsAndHearsItsAlarmsAtItsTurn) {
  Unlock({"herd_mentality", "stampede"});
  // Spread over the whole world, more than every-frame turns serve.
  constexpr int kCrowd = GroupBehaviorCoordinator::kEveryFrameUpTo + 50;
  std::vector<Creature*> crowd = SpreadCrowd(kCrowd);
  Frames(2);
  ASSERT_TRUE(GroupBehaviorCoordinator::Crowded());
  const int64_t length = GroupBehaviorCoordinator::TurnLength();
  EXPECT_EQ(length, (kCrowd + GroupBehaviorCoordinator::kGroupUpdatesPerFrame - 1) /
                        GroupBehaviorCoordinator::kGroupUpdatesPerFrame);
  // An alarm is a call: nobody runs within the sender's call; each green
  // within its reach runs at its own next turn, and calls on in turn (the
  // caller too runs when a relay reaches it).
  Creature* caller = crowd[kCrowd / 2];
  Creature* next = crowd[kCrowd / 2 + 1];
  CoordinatorOf(caller)->SendGroupSignal(GroupSignalType::Danger, {}, 15);
  EXPECT_EQ(GroupEvents().stampedes, 0);
  EXPECT_EQ(GroupEvents().signals, 0);
  Frames(static_cast<int>(length));
  EXPECT_TRUE(BehaviorOf<GreenGroupBehavior>(next)->IsInStampede());
  Frames(static_cast<int>(length) * 20);
  EXPECT_EQ(Running(crowd), kCrowd) << "the alarm went through the crowd";
  // Fewer than the every-frame bound: every turn every frame again.
  for (int i = 0; i < 60; ++i) crowd[static_cast<size_t>(i)]->Die();
  Frames(1);
  EXPECT_FALSE(GroupBehaviorCoordinator::Crowded());
  EXPECT_EQ(GroupBehaviorCoordinator::TurnLength(), 1);
}

TEST_F(GroupWorld, OneDangerTellsEachGreenOnceWithinTheCallOrWithinTheCrowdsTurns) {
  // A herd served every frame, and a crowd that takes turns: one alarm, and
  // every green runs. Each is told of it once, the caller by a relay: a
  // relay passes by whoever the alarm has reached already.
  const struct {
    const char* what;
    int greens;
  } cases[] = {{"every frame", 200}, {"a crowd", GroupBehaviorCoordinator::kEveryFrameUpTo + 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    BuildGroupWorld();
    Unlock({"herd_mentality", "stampede"});
    std::vector<Creature*> herd = SpreadCrowd(c.greens);
    Frames(1);
    RefreshAllNext();
    Frames(1);
    const bool crowded = c.greens > GroupBehaviorCoordinator::kEveryFrameUpTo;
    ASSERT_EQ(GroupBehaviorCoordinator::Crowded(), crowded);
    const auto length = static_cast<int>(GroupBehaviorCoordinator::TurnLength());
    CoordinatorOf(herd[herd.size() / 2])->SendGroupSignal(GroupSignalType::Danger, {}, 15);
    int frames = 0;
    while (Running(herd) < c.greens && frames < 40 * length) {
      Frames(1);
      ++frames;
    }
    EXPECT_EQ(Running(herd), c.greens);
    if (crowded)
      EXPECT_LE(frames, 20 * length) << "spread over the crowd's turns";
    else
      EXPECT_EQ(frames, 0) << "delivered within the caller's call";
    Frames(3 * length);  // any relay still on its way has been heard
    EXPECT_EQ(GroupEvents().stampedes, c.greens);
    EXPECT_EQ(GroupEvents().signals, c.greens) << "each green told once";
  }
}

TEST_F(GroupWorld, ACallHeardOnceTheCrowdHasThinnedSpreadsWithinTheHearersCall) {
  Unlock({"herd_mentality", "stampede"});
  constexpr int kCrowd = GroupBehaviorCoordinator::kEveryFrameUpTo + 50;
  std::vector<Creature*> crowd = SpreadCrowd(kCrowd);
  Frames(1);
  RefreshAllNext();
  Frames(1);
  ASSERT_TRUE(GroupBehaviorCoordinator::Crowded());
  CoordinatorOf(crowd[kCrowd / 2])->SendGroupSignal(GroupSignalType::Danger, {}, 15);
  // The crowd thins before anyone's turn: the call is heard at the next
  // frame, and the hearers' relays are delivered within their calls.
  std::vector<Creature*> herd(crowd.begin() + 60, crowd.end());
  for (int i = 0; i < 60; ++i) crowd[static_cast<size_t>(i)]->Die();
  Frames(1);
  ASSERT_FALSE(GroupBehaviorCoordinator::Crowded());
  EXPECT_EQ(Running(herd), static_cast<int>(herd.size()));
  EXPECT_EQ(GroupEvents().stampedes, static_cast<int64_t>(herd.size()));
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
