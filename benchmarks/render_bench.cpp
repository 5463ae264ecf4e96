// Drawing cost. BM_SpriteListBuild: the engine's sprite pass alone (walk,
// cull, sort, quads) for 10,000 sprites of a few textures on a 60 x 60
// world, under a camera that shows part of it and one that shows all of it.
// BM_RenderSprites: one whole frame of 10,000 sprites of one texture on the
// headless software renderer; build_ms is the engine's side (the list),
// submit_ms is SDL's, which on the software renderer includes the
// rasterising; draw_calls must stay flat as sprites grow.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/camera.h"
#include "platform/display.h"
#include "platform/draw_list.h"
#include "platform/engine.h"
#include "platform/graphics.h"
#include "platform/screen.h"
#include "platform/sprite_list.h"
#include "platform/sprite_renderer.h"
#include "scale_scenario.h"

namespace vd {
namespace {

std::shared_ptr<Sprite> DiscSprite(int w, int h, Color c) {
  auto tex = Texture2D::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
      tex->SetPixel(x, y, dx * dx + dy * dy < 0.25f ? c : Color::clear());
    }
  tex->Apply();
  return Sprite::Create(tex, {0, 0, w, h}, {0.5f, 0.5f}, static_cast<float>(w));
}

// A world as the game fills it: creatures of three species (each species'
// born in a block), eggs and fruit among them, trees of two child sprites.
void BM_SpriteListBuild(benchmark::State& state) {
  Engine::Reset();
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->SetTag("MainCamera");
  camGo->transform().SetPosition({0, 0, -10});
  Camera* cam = camGo->AddComponent<Camera>();
  cam->orthographicSize = static_cast<float>(state.range(1));

  const std::shared_ptr<Sprite> species[] = {DiscSprite(64, 64, Color::red()),
                                             DiscSprite(64, 64, Color::green()),
                                             DiscSprite(64, 64, Color::yellow())};
  auto egg = DiscSprite(32, 40, Color::white());
  auto fruit = DiscSprite(28, 28, Color(0.9f, 0.2f, 0.2f, 1));
  auto trunk = DiscSprite(12, 30, Color(0.45f, 0.25f, 0.1f, 1));
  auto canopy = DiscSprite(48, 48, Color(0.2f, 0.7f, 0.2f, 1));
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  auto place = [&](const std::shared_ptr<Sprite>& s, Vector3 scale, int order) {
    GameObject* go = GameObject::Create("Sprite");
    go->transform().SetPosition({next() * 60 - 30, next() * 60 - 30});
    go->transform().SetLocalScale(scale);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = s;
    r->sortingOrder = order;
    return go;
  };
  const int n = static_cast<int>(state.range(0));
  const int trees = n / 100, fruits = n * 3 / 100, eggs = n / 20;
  const int creatures = n - 2 * trees - fruits - eggs;
  for (int i = 0; i < creatures; ++i) place(species[i * 3 / creatures], {0.4f, 0.4f, 0.4f}, 2);
  for (int i = 0; i < trees; ++i) {
    GameObject* tree = place(trunk, {1.08f, 1.08f, 1.08f}, 0);
    GameObject* leaves = GameObject::Create("Leaves");
    leaves->transform().SetParent(&tree->transform(), false);
    leaves->transform().SetLocalPosition({0, 0.25f, 0});
    auto* r = leaves->AddComponent<SpriteRenderer>();
    r->sprite = canopy;
  }
  std::vector<Transform*> wiggling;
  for (int i = 0; i < eggs; ++i)
    wiggling.push_back(&place(egg, {0.3f, 0.4f, 1}, 1)->transform());
  for (int i = 0; i < fruits; ++i) place(fruit, {0.45f, 0.45f, 0.45f}, 1);

  SpriteList sprites;
  DrawList list;
  int drawn = 0;
  float t = 0;
  for (auto _ : state) {
    // The eggs wiggle as they do in the game, so their corners change.
    t += 1.0f / 60;
    const float wiggle = std::sin(t * 8) * 10;
    for (Transform* w : wiggling) w->SetRotation(wiggle);
    list.Clear(Screen::width(), Screen::height(), Color32{0, 0, 0, 255});
    drawn = sprites.Build(*cam, SpriteList::Options{}, list);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["drawn"] = drawn;
  state.counters["runs"] = static_cast<double>(list.runs.size());
  Engine::Reset();
}
BENCHMARK(BM_SpriteListBuild)
    ->Args({10000, 10})
    ->Args({10000, 31})
    ->ArgNames({"sprites", "ortho"})
    ->Unit(benchmark::kMicrosecond);

// Opens the offscreen surface every screenshot is drawn on, with a main
// camera showing `orthoSize` units up and down; false (the benchmark
// skipped) when there is no renderer.
bool OpenHeadlessView(benchmark::State& state, float orthoSize) {
  AppConfig config;
  config.headless = true;
  if (!Display::Open(config)) {
    state.SkipWithError("no offscreen renderer");
    return false;
  }
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->SetTag("MainCamera");
  camGo->transform().SetPosition({0, 0, -10});
  camGo->AddComponent<Camera>()->orthographicSize = orthoSize;
  return true;
}

void BM_RenderSprites(benchmark::State& state) {
  Engine::Reset();
  if (!OpenHeadlessView(state, 5)) return;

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

namespace vd::bench {
namespace {

// The busy world of the scale benchmarks (10,000 creatures, their eggs,
// trees and fruit, the game's own textures) drawn headless, as every
// screenshot is: the whole 60 x 60 world in view and a closer view.
// frame_ms is the whole frame, list building and rasterising included.
void BM_HeadlessWorldFrame(benchmark::State& state) {
  BuildScaleWorld(static_cast<int>(state.range(0)), 7);
  if (!OpenHeadlessView(state, static_cast<float>(state.range(1)))) return;
  Graphics::RenderNow();
  double total = 0;
  for (auto _ : state) {
    Graphics::RenderNow();
    total += Graphics::lastFrameStats().totalMs;
  }
  state.counters["frame_ms"] = total / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = Graphics::lastFrameStats().drawCalls;
  state.counters["sprites"] = Graphics::lastFrameStats().sprites;
  Display::Close();
  ResetAllState();
}
BENCHMARK(BM_HeadlessWorldFrame)
    ->Args({10000, 31})
    ->Args({10000, 8})
    ->ArgNames({"creatures", "ortho"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd::bench
