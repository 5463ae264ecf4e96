// A tap's pick among 10,000 creatures: the nearest living creature within a
// fingertip's reach, through the creature snapshot's grid, at a zoom that
// shows the whole crowd (size 15) and at a close one (size 2). The pass over
// every creature is measured beside it for comparison. Target: under 0.1 ms
// a pick.
#include <benchmark/benchmark.h>

#include <vector>

#include "interaction/creature_picker.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/object_cache.h"
#include "simulation/world_camera.h"

namespace vd {
namespace {

std::vector<Vector2> Points(int n) {
  RandomStream draws(3);
  std::vector<Vector2> out;
  for (int i = 0; i < n; ++i)
    out.push_back({draws.value() * 1920, draws.value() * 1080});
  return out;
}

Camera& Crowd(int n, float size) {
  Log::SetConsoleLevel(LogLevel::Error);
  ResetAllState();
  Screen::SetSize(1920, 1080);
  Random::InitState(1);
  CreatureManager::GetOrCreate()->SpawnInitialCreatures(n / 3, n / 3, n - 2 * (n / 3), 0);
  for (int i = 0; i < 40; ++i) Engine::Step();  // the first snapshot is taken
  Camera& cam = WorldCamera::GetOrCreateMain();
  WorldCamera::SetStartView(cam);
  cam.orthographicSize = size;
  return cam;
}

void BM_PickThroughTheGrid(benchmark::State& state) {
  Camera& cam = Crowd(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)));
  const std::vector<Vector2> points = Points(1024);
  size_t i = 0, found = 0;
  for (auto _ : state) {
    Creature* c = CreaturePicker::PickAtScreen(cam, points[i++ & 1023]);
    found += c != nullptr;
    benchmark::DoNotOptimize(c);
  }
  state.counters["hit rate"] =
      static_cast<double>(found) / static_cast<double>(state.iterations());
  ResetAllState();
}
BENCHMARK(BM_PickThroughTheGrid)
    ->Args({10000, 15})
    ->Args({10000, 2})
    ->ArgNames({"creatures", "size"})
    ->Unit(benchmark::kMicrosecond);

void BM_PickByScan(benchmark::State& state) {
  Camera& cam = Crowd(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)));
  const std::vector<Vector2> points = Points(1024);
  const float reach = CreaturePicker::FingertipReach(cam);
  size_t i = 0;
  for (auto _ : state) {
    const Vector2 s = points[i++ & 1023];
    const Vector3 w = cam.ScreenToWorldPoint({s.x, s.y, 10});
    benchmark::DoNotOptimize(CreaturePicker::PickByScan({w.x, w.y}, reach));
  }
  ResetAllState();
}
BENCHMARK(BM_PickByScan)
    ->Args({10000, 15})
    ->ArgNames({"creatures", "size"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vd
