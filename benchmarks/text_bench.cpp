// Cost of text for labels: a line drawn for the first time, a cached line,
// and an "FPS: 59.8" label that changes every frame.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "platform/text.h"

namespace vd {
namespace {

FontId Font() {
  return TextEngine::GetFont("Arial", 18, false);
}

// Never-seen text each iteration (the font library's glyph cache is warm):
// what a label costs on the frame its text changes to a new value.
void BM_RenderLineFirstTime(benchmark::State& state, const char* prefix) {
  FontId font = Font();
  TextEngine::RenderLine(font, fmt::format("{0}0123456789.", prefix));
  int n = 0;
  std::string text;
  for (auto _ : state) {
    text = fmt::format("{0}{1}", prefix, n++);
    benchmark::DoNotOptimize(TextEngine::RenderLine(font, text).data());
  }
}
BENCHMARK_CAPTURE(BM_RenderLineFirstTime, latin, "FPS: ")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderLineFirstTime, chinese_emoji, "💎 钻石: ")->Unit(benchmark::kMicrosecond);

// Our caches emptied every time (the font library keeps its glyphs): a whole
// line drawn from scratch, emoji resampling included.
void BM_RenderLineUncached(benchmark::State& state, const char* text) {
  FontId font = Font();
  for (auto _ : state) {
    TextEngine::ClearCache();
    benchmark::DoNotOptimize(TextEngine::RenderLine(font, text).data());
  }
}
BENCHMARK_CAPTURE(BM_RenderLineUncached, latin, "FPS: 59.8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderLineUncached, chinese_emoji, "💎 钻石: 500")
    ->Unit(benchmark::kMicrosecond);

void BM_RenderLineCached(benchmark::State& state) {
  FontId font = Font();
  const std::string text = "💎 钻石: 500";
  TextEngine::RenderLine(font, text);
  for (auto _ : state) benchmark::DoNotOptimize(TextEngine::RenderLine(font, text).data());
}
BENCHMARK(BM_RenderLineCached);

// A frame-rate label: a new value every frame, drawn from the ~100 values it
// shows in practice, with the cache already holding them.
void BM_RenderLineChangingLabelWarm(benchmark::State& state) {
  FontId font = Font();
  std::vector<std::string> values;
  for (int tenths = 500; tenths <= 600; ++tenths)
    values.push_back(fmt::format("FPS: {0:.1f}", tenths / 10.0));
  for (const auto& v : values) TextEngine::RenderLine(font, v);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextEngine::RenderLine(font, values[i]).data());
    i = (i + 1) % values.size();
  }
}
BENCHMARK(BM_RenderLineChangingLabelWarm);

void BM_MeasureWidthFirstTime(benchmark::State& state) {
  FontId font = Font();
  int n = 0;
  std::string text;
  for (auto _ : state) {
    text = fmt::format("💎 钻石: {0}", n++);
    benchmark::DoNotOptimize(TextEngine::MeasureWidth(font, text));
  }
}
BENCHMARK(BM_MeasureWidthFirstTime)->Unit(benchmark::kMicrosecond);

void BM_MeasureWidthCached(benchmark::State& state) {
  FontId font = Font();
  const std::string text = "我的第一个世界";
  TextEngine::MeasureWidth(font, text);
  for (auto _ : state) benchmark::DoNotOptimize(TextEngine::MeasureWidth(font, text));
}
BENCHMARK(BM_MeasureWidthCached);

}  // namespace
}  // namespace vd
