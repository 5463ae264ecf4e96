// Main-thread cost of saving the world registry: building the JSON, dumping
// it and the atomic write (temporary file, fsync, rename) of "worlds.json";
// and of reading its parsed text back into records with every field checked;
// and the load of the largest registry the game accepts.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/engine.h"
#include "simulation/simulation_context.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "ten_hour_history.h"
#include "worlds/save_data.h"
#include "worlds/save_file.h"
#include "worlds/world_manager.h"
#include "worlds/world_registry.h"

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

// The largest registry the game accepts, in two shapes: kMaxWorlds worlds
// of played creatures up to kMaxFileBytes (arg 0), and as many worlds as
// fit it of kMaxWorldEntries creatures each, the most a world keeps (arg 1).
// Its load (read, parse, every field checked, through the generation
// reader) must stay under two seconds and 300 MB; each iteration loads in a
// child process of its own, so that its peak memory is the load's alone
// (counter peak_mb, which also counts the pages the child shares with the
// parent; load_ms is the child's own time).
void BM_LoadLargestRegistry(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "verdalis-bench-largest").string();
  std::filesystem::create_directories(dir);
  Storage::SetDataDir(dir);
  // Fill the cap: the same kind of played world again and again (creatures
  // spread over its area, so that nothing needs a repair), so that the file
  // reaches the byte cap with the largest number of worlds allowed.
  auto played = [](int worlds, int creatures) {
    WorldManagerData m = Registry(worlds, 0);
    for (WorldSaveData& w : m.worlds) {
      w.hasBeenInitialized = true;
      for (int c = 0; c < creatures; ++c)
        w.creatures.push_back({CreatureType::Green,
                               {static_cast<float>(c % 19) - 9.5f, static_cast<float>(c % 17) - 8.25f},
                               80, 20, 100, c % 2 == 0});
      w.maxCreaturesAlive = creatures;
    }
    return m;
  };
  const std::string one = DumpJson(ToJson(played(1, 1)));
  const size_t perCreature = DumpJson(ToJson(played(1, 2))).size() - one.size();
  const size_t perWorld = one.size() + 8;
  const size_t budget = WorldRegistry::kMaxFileBytes - WorldRegistry::kMaxFileBytes / 50;
  int worlds = static_cast<int>(WorldRegistry::kMaxWorlds);
  int creatures = static_cast<int>((budget / WorldRegistry::kMaxWorlds - perWorld) / perCreature);
  if (state.range(0) == 1) {
    creatures = static_cast<int>(kMaxWorldEntries);
    worlds = static_cast<int>(budget / (perWorld + perCreature * kMaxWorldEntries));
  }
  std::string text = DumpJson(ToJson(played(worlds, creatures)));
  Storage::WriteText("worlds.json", text);
  double ms = 0, peakMb = 0;
  size_t loaded = 0;
  for (auto _ : state) {
    int out[2];
    if (::pipe(out) != 0) state.SkipWithError("no pipe");
    pid_t child = ::fork();
    if (child == 0) {
      const auto start = std::chrono::steady_clock::now();
      WorldRegistry registry;
      registry.Load("worlds.json");
      double result[3] = {
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count(),
          0, static_cast<double>(registry.data.worlds.size())};
      struct rusage usage {};
      ::getrusage(RUSAGE_SELF, &usage);
      result[1] = static_cast<double>(usage.ru_maxrss) / 1024.0;
      if (::write(out[1], result, sizeof result) != static_cast<ssize_t>(sizeof result)) _exit(1);
      _exit(0);
    }
    double result[3] = {0, 0, 0};
    if (::read(out[0], result, sizeof result) != static_cast<ssize_t>(sizeof result))
      state.SkipWithError("the load failed");
    ::waitpid(child, nullptr, 0);
    ::close(out[0]);
    ::close(out[1]);
    ms = result[0];
    peakMb = result[1];
    loaded = static_cast<size_t>(result[2]);
  }
  state.counters["file_mb"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["worlds"] = static_cast<double>(loaded);
  state.counters["load_ms"] = ms;
  state.counters["peak_mb"] = peakMb;
  if (loaded != static_cast<size_t>(worlds)) state.SkipWithError("not every world loaded");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadLargestRegistry)->Arg(0)->Arg(1)->ArgName("worlds_at_entry_cap")->Iterations(2)->Unit(benchmark::kMillisecond);

// One minute of real play at 4x in a world whose chronicle holds ten hours
// (its registry written by a game that kept the chronicle inside it, as
// older versions did): every byte of every file the game writes in that
// minute, each write done within its frame as on a disk that keeps up (so
// no write is replaced by a newer one). Counters: registry_kb (its size at
// the end) and written_kb_per_min (the minute after the first second).
void BM_MinuteAt4xWithTenHourHistory(benchmark::State& state) {
  namespace fs = std::filesystem;
  const std::string dir = (fs::temp_directory_path() / "verdalis-bench-history").string();
  double registryKb = 0, writtenKb = 0;
  for (auto _ : state) {
    ResetAllState();
    fs::remove_all(dir);
    Storage::SetDataDir(dir);
    {
      WorldManagerData old;
      old.worlds.emplace_back(NewGuid(), "十小时的世界", AvailableWorldSizes()[0], GameMode::Normal);
      old.worlds[0].hasBeenInitialized = true;
      old.worlds[0].worldSeed = 7;
      old.worlds[0].ecosystem = bench::TenHourRecord();
      SaveFile::Write(WorldRegistry::kFileName, ToJson(old));
    }
    WorldManager* wm = WorldManager::GetOrCreate();
    wm->askStartNumbers = false;
    Engine::Step();
    wm->LoadWorld(wm->GetAllWorlds()[0].worldId);
    Time::SetTimeScale(4);
    std::map<std::string, std::pair<uint64_t, int64_t>> seen;  // inode, mtime
    auto written = [&] {
      uint64_t bytes = 0;
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        struct stat st {};
        // A previous generation is a link to a file already counted.
        if (it->path().string().ends_with(".previous")) continue;
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::pair<uint64_t, int64_t> id{st.st_ino, st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec};
        auto& last = seen[it->path().string()];
        if (last != id) bytes += static_cast<uint64_t>(st.st_size);
        last = id;
      }
      return bytes;
    };
    for (int i = 0; i < 60; ++i) Engine::Step();
    written();
    uint64_t bytes = 0;
    for (int i = 0; i < 3600; ++i) {
      Engine::Step();
      bytes += written();
    }
    registryKb = static_cast<double>(fs::file_size(fs::path(dir) / WorldRegistry::kFileName)) / 1024;
    writtenKb = static_cast<double>(bytes) / 1024;
    ResetAllState();
  }
  state.counters["registry_kb"] = registryKb;
  state.counters["written_kb_per_min"] = writtenKb;
  fs::remove_all(dir);
}
BENCHMARK(BM_MinuteAt4xWithTenHourHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd
