// Main-thread cost of saving the world registry: building the JSON, dumping
// it and the atomic write (temporary file, fsync, rename) of "worlds.json";
// and of reading its parsed text back into records with every field checked.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/storage.h"
#include "worlds/save_data.h"
#include "worlds/save_file.h"

namespace vd {
namespace {

// `worlds` worlds, each with `creatures` saved creatures.
WorldManagerData Registry(int worlds, int creatures) {
  WorldManagerData m;
  for (int w = 0; w < worlds; ++w) {
    m.worlds.emplace_back(NewGuid(), "世界", AvailableWorldSizes()[1], GameMode::Normal);
    // Positions run along a diagonal and the last flag alternates, so the records differ: creature
    // 3 sits at (3, -3) with false.
    for (int c = 0; c < creatures; ++c)
      m.worlds.back().creatures.push_back(
          {CreatureType::Green, {float(c), float(-c)}, 80, 20, 100, c % 2 == 0});
  }
  return m;
}

void BM_SaveRegistry(benchmark::State& state) {
  // The scratch directory has to exist and be set before the first write, so that "worlds.json"
  // lands here; it is removed once the timed loop ends.
  std::string dir = (std::filesystem::temp_directory_path() / "verdalis-bench-saves").string();
  std::filesystem::create_directories(dir);
  Storage::SetDataDir(dir);
  WorldManagerData m = Registry(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  size_t bytes = 0;
  for (auto _ : state) {
    // The tree is rebuilt and dumped in each iteration, so the time covers a whole save and not
    // the write alone.
    std::string text = DumpJson(ToJson(m));
    bytes = text.size();
    benchmark::DoNotOptimize(Storage::WriteText("worlds.json", text));
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  std::filesystem::remove_all(dir);
}
// Arguments are worlds, then creatures per world: {20, 500} saves 10,000 creatures, {1, 0} a
// single world without any.
BENCHMARK(BM_SaveRegistry)
    ->Args({1, 0})
    ->Args({5, 100})
    ->Args({20, 500})
    ->Unit(benchmark::kMillisecond);

void BM_BuildRegistryJson(benchmark::State& state) {
  WorldManagerData m = Registry(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // The temporary tree is destroyed within the iteration, so freeing it is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(ToJson(m));
}
BENCHMARK(BM_BuildRegistryJson)->Args({20, 500})->Unit(benchmark::kMillisecond);

void BM_SerializeRegistryOnly(benchmark::State& state) {
  WorldManagerData m = Registry(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // Set against BM_SaveRegistry at the same arguments, the difference is the file write.
  for (auto _ : state) benchmark::DoNotOptimize(DumpJson(ToJson(m)));
}
BENCHMARK(BM_SerializeRegistryOnly)->Args({5, 100})->Args({20, 500})->Unit(benchmark::kMillisecond);

void BM_ReadRegistryRecords(benchmark::State& state) {
  Json j = ToJson(Registry(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  for (auto _ : state) {
    // Fresh for each pass, so nothing collected carries over into the next.
    LoadIssues issues;
    benchmark::DoNotOptimize(WorldManagerDataFromJson(j, issues));
  }
}
BENCHMARK(BM_ReadRegistryRecords)->Args({20, 500})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd
