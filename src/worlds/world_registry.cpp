// WorldRegistry: "worlds.json" read and written through SaveFile, worlds
// created, found and deleted in memory.
#include "worlds/world_registry.h"

#include <algorithm>

#include "platform/background_writer.h"
#include "platform/frame_probe.h"
#include "platform/log.h"
#include "worlds/save_file.h"

namespace vd {

void WorldRegistry::Load(std::string path) {
  path_ = std::move(path);
  data = WorldManagerData{};
  repaired_ = RepairedFile{};
  SaveFileRead read = SaveFile::Read(path_);
  if (read.status == SaveFileStatus::Stuck) stuck_ = true;
  if (read.status != SaveFileStatus::Loaded) return;
  LoadIssues issues;
  data = WorldManagerDataFromJson(read.root, issues);
  repaired_.Check(path_, read, std::move(issues.warnings));
}

bool WorldRegistry::AddDefaultWorldIfEmpty() {
  if (!data.worlds.empty()) return false;
  data.worlds.emplace_back(NewGuid(), kDefaultWorldName, AvailableWorldSizes()[0],
                           GameMode::Normal);
  data.worlds.back().worldSeed = NewSeed();
  return true;
}

uint64_t WorldRegistry::NewSeed() {
  // Keeps the seeds' sequence apart from the game's own stream of the same seed.
  constexpr uint64_t kSeedSalt = 0x57A7ED5EEDF0AB1Eull;
  if (!seeds_) seeds_.emplace(Random::seed() ^ kSeedSalt);
  return (static_cast<uint64_t>(seeds_->NextUInt()) << 32) | seeds_->NextUInt();
}

bool WorldRegistry::EnsureSeed(WorldSaveData& world) {
  if (world.worldSeed) return false;
  world.worldSeed = NewSeed();
  return true;
}

bool WorldRegistry::Save() {
  const ProbeTimer probe(FrameCause::Save);
  if (stuck_) {
    Log::Error("{0} 的损坏文件无法另存，未写入以免覆盖", kFileName);
    return false;
  }
  if (!repaired_.ReadyToOverwrite()) {
    Log::Error("保存世界数据失败，数据保留在内存中，稍后重试");
    status_->pending = true;
    return false;
  }
  // The copy is the main thread's whole share: building the text and the
  // disk's wait happen on the writer's thread.
  auto snapshot = std::make_shared<const WorldManagerData>(data);
  std::weak_ptr<WriteStatus> status = status_;
  return SaveFile::WriteInBackground(
      path_, [snapshot] { return ToJson(*snapshot); },
      [status](bool ok) {
        if (!ok) Log::Error("保存世界数据失败，数据保留在内存中，稍后重试");
        if (std::shared_ptr<WriteStatus> s = status.lock()) s->pending = !ok;
      });
}

bool WorldRegistry::SaveAndWait() {
  if (!Save()) return false;
  BackgroundWriter::Flush();
  return !status_->pending;
}

WorldSaveData* WorldRegistry::Find(std::string_view worldId) {
  for (WorldSaveData& w : data.worlds)
    if (w.worldId == worldId) return &w;
  return nullptr;
}

std::optional<WorldRegistry::Price> WorldRegistry::PriceOf(const WorldSize& size,
                                                           bool registryEmpty) {
  std::optional<int> row = FindWorldSizeRow(size);
  if (!row) return std::nullopt;
  Price p;
  p.row = static_cast<size_t>(*row);
  p.cost = registryEmpty && p.row == 0 ? 0 : AvailableWorldSizes()[p.row].diamondCost;
  return p;
}

std::optional<WorldRegistry::Created> WorldRegistry::Create(const std::string& worldName,
                                                            const WorldSize& size,
                                                            GameMode gameMode, int& diamonds,
                                                            std::optional<uint64_t> seed) {
  std::optional<Price> price = PriceOf(size, data.worlds.empty());
  if (!price) {
    Log::Error("未知的世界尺寸: {0}", size.name);
    return std::nullopt;
  }
  if (diamonds < price->cost) {
    Log::Info("钻石不足！需要 {0} 个钻石", price->cost);
    return std::nullopt;
  }
  diamonds -= price->cost;
  std::string id;
  do id = NewGuid();
  while (Find(id));
  data.worlds.emplace_back(id, worldName, AvailableWorldSizes()[price->row], gameMode);
  data.worlds.back().worldSeed = seed ? *seed : NewSeed();
  return Created{std::move(id), price->cost};
}

bool WorldRegistry::Delete(std::string_view worldId) {
  size_t removed =
      std::erase_if(data.worlds, [&](const WorldSaveData& w) { return w.worldId == worldId; });
  if (data.currentWorldId == worldId) data.currentWorldId.reset();
  return removed > 0;
}

void WorldRegistry::ResetProgress(WorldSaveData& w) {
  w.hasBeenInitialized = false;
  w.isExtinct = false;
  w.creatures.clear();
  w.trees.clear();
  w.fruits.clear();
  w.eggs.clear();
  w.totalCreaturesBorn = w.totalCreaturesDied = w.maxCreaturesAlive = 0;
  w.currentDNA = 0;
  w.speciesLevels = {};
  w.lastPlayTime = LocalDateTime::Now();
}

}  // namespace vd
