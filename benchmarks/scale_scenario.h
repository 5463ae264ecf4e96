// The busy world of the scale benchmarks: a 60 x 60 world holding N creatures
// of the three species, hungry enough to hunt, seek fruit and seek eggs,
// with trees full of fruit and eggs incubating, all from one seed; with
// groups, every skill of the three trees is at its last level before the
// population is born, so every creature takes part in its species' group
// tactics. Also the timed run of such a world in either search mode.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "groups/group_digest.h"
#include "groups/group_layer.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "progression/population_skill_manager.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/food_chain_stats.h"
#include "simulation/object_cache.h"
#include "simulation/object_pool.h"
#include "simulation/simulation_context.h"
#include "simulation/simulation_services.h"
#include "simulation/tree.h"
#include "simulation/world_digest.h"

namespace vd::bench {

class ScaleWorld : public Component, public CurrentWorldSource {
 public:
  Vector2 size{60, 60};
  void Awake() override { Service<CurrentWorldSource>::Provide(this, this); }
  std::optional<Vector2> CurrentWorldSize() const override { return size; }
  bool MarkCurrentWorldExtinct() override { return true; }
  bool IsWorldRunning() const override { return true; }
};

inline void BuildScaleWorld(int n, uint64_t seed, bool groups = false) {
  ResetAllState();  // also puts the console back to informational lines
  Log::SetConsoleLevel(LogLevel::Error);
  Random::InitState(seed);
  GameObject::Create("World")->AddComponent<ScaleWorld>();
  if (groups) {
    GameObject::Create("GroupLayer")->AddComponent<GroupLayer>();
    GameObject::Create("PopulationSkillManager")->AddComponent<PopulationSkillManager>()->RaiseEverySkill();
  }
  CreatureManager* registry = CreatureManager::GetOrCreate();
  const int trees = std::max(10, n / 50);
  registry->SpawnInitialCreatures(n / 3, n / 3, n - 2 * (n / 3), trees);
  for (const Ref<Creature>& ref : registry->allCreatures()) {
    Creature* c = ref.Get();
    // Hunters past their hunting threshold, fruit- and egg-seekers past
    // theirs; about a quarter fed enough to breed.
    c->hunger = Random::Range(c->creatureType == CreatureType::Red ? 15.0f : 25.0f, 95.0f);
    // Some die of age during a run.
    if (Random::value() < 0.1f) c->SetLifespan(Random::Range(2.0f, 60.0f));
  }
  for (Tree* tree : FindObjectsOfType<Tree>())
    while (tree->currentFruits < tree->maxFruits) tree->GrowFruit();
  ObjectPool* pool = ObjectPool::GetOrCreate();
  for (int i = 0; i < n / 10; ++i)
    pool->GetEgg(kAllCreatureTypes[static_cast<size_t>(Random::Range(0, 3))],
                 {Random::Range(-29.0f, 29.0f), Random::Range(-29.0f, 29.0f), 0});
}

struct ScaleRun {
  double medianMs = 0;
  uint64_t digest = 0;    // after warm-up plus `digestAfter` frames (with the groups')
  int creaturesAtEnd = 0;
  int64_t kills = 0, eggsLaid = 0;
};

// Builds the world, runs `warmup` frames in `warmupMode`, then `frames`
// timed frames in `mode`.
inline ScaleRun RunScale(int n, uint64_t seed, SearchMode mode, SearchMode warmupMode, int warmup,
                         int frames, int digestAfter, bool groups = false) {
  BuildScaleWorld(n, seed, groups);
  ObjectCache::SetSearchMode(warmupMode);
  for (int i = 0; i < warmup; ++i) Engine::Step();
  ObjectCache::SetSearchMode(mode);
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(frames));
  ScaleRun run;
  for (int i = 0; i < frames; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    Engine::Step();
    auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (i + 1 == digestAfter)
      run.digest = WorldDigest::Compute() ^ (groups ? GroupDigest::Compute() : 0);
  }
  ObjectCache::SetSearchMode(SearchMode::Fast);
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) run.medianMs = ms[ms.size() / 2];
  if (CreatureManager* registry = CreatureManager::Instance())
    run.creaturesAtEnd = registry->GetTotalCreatureCount();
  run.kills = FoodChainStats::Counts().kills;
  run.eggsLaid = FoodChainStats::Counts().eggsLaid;
  return run;
}

}  // namespace vd::bench
