// One frame of the busy world (see scale_scenario.h) through the indexes and
// through the plain scans. The table over N = 100 ... 50,000 with peak memory
// comes from verdalis_scale_report, which ./bench runs after these.
#include <benchmark/benchmark.h>

#include "scale_scenario.h"

namespace vd::bench {
namespace {

void BM_BusyWorldFrame(benchmark::State& state) {
  const auto mode = state.range(1) ? SearchMode::Reference : SearchMode::Fast;
  BuildScaleWorld(static_cast<int>(state.range(0)), 7);
  ObjectCache::SetSearchMode(mode);
  for (int i = 0; i < 60; ++i) Engine::Step();
  for (auto _ : state) Engine::Step();
  ObjectCache::SetSearchMode(SearchMode::Fast);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ResetAllState();
}
BENCHMARK(BM_BusyWorldFrame)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->ArgNames({"creatures", "scans"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd::bench
