// The surroundings generator's cost per frame while the camera pans and
// zooms on the main screens: most frames only check the clock; every half
// second a check regenerates the camera's level. Each iteration is a whole
// engine frame (with the generated objects' own frame work), the camera
// moving every frame. Target: under 0.5 ms a frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "simulation/simulation_context.h"
#include "simulation/world_camera.h"
#include "worlds/infinite_world_generator.h"

namespace vd {
namespace {

void BM_GeneratorWhilePanning(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  ResetAllState();
  Screen::SetSize(1920, 1080);
  Camera& cam = WorldCamera::GetOrCreateMain();
  WorldCamera::SetStartView(cam);
  auto* g = GameObject::Create("InfiniteWorldGenerator")->AddComponent<InfiniteWorldGenerator>();
  Engine::Step();
  int frame = 0;
  for (auto _ : state) {
    // Half a view's height and more each half second, through every level.
    const float t = static_cast<float>(frame++) / 60.0f;
    cam.transform().SetPosition({40 * std::cos(t), 40 * std::sin(1.3f * t), WorldCamera::kDepth});
    cam.orthographicSize = std::pow(10.0f, -1.5f + 3.2f * (0.5f + 0.5f * std::sin(t * 0.3f)));
    Engine::Step();
  }
  state.counters["objects"] = static_cast<double>(g->ObjectCount());
  ResetAllState();
}
BENCHMARK(BM_GeneratorWhilePanning)->Unit(benchmark::kMicrosecond);

// The worst frame: a check that finds the whole level out of reach and makes
// it again (20 trees at the widest level), with the frame that follows.
void BM_GeneratorRegeneratingFrame(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  ResetAllState();
  Camera& cam = WorldCamera::GetOrCreateMain();
  WorldCamera::SetStartView(cam);
  auto* g = GameObject::Create("InfiniteWorldGenerator")->AddComponent<InfiniteWorldGenerator>();
  Engine::Step();
  const float size = static_cast<float>(state.range(0));
  float x = 0;
  for (auto _ : state) {
    x = x > 0 ? -1000 : 1000;  // beyond 1.5 radii every time
    g->UpdateWorld({x, 0, WorldCamera::kDepth}, size);
    Engine::Step();
  }
  ResetAllState();
}
BENCHMARK(BM_GeneratorRegeneratingFrame)->Arg(50)->Arg(5)->ArgName("size")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vd
