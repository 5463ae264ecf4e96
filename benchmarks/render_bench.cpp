// Drawing cost: one frame of 10,000 sprites of one texture on the headless
// software renderer. build_ms is our CPU side (sorting, vertices, batches);
// submit_ms is SDL's side, which on the software renderer includes the
// rasterising; draw_calls must stay flat as sprites grow.
#include <benchmark/benchmark.h>

#include "platform/camera.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/graphics.h"
#include "platform/sprite_renderer.h"

namespace vd {
namespace {

void BM_RenderSprites(benchmark::State& state) {
  Engine::Reset();
  AppConfig config;
  config.headless = true;
  if (!Display::Open(config)) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->SetTag("MainCamera");
  camGo->transform().SetPosition({0, 0, -10});
  camGo->AddComponent<Camera>()->orthographicSize = 5;

  auto tex = Texture2D::Create(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = x - 15.5f, dy = y - 15.5f;
      tex->SetPixel(x, y, dx * dx + dy * dy < 256 ? Color(0.9f, 0.4f, 0.2f, 1) : Color::clear());
    }
  tex->Apply();
  // 128 pixels per unit: 0.25 units, 27 screen pixels. The second run shrinks
  // the sprites to 3 pixels so rasterising no longer evicts our data from the
  // caches between frames, as on a phone's GPU.
  const float ppu = static_cast<float>(state.range(1));
  auto sprite = Sprite::Create(tex, {0, 0, 32, 32}, {0.5f, 0.5f}, ppu);
  const int n = static_cast<int>(state.range(0));
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("Sprite");
    go->transform().SetPosition({next() * 17.0f - 8.5f, next() * 9.6f - 4.8f});
    go->transform().SetRotation(next() * 360.0f);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = sprite;
    r->sortingOrder = static_cast<int>(next() * 4);
  }
  Graphics::RenderNow();  // first frame uploads the texture

  double build = 0, submit = 0, total = 0;
  for (auto _ : state) {
    Graphics::RenderNow();
    const FrameStats& s = Graphics::lastFrameStats();
    build += s.buildMs;
    submit += s.submitMs;
    total += s.totalMs;
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["build_ms"] = build / it;
  state.counters["submit_ms"] = submit / it;
  state.counters["frame_ms"] = total / it;
  state.counters["draw_calls"] = Graphics::lastFrameStats().drawCalls;
  state.counters["sprites"] = Graphics::lastFrameStats().sprites;
  Engine::Reset();
  Display::Close();
}
BENCHMARK(BM_RenderSprites)
    ->Args({10000, 128})
    ->Args({10000, 1024})
    ->ArgNames({"sprites", "ppu"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd
