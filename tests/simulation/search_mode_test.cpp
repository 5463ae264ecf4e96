// The same seeded busy world run for a minute of game time through the
// indexes and running counts, and through the plain scans of the snapshots:
// both must leave a bit-identical world. Also a switch of mode mid-run, and
// a death whose hunters and victims are only partly listed in the snapshot.
#include <gtest/gtest.h>

#include "food_fixture.h"
#include "groups/group_coordinator.h"
#include "groups/group_digest.h"
#include "groups/group_layer.h"
#include "groups/species_group_behaviors.h"
#include "platform/random.h"
#include "simulation/creature_manager.h"
#include "simulation/object_pool.h"
#include "simulation/tree.h"
#include "simulation/world_digest.h"

namespace vd {
namespace {

using test::FoodTest;

class SearchModes : public FoodTest {
 protected:
  struct Outcome {
    uint64_t digest;
    FoodChainCounts counts;
    int alive;
    uint64_t groups = 0;
    GroupEventCounts tactics{};
  };

  // 300 creatures, hungry enough to hunt, seek fruit and eggs, some short
  // lived; trees full of fruit and eggs incubating. With `groups`, every
  // skill is unlocked and the group layer is there from the start, and a
  // few yellows are told of food (what their swarms then share).
  Outcome Run(SearchMode first, SearchMode second, int switchAt, int frames,
              bool groups = false) {
    StartFresh();
    Random::InitState(777);
    MakeWorld(30, 30);
    if (groups) {
      GameObject::Create("GroupLayer")->AddComponent<GroupLayer>();
      GameObject::Create("Skills")->AddComponent<test::AllSkills>();
    }
    CreatureManager* registry = MakeRegistry();
    registry->SpawnInitialCreatures(100, 100, 100, 12);
    for (const Ref<Creature>& ref : registry->allCreatures()) {
      Creature* c = ref.Get();
      c->hunger = Random::Range(c->creatureType == CreatureType::Red ? 15.0f : 25.0f, 95.0f);
      if (Random::value() < 0.1f) c->SetLifespan(Random::Range(2.0f, 60.0f));
    }
    for (Tree* tree : FindObjectsOfType<Tree>())
      while (tree->currentFruits < tree->maxFruits) tree->GrowFruit();
    for (int i = 0; i < 40; ++i)
      ObjectPool::GetOrCreate()->GetEgg(kAllCreatureTypes[static_cast<size_t>(i % 3)],
                                        {Random::Range(-14.0f, 14.0f), Random::Range(-14.0f, 14.0f), 0});
    ObjectCache::SetSearchMode(first);
    for (int i = 0; i < frames; ++i) {
      if (i == switchAt) ObjectCache::SetSearchMode(second);
      Engine::Step();
      if (groups && i == 40) {  // the creature snapshot is made half a second in
        int told = 0;
        for (const Ref<Creature>& ref : registry->allCreatures())
          if (ref->creatureType == CreatureType::Yellow && told++ < 5)
            static_cast<GroupBehaviorCoordinator*>(ref->groupCoordinator.Get())
                ->SendGroupSignal(GroupSignalType::Food, ref->transform().position(), 15);
      }
    }
    Outcome out{WorldDigest::Compute(), FoodChainStats::Counts(), registry->GetTotalCreatureCount()};
    if (groups) {
      out.groups = GroupDigest::Compute();
      out.tactics = GroupEvents();
    }
    return out;
  }
};

TEST_F(SearchModes, AMinuteOfTheBusyWorldEndsTheSameEitherWay) {
  constexpr int kMinute = 3600;
  const Outcome fast = Run(SearchMode::Fast, SearchMode::Fast, -1, kMinute);
  const Outcome reference = Run(SearchMode::Reference, SearchMode::Reference, -1, kMinute);
  EXPECT_EQ(fast.digest, reference.digest) << std::hex << fast.digest << " " << reference.digest;
  EXPECT_EQ(fast.alive, reference.alive);
  EXPECT_EQ(fast.counts.kills, reference.counts.kills);
  EXPECT_EQ(fast.counts.eggsEaten, reference.counts.eggsEaten);
  // The minute must have exercised every rule the two paths answer for.
  EXPECT_GT(fast.counts.kills, 50);
  EXPECT_GT(fast.counts.fruitsEaten, 20);
  EXPECT_GT(fast.counts.eggsEaten, 10);
  EXPECT_GT(fast.counts.eggsLaid, 5);
  EXPECT_GT(fast.counts.eggsHatched, 5);
  // A switch of mode mid-run changes nothing either.
  const Outcome switched = Run(SearchMode::Fast, SearchMode::Reference, 600, 1200);
  const Outcome straight = Run(SearchMode::Reference, SearchMode::Reference, -1, 1200);
  EXPECT_EQ(switched.digest, straight.digest);
  // And the digest sees the world: a shorter run differs.
  EXPECT_NE(Run(SearchMode::Fast, SearchMode::Fast, -1, 1199).digest, straight.digest);
}

TEST_F(SearchModes, TheGroupRulesEndTheSameEitherWay) {
  // Half a minute with every group tactic running: neighbours, members and
  // signals come from the grid in one run and from the plain scans in the
  // other.
  constexpr int kHalfMinute = 1800;
  const Outcome fast = Run(SearchMode::Fast, SearchMode::Fast, -1, kHalfMinute, true);
  const Outcome reference = Run(SearchMode::Reference, SearchMode::Reference, -1, kHalfMinute, true);
  EXPECT_EQ(fast.digest, reference.digest) << std::hex << fast.digest << " " << reference.digest;
  EXPECT_EQ(fast.groups, reference.groups);
  EXPECT_EQ(fast.alive, reference.alive);
  EXPECT_EQ(fast.tactics.signals, reference.tactics.signals);
  EXPECT_EQ(fast.tactics.stampedes, reference.tactics.stampedes);
  // Every group rule had its say.
  EXPECT_GT(fast.tactics.preyShared, 100);
  EXPECT_GT(fast.tactics.watches, 100);
  EXPECT_GT(fast.tactics.stampedes, 10);
  EXPECT_GT(fast.tactics.memoriesShared, 10);
  EXPECT_GT(fast.tactics.decisions, 100);
  EXPECT_GT(fast.tactics.signals, 1000);
  EXPECT_GT(fast.counts.kills, 20);
  // The groups steer: without them the same world ends elsewhere.
  EXPECT_NE(fast.digest, Run(SearchMode::Fast, SearchMode::Fast, -1, kHalfMinute).digest);
}

TEST_F(SearchModes, TheGroupRulesEndTheSameEitherWayInANormalWorld) {
  // The first world as the game makes it with every group skill, a minute:
  // the nearby lists of everyone within reach, the groups of everyone met
  // and every signal delivered at once, by the grid and by the scans.
  const auto run = [this](SearchMode mode) {
    StartFresh();
    GameObject::Create("GroupLayer")->AddComponent<GroupLayer>();
    GameObject::Create("Skills")->AddComponent<test::GroupSkills>();
    ObjectCache::SetSearchMode(mode);
    CreatureManager* registry = SpawnNormalWorld(11);
    Frames(3600);
    ObjectCache::SetSearchMode(SearchMode::Fast);
    Outcome out{WorldDigest::Compute(), FoodChainStats::Counts(), registry->GetTotalCreatureCount()};
    out.groups = GroupDigest::Compute();
    out.tactics = GroupEvents();
    return out;
  };
  const Outcome fast = run(SearchMode::Fast);
  const Outcome reference = run(SearchMode::Reference);
  EXPECT_EQ(fast.digest, reference.digest) << std::hex << fast.digest << " " << reference.digest;
  EXPECT_EQ(fast.groups, reference.groups);
  EXPECT_EQ(fast.alive, reference.alive);
  EXPECT_EQ(fast.tactics.signals, reference.tactics.signals);
  EXPECT_EQ(fast.tactics.stampedes, reference.tactics.stampedes);
  EXPECT_EQ(fast.tactics.decisions, reference.tactics.decisions);
  EXPECT_GT(fast.tactics.watches, 1000);
  EXPECT_GE(fast.tactics.stampedes, 20) << "the whole herd ran";
  EXPECT_GT(fast.tactics.signals, 10000);
  EXPECT_GT(fast.tactics.preyShared, 100);
  EXPECT_GT(fast.tactics.decisions, 100);
  EXPECT_GT(fast.counts.bites, 5);
}

TEST_F(SearchModes, DeathClearsOnlyTheReferencesOfListedCreatures) {
  for (SearchMode mode : {SearchMode::Fast, SearchMode::Reference}) {
    SCOPED_TRACE(static_cast<int>(mode));
    StartFresh();
    MakeWorld(60, 60);
    MakeRegistry();
    ObjectCache::SetSearchMode(mode);
    Creature* victim = test::Spawn(CreatureType::Green, {0, 0, 0});
    Creature* listedHunter = test::Spawn(CreatureType::Red, {1, 0, 0});
    Creature* listedBitten = test::Spawn(CreatureType::Yellow, {2, 0, 0});
    test::RefreshSnapshots();
    ObjectCache::GetOrCreate()->GetCreatures();
    // Born after the snapshot: the death does not see them.
    Creature* newHunter = test::Spawn(CreatureType::Red, {3, 0, 0});
    Creature* newBitten = test::Spawn(CreatureType::Green, {4, 0, 0});
    listedHunter->SetCurrentTarget(victim);
    newHunter->SetCurrentTarget(victim);
    listedBitten->SetCurrentAttacker(victim);
    newBitten->SetCurrentAttacker(victim);
    // Retargeting moves a creature off the dying one's lists.
    Creature* other = test::Spawn(CreatureType::Green, {5, 0, 0});
    newHunter->SetCurrentTarget(other);
    newHunter->SetCurrentTarget(victim);
    victim->Die();
    EXPECT_EQ(listedHunter->CurrentTarget(), nullptr);
    EXPECT_EQ(listedBitten->CurrentAttacker(), nullptr);
    EXPECT_EQ(newHunter->CurrentTarget(), victim);
    EXPECT_EQ(newBitten->CurrentAttacker(), victim);
    // Once the dead one is destroyed, the stale references read as missing.
    Destroy(victim->gameObject());
    Engine::FlushDestroyed();
    EXPECT_EQ(newHunter->CurrentTarget(), nullptr);
    EXPECT_EQ(newBitten->CurrentAttacker(), nullptr);
    newHunter->SetCurrentTarget(other);
    EXPECT_EQ(newHunter->CurrentTarget(), other);
  }
}

}  // namespace
}  // namespace vd
