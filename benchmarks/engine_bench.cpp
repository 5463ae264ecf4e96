// Engine dispatch cost: one logic frame over many trivial components.
#include <benchmark/benchmark.h>

#include "platform/engine.h"

namespace vd {
namespace {

struct Trivial : Component {
  int ticks = 0;
  void Update() override { ++ticks; }
};

void BM_UpdateDispatch(benchmark::State& state) {
  Engine::Reset();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) GameObject::Create("Obj")->AddComponent<Trivial>();
  Engine::Step();  // first frame runs Start
  for (auto _ : state) Engine::Step();
  // items_per_second is components updated per second; its inverse is the
  // per-component dispatch cost.
  state.SetItemsProcessed(state.iterations() * n);
  Engine::Reset();
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vd
