// The in-world HUD's own cost per frame over a world of 1,000 creatures with
// the details panel open: the details refresh (the registry's statistics
// text, assigned only when it changed), the speed controller's keys, and the
// layout of the details text as the next draw asks for it. Counter
// "layouts/frame": how often the details text was laid out again per frame;
// between the frames in which a count changes it stays at 0.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui/text.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/simulation_context.h"
#include "simulation/time_speed_controller.h"
#include "ui/game_ui.h"

namespace vd {
namespace {

void BM_HudFrameDetailsOpen(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  ResetAllState();
  Screen::SetSize(1920, 1080);
  Random::InitState(1);
  const int n = static_cast<int>(state.range(0));
  CreatureManager* registry = CreatureManager::GetOrCreate();
  registry->SpawnInitialCreatures(n / 3, n / 3, n - 2 * (n / 3), 5);
  for (const Ref<Creature>& c : registry->allCreatures()) c->health = 1e9f;
  GameUI* hud = GameObject::Create("GameUI")->AddComponent<GameUI>();
  for (int i = 0; i < 40; ++i) Engine::Step();  // HUD built, first snapshot taken
  hud->ShowDetailsPanel();
  Text* details = hud->detailsText.Get();
  TimeSpeedController* speed = TimeSpeedController::Instance();
  benchmark::DoNotOptimize(details->preferredHeight());
  const int buildsBefore = details->layoutBuilds();
  for (auto _ : state) {
    hud->Update();
    speed->Update();
    benchmark::DoNotOptimize(details->preferredHeight());
  }
  state.counters["layouts/frame"] = benchmark::Counter(
      static_cast<double>(details->layoutBuilds() - buildsBefore) /
      static_cast<double>(state.iterations()));
  ResetAllState();
}
BENCHMARK(BM_HudFrameDetailsOpen)->Arg(1000)->ArgName("creatures")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vd
