// The world's chronicle at scale.
//
// BM_HistoryFrame: the recorder's own cost per frame of a world of N
// creatures (the scale world): first the world is run for a while with a
// counting listener to learn how many of each life event a frame brings at
// that size; then each iteration is one frame's worth of the recorder's
// work: its tick (with a sample of the counts every 120 frames, which
// reads the registry and the fruit and egg tags), and that frame's share of
// hatchings, eggs laid and eaten, fruit eaten, bites, escapes and deaths,
// told about living creatures and eggs of the world, with one creature
// followed. Budget: 0.05 ms a frame at 10,000 creatures. Counter
// "events/frame": the life events a frame of that world tells.
//
// BM_HistoryTenHourWorld: a history fed ten hours of samples (one every two
// game seconds) and a random event every minute: the chart of it painted at
// once (the time), "bytes" the history holds in memory (budget: 1 MB) and
// "saved" the bytes its record takes in the world file.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "platform/json.h"
#include "platform/texture.h"
#include "scale_scenario.h"
#include "ten_hour_history.h"
#include "simulation/egg.h"
#include "ui/ecosystem_views.h"
#include "ui/history_chart.h"
#include "worlds/ecosystem_recorder.h"

namespace vd {
namespace {

enum Event { kHatched, kLaid, kBite, kEscaped, kFruit, kEggEaten, kDied, kEventKinds };

// Counts what the simulation tells, and nothing else.
class CountingListener : public Component, public ChronicleListener {
 public:
  std::array<int64_t, kEventKinds> counts{};
  void Awake() override { Service<ChronicleListener>::Provide(this, this); }
  void OnEggHatched(const GameObject&, const Creature&) override { ++counts[kHatched]; }
  void OnEggLaid(const Creature&, const GameObject&) override { ++counts[kLaid]; }
  void OnBite(const Creature&, const Creature&) override { ++counts[kBite]; }
  void OnEscaped(const Creature&, const Creature&) override { ++counts[kEscaped]; }
  void OnFruitEaten(const Creature&) override { ++counts[kFruit]; }
  void OnEggEaten(const Creature&, const GameObject&) override { ++counts[kEggEaten]; }
  void OnCreatureDied(const Creature&, DeathCause, const Creature*) override { ++counts[kDied]; }
};

void BM_HistoryFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::BuildScaleWorld(n, 7);
  auto* counter = GameObject::Create("Counter")->AddComponent<CountingListener>();
  constexpr int kLearnFrames = 300;
  for (int i = 0; i < kLearnFrames; ++i) Engine::Step();
  std::array<double, kEventKinds> perFrame{};
  double total = 0;
  for (size_t k = 0; k < perFrame.size(); ++k) {
    perFrame[k] = static_cast<double>(counter->counts[k]) / kLearnFrames;
    total += perFrame[k];
  }
  Destroy(counter->gameObject());
  Engine::Step();

  std::vector<Creature*> creatures;
  for (const Ref<Creature>& r : CreatureManager::Instance()->allCreatures())
    if (Creature* c = r.Get()) creatures.push_back(c);
  std::vector<GameObject*> eggs;
  for (Egg* e : FindObjectsOfType<Egg>()) eggs.push_back(e->gameObject());
  if (creatures.size() < 2 || eggs.empty()) {
    state.SkipWithError("the world has too few creatures or eggs");
    return;
  }

  EcosystemRecorder rec;
  rec.Begin(std::nullopt);
  rec.Follow(creatures[0]);
  std::array<double, kEventKinds> owed{};
  size_t ci = 0, ei = 0;
  auto creature = [&]() -> const Creature& { return *creatures[ci++ % creatures.size()]; };
  auto egg = [&]() -> const GameObject& { return *eggs[ei++ % eggs.size()]; };
  for (auto _ : state) {
    rec.Tick(1.0f / 60);
    for (size_t k = 0; k < owed.size(); ++k) {
      owed[k] += perFrame[k];
      for (; owed[k] >= 1; owed[k] -= 1) {
        switch (k) {
          case kHatched: rec.OnEggHatched(egg(), creature()); break;
          case kLaid: rec.OnEggLaid(creature(), egg()); break;
          case kBite: rec.OnBite(creature(), creature()); break;
          case kEscaped: rec.OnEscaped(creature(), creature()); break;
          case kFruit: rec.OnFruitEaten(creature()); break;
          case kEggEaten: rec.OnEggEaten(creature(), egg()); break;
          case kDied: rec.OnCreatureDied(creature(), DeathCause::Hunger, nullptr); break;
        }
      }
    }
  }
  state.counters["events/frame"] = total;
  state.counters["samples"] = static_cast<double>(rec.history().sampleCount());
  ResetAllState();
}
BENCHMARK(BM_HistoryFrame)->Arg(1000)->Arg(10000)->ArgName("creatures")->Unit(benchmark::kMicrosecond);

void BM_HistoryTenHourWorld(benchmark::State& state) {
  const PopulationHistory h = bench::TenHourHistory();
  constexpr float kTenHours = bench::kTenHours;
  auto texture = Texture2D::Create(EcosystemViews::kChartWidth, EcosystemViews::kChartHeight);
  for (auto _ : state) benchmark::DoNotOptimize(HistoryChart::Paint(*texture, h, kTenHours));
  const EcosystemRecord record = bench::TenHourRecord(h);
  state.counters["bytes"] = static_cast<double>(h.MemoryBytes());
  state.counters["samples"] = static_cast<double>(h.sampleCount());
  state.counters["saved"] = static_cast<double>(DumpJson(ToJson(record)).size());
}
BENCHMARK(BM_HistoryTenHourWorld)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd
