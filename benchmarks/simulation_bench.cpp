// Simulation cost: one logic frame of N wandering creatures, and the nearest
// search through the snapshot grid against the plain scan.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"
#include "simulation/simulation_context.h"

namespace vd {
namespace {

void SpawnWorld(int n) {
  ResetAllState();  // also puts the console back to informational lines
  Log::SetConsoleLevel(LogLevel::Error);
  Random::InitState(1);
  CreatureManager* m = CreatureManager::GetOrCreate();
  m->SpawnInitialCreatures(n / 3, n / 3, n - 2 * (n / 3), 0);
  // Nobody starves during the measurement.
  for (const Ref<Creature>& c : m->allCreatures()) c->health = 1e9f;
  for (int i = 0; i < 40; ++i) Engine::Step();  // past the first snapshot
}

void BM_SimulationFrame(benchmark::State& state) {
  SpawnWorld(static_cast<int>(state.range(0)));
  for (auto _ : state) Engine::Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ResetAllState();
}
BENCHMARK(BM_SimulationFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NearestCreature(benchmark::State& state) {
  SpawnWorld(static_cast<int>(state.range(0)));
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const bool fast = state.range(1) != 0;
  auto prey = [](const Creature& c) { return c.creatureType != CreatureType::Red; };
  int found = 0;
  for (auto _ : state) {
    Vector3 from{Random::Range(-50.0f, 50.0f), Random::Range(-50.0f, 50.0f), 0};
    int i = fast ? cache->FindNearestCreature(from, 100, prey)
                 : ObjectCache::NearestByScan(cache->GetCreatures(), from, 100, prey);
    found += i >= 0;
  }
  benchmark::DoNotOptimize(found);
  ResetAllState();
}
BENCHMARK(BM_NearestCreature)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->ArgNames({"creatures", "grid"})
    ->Unit(benchmark::kMicrosecond);

// Hunters that outlived most of their prey: 10,000 red creatures and a
// handful of others, every red one asking for the nearest prey each frame.
void BM_HuntersWithFewPrey(benchmark::State& state) {
  ResetAllState();  // also puts the console back to informational lines
  Log::SetConsoleLevel(LogLevel::Error);
  Random::InitState(3);
  CreatureManager* m = CreatureManager::GetOrCreate();
  m->SpawnInitialCreatures(10000, static_cast<int32_t>(state.range(0)), 0, 0);
  for (const Ref<Creature>& c : m->allCreatures()) c->health = 1e9f;
  for (int i = 0; i < 40; ++i) Engine::Step();
  ObjectCache* cache = ObjectCache::GetOrCreate();
  auto prey = [](const Creature& c) { return c.creatureType != CreatureType::Red; };
  constexpr unsigned kPrey =
      ObjectCache::KindOf(CreatureType::Green) | ObjectCache::KindOf(CreatureType::Yellow);
  int found = 0;
  for (auto _ : state) {
    Vector3 from{Random::Range(-50.0f, 50.0f), Random::Range(-50.0f, 50.0f), 0};
    found += cache->FindNearestCreature(from, 200, prey, kPrey) >= 0;
  }
  benchmark::DoNotOptimize(found);
  ResetAllState();
}
BENCHMARK(BM_HuntersWithFewPrey)->Arg(0)->Arg(5)->ArgName("prey")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vd
