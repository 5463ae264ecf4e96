// WorldRegistry: "worlds.json" read and written through SaveFile, worlds
// created, found and deleted in memory.
#include "worlds/world_registry.h"

#include <algorithm>

#include "platform/log.h"
#include "worlds/save_file.h"

namespace vd {

namespace {

const std::string* IdOf(const Json& world) {
  if (!world.is_object()) return nullptr;
  auto id = world.find("worldId");
  return id != world.end() && id->is_string() ? &id->get_ref<const std::string&>() : nullptr;
}

// Two damaged generations salvaged: every world either kept whole, the
// newest's record first; one only the older file kept goes back before the
// next world it preceded there, or else after the one it followed.
void MergeWorlds(Json& newest, const Json& previous) {
  auto older = previous.find("worlds");
  auto mine = newest.find("worlds");
  if (older != previous.end() && older->is_array() && mine != newest.end() && mine->is_array()) {
    auto indexIn = [](const Json& list, const std::string& id) -> std::optional<size_t> {
      for (size_t i = 0; i < list.size(); ++i)
        if (const std::string* at = IdOf(list[i]); at && *at == id) return i;
      return std::nullopt;
    };
    for (size_t k = 0; k < older->size(); ++k) {
      const std::string* id = IdOf((*older)[k]);
      if (!id || indexIn(*mine, *id)) continue;
      std::optional<size_t> at;
      for (size_t next = k + 1; next < older->size() && !at; ++next)
        if (const std::string* n = IdOf((*older)[next])) at = indexIn(*mine, *n);
      for (size_t before = k; before-- > 0 && !at;)
        if (const std::string* b = IdOf((*older)[before]))
          if (std::optional<size_t> i = indexIn(*mine, *b)) at = *i + 1;
      mine->insert(mine->begin() + static_cast<std::ptrdiff_t>(at.value_or(mine->size())),
                   (*older)[k]);
    }
  }
  MergeMissingMembers(newest, previous);
}

}  // namespace

void WorldRegistry::Load(std::string path) {
  path_ = std::move(path);
  savedEpoch_ = Storage::folderEpoch();
  data = WorldManagerData{};
  repaired_ = RepairedFile{};
  RecordLoad<WorldManagerData> load =
      LoadRecordGenerations(path_, kPlayerTitle, 2, MergeWorlds, FromJson, kMaxFileBytes);
  if (load.file.status == SaveFileStatus::Stuck) stuck_ = true;
  loadedFromOlder_ = load.file.source != Generation::Newest;
  if (!load.record) return;
  data = std::move(*load.record);
  repaired_.Check(path_, load.file, std::move(load.issues.warnings));
}

WorldManagerData WorldRegistry::FromJson(const Json& root, LoadIssues& issues) {
  auto worlds = root.find("worlds");
  if (worlds == root.end() || !worlds->is_array() || worlds->size() <= kMaxWorlds)
    return WorldManagerDataFromJson(root, issues);
  issues.Add("worlds", fmt::format("共 {0} 个世界，超过上限 {1} 个，只保留前 {1} 个",
                                   worlds->size(), kMaxWorlds));
  Json kept = Json::object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (it.key() != "worlds") {
      kept[it.key()] = it.value();
      continue;
    }
    Json first = Json::array();
    for (size_t i = 0; i < kMaxWorlds; ++i) first.push_back((*worlds)[i]);
    kept["worlds"] = std::move(first);
  }
  return WorldManagerDataFromJson(kept, issues);
}

std::string WorldRegistry::FullText() {
  return fmt::format("世界数量已达上限（{0} 个），请先删除不用的世界", kMaxWorlds);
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
  // An attempt counts: a failed one is retried by the pending write.
  savedEpoch_ = Storage::folderEpoch();
  if (stuck_) {
    Log::Error("{0} 的损坏文件无法另存，未写入以免覆盖", kFileName);
    return false;
  }
  if (!repaired_.ReadyToOverwrite() || !SaveFile::Write(path_, ToJson(data))) {
    Log::Error("保存世界数据失败，数据保留在内存中，稍后重试");
    writePending_ = true;
    return false;
  }
  writePending_ = false;
  loadedFromOlder_ = false;
  return true;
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
  if (Full(data.worlds.size())) {
    Log::Info("{0}", FullText());
    return std::nullopt;
  }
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
  MarkPlayedNow(w);
}

void WorldRegistry::MarkPlayedNow(WorldSaveData& w) {
  // A clock set back must not move the creation (the loader would take a
  // last play before it for a damaged date and move the creation back for
  // good): the last play is now, but never before the creation. Now() is
  // already no later than the last date a file can hold.
  LocalDateTime now = LocalDateTime::Now();
  w.lastPlayTime = LocalDateTime::Before(now, w.createdTime) ? w.createdTime : now;
}

}  // namespace vd
