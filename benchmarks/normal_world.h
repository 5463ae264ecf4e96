// The normal world: the first world as the game makes it (10 by 10, the
// default start of 3 red, 20 green, 5 yellow and 5 trees, random events on)
// with every skill of the three trees at its last level, or only the group
// skills, so every creature takes part in its species' group tactics. Run
// for half an hour of game time, it measures what the group rules meet in
// play: how many creatures are in groups at once, the largest group and how
// often groups flock. The group layer's level of detail starts far above
// these figures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "groups/group_coordinator.h"
#include "groups/group_digest.h"
#include "groups/group_state_manager.h"
#include "groups/species_group_behaviors.h"
#include "progression/game_event_system.h"
#include "scale_scenario.h"

namespace vd::bench {

// Raises `id` to `level` (its last level when 0), its prerequisites first
// to the level they ask for (no DNA manager: nothing is charged).
inline void RaiseSkill(PopulationSkillTree& tree, const std::string& id, int level = 0) {
  const SkillNode* node = tree.GetAllSkills().Find(id);
  if (!node) return;
  for (const std::string& pre : node->prerequisites)
    RaiseSkill(tree, pre, std::max(tree.GetSkillLevel(pre), node->requiredPrerequisiteLevel));
  if (level == 0) level = node->maxLevel;
  if (!tree.IsSkillUnlocked(id)) tree.UnlockSkill(id);
  while (tree.GetSkillLevel(id) < level && tree.UpgradeSkill(id)) {
  }
}

// The skills the group tactics read, each at its last level, with what they
// need: the group skill of every species, red packs' coordinated attack,
// green herds' vigilance network and stampede, yellow swarms' shared memory
// and collective decision.
inline void RaiseGroupSkills(PopulationSkillManager& skills) {
  const struct {
    CreatureType type;
    std::vector<std::string> ids;
  } wanted[] = {
      {CreatureType::Red, {"pack_hunting", "coordinated_attack"}},
      {CreatureType::Green, {"herd_mentality", "vigilance_network", "stampede"}},
      {CreatureType::Yellow, {"swarm_intelligence", "collective_decision"}},
  };
  for (const auto& w : wanted)
    for (const std::string& id : w.ids) RaiseSkill(*skills.GetSkillTree(w.type), id);
}

struct NormalWorldRun {
  int peakGroupCreatures = 0;  // coordinators at work at once
  int largestGroup = 0;        // members of one group
  int peakPopulation = 0;
  int64_t flockingSamples = 0, samples = 0;  // group states seen, one in kSampleEvery frames
  double extinctAt = -1;                      // game seconds, -1 when alive at the end
  int aliveAtEnd = 0;
  FoodChainCounts food;
  // Taken every kDigestEvery frames and at the end, folded into one: the
  // world's digest and the groups' with the count of signals received left
  // out (how many tellings an alarm costs is not what the creatures do);
  // and that count at the end.
  uint64_t worldDigest = 0, groupDigest = 0;
  int64_t signals = 0;
};

// Every skill of the three trees, or only the group skills.
enum class NormalSkills { Every, Group };

inline void FoldDigests(NormalWorldRun& run) {
  GroupEventCounts& events = GroupEvents();
  const int64_t signals = events.signals;
  events.signals = 0;
  run.worldDigest = run.worldDigest * 0x100000001b3ull ^ WorldDigest::Compute();
  run.groupDigest = run.groupDigest * 0x100000001b3ull ^ GroupDigest::Compute();
  events.signals = signals;
}

inline NormalWorldRun RunNormalWorld(uint64_t seed, double seconds, NormalSkills which) {
  constexpr int kSampleEvery = 10;
  constexpr int kDigestEvery = 600;
  ResetAllState();
  Log::SetConsoleLevel(LogLevel::Error);
  Random::InitState(seed);
  GameObject::Create("World")->AddComponent<ScaleWorld>()->size = {10, 10};
  GameObject::Create("GroupLayer")->AddComponent<GroupLayer>();
  auto* skills = GameObject::Create("PopulationSkillManager")->AddComponent<PopulationSkillManager>();
  if (which == NormalSkills::Every) skills->RaiseEverySkill();
  else RaiseGroupSkills(*skills);
  GameObject::Create("GameEventSystem")->AddComponent<GameEventSystem>();
  CreatureManager* registry = CreatureManager::GetOrCreate();
  registry->SpawnInitialCreatures(3, 20, 5, 5);
  NormalWorldRun run;
  const auto frames = static_cast<int64_t>(seconds * 60);
  for (int64_t f = 0; f < frames; ++f) {
    Engine::Step();
    const int alive = registry->GetTotalCreatureCount();
    run.peakPopulation = std::max(run.peakPopulation, alive);
    run.peakGroupCreatures =
        std::max(run.peakGroupCreatures, static_cast<int>(GroupBehaviorCoordinator::Working()));
    if (alive == 0) {
      run.extinctAt = Time::timeAsDouble();
      break;
    }
    if (f % kDigestEvery == 0) FoldDigests(run);
    if (f % kSampleEvery != 0) continue;
    for (GroupStateManager* s : FindObjectsOfType<GroupStateManager>()) {
      if (!s->isActiveAndEnabled()) continue;
      run.largestGroup = std::max(run.largestGroup, s->GetGroupSize());
      run.flockingSamples += s->currentState() == GroupState::Flocking;
      ++run.samples;
    }
  }
  run.aliveAtEnd = registry->GetTotalCreatureCount();
  run.food = FoodChainStats::Counts();
  FoldDigests(run);
  run.signals = GroupEvents().signals;
  return run;
}

}  // namespace vd::bench
