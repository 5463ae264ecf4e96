// One alarm in a calm herd served every frame (the normal world's largest
// herd, and up to the crowd's threshold): the Danger signal of one green and
// its relays, all delivered within the call, and how many tellings it took;
// and a frame of such a herd watching a predator.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "groups/group_coordinator.h"
#include "groups/species_group_behaviors.h"
#include "normal_world.h"
#include "platform/engine.h"
#include "simulation/geometry_creator.h"

namespace vd::bench {
namespace {

// `n` greens packed in a disc of radius 6, standing still (their group
// parts still run), every group skill unlocked; past the first snapshot.
GroupBehaviorCoordinator* CalmHerd(int n) {
  ResetAllState();  // also puts the console back to informational lines
  Log::SetConsoleLevel(LogLevel::Error);
  Random::InitState(7);
  GameObject::Create("World")->AddComponent<ScaleWorld>();
  GameObject::Create("GroupLayer")->AddComponent<GroupLayer>();
  RaiseGroupSkills(*GameObject::Create("PopulationSkillManager")->AddComponent<PopulationSkillManager>());
  CreatureManager::GetOrCreate();
  GroupBehaviorCoordinator* caller = nullptr;
  for (int i = 0; i < n; ++i) {
    const float a = 2.39996f * static_cast<float>(i);  // a sunflower's spiral
    const float r = 6 * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(n));
    auto* c = GeometryCreator::CreateCreature(CreatureType::Green,
                                              {r * std::cos(a), r * std::sin(a), 0})
                  ->GetComponent<Creature>();
    c->hunger = 0;
    c->SetEnabled(false);
    if (i == 0) caller = c->gameObject()->GetComponent<GroupBehaviorCoordinator>();
  }
  for (int i = 0; i < 40; ++i) Engine::Step();
  return caller;
}

void BM_OneAlarmInACalmHerd(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  int64_t told = 0, ran = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GroupBehaviorCoordinator* caller = CalmHerd(n);
    const GroupEventCounts before = GroupEvents();
    state.ResumeTiming();
    caller->SendGroupSignal(GroupSignalType::Danger, {10, 0, 0}, 15);
    state.PauseTiming();
    told += GroupEvents().signals - before.signals;
    ran += GroupEvents().stampedes - before.stampedes;
    state.ResumeTiming();
  }
  const auto per = static_cast<double>(state.iterations());
  state.counters["tellings"] = static_cast<double>(told) / per;
  state.counters["ran"] = static_cast<double>(ran) / per;
  ResetAllState();
}
BENCHMARK(BM_OneAlarmInACalmHerd)
    ->Arg(38)
    ->Arg(200)
    ->Arg(GroupBehaviorCoordinator::kEveryFrameUpTo)
    ->ArgName("greens")
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

// The same herd with a predator standing at its edge: every green that sees
// it raises the alarm every frame, each alarm a danger of its own that
// reaches the herd (keeping it running); one frame of that.
void BM_AHerdWatchingAPredator(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  CalmHerd(n);
  auto* red = GeometryCreator::CreateCreature(CreatureType::Red, {6.5f, 0, 0})->GetComponent<Creature>();
  red->hunger = 0;
  red->SetEnabled(false);
  for (int i = 0; i < 40; ++i) Engine::Step();
  const GroupEventCounts before = GroupEvents();
  for (auto _ : state) Engine::Step();
  const auto per = static_cast<double>(state.iterations());
  state.counters["alarms"] = static_cast<double>(GroupEvents().watches - before.watches) / per;
  state.counters["tellings"] = static_cast<double>(GroupEvents().signals - before.signals) / per;
  ResetAllState();
}
// With the predator, 400 coordinators: the most served every frame.
BENCHMARK(BM_AHerdWatchingAPredator)
    ->Arg(38)
    ->Arg(GroupBehaviorCoordinator::kEveryFrameUpTo - 1)
    ->ArgName("greens")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd::bench
