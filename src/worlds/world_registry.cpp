// WorldRegistry: "worlds.json" read and written through SaveFile, worlds
// created, found and deleted in memory.
#include "worlds/world_registry.h"

#include <algorithm>
#include <filesystem>

#include "platform/background_writer.h"
#include "platform/frame_probe.h"
#include "platform/log.h"
#include "platform/sha256.h"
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

bool HasHistory(const WorldSaveData& w) {
  return w.ecosystem && (!w.ecosystem->samples.empty() || !w.ecosystem->marks.empty());
}

// A history file holds the samples and marks and the world's time they
// were written at, which its own reader checks them against.
Json HistoryJson(const EcosystemRecord& history) {
  Json full = ToJson(history);
  Json out = Json::object();
  for (const char* key : {"worldTime", "samples", "marks"}) out[key] = std::move(full[key]);
  return out;
}

// Nothing of a history may reach past its world's time.
size_t CutAfter(EcosystemRecord& history, float worldTime) {
  const size_t before = history.samples.size() + history.marks.size();
  std::erase_if(history.samples, [&](const PopulationSample& s) {
    return static_cast<double>(s.time) + s.span > static_cast<double>(worldTime);
  });
  std::erase_if(history.marks, [&](const HistoryMark& m) { return m.time > worldTime; });
  return before - history.samples.size() - history.marks.size();
}

EcosystemRecord HistoryFromJson(const Json& root, LoadIssues& issues) {
  return EcosystemRecordFromJson(root, issues);
}

bool PlainFileName(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '-' || c == '_';
  });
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
  // Outcomes still on their way belong to the records this load replaces.
  auto fresh = std::make_shared<WriteStatus>();
  fresh->pending = status_->pending;
  status_ = std::move(fresh);
  if (!load.record) return;
  data = std::move(*load.record);
  repaired_.Check(path_, load.file, std::move(load.issues.warnings));
  // A registry of before history files holds each world's history: it
  // stays there until the world's own file is written.
  for (const WorldSaveData& w : data.worlds)
    if (HasHistory(w)) KeepHistoryInRegistry(w.worldId);
}

std::string WorldRegistry::HistoryPathFor(std::string_view worldId) const {
  const std::string name =
      PlainFileName(worldId) ? std::string(worldId) : "id-" + Sha256Hex(worldId).substr(0, 32);
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path() / kHistoryFolder;
  return (folder / (name + ".json")).string();
}

WorldRegistry::HistoryStamp WorldRegistry::StampOf(const WorldSaveData& w) {
  HistoryStamp s;
  if (!w.ecosystem) return s;
  const EcosystemRecord& e = *w.ecosystem;
  s.samples = e.samples.size();
  if (!e.samples.empty()) s.end = e.samples.back().time + e.samples.back().span;
  s.marks = e.marks.size();
  if (!e.marks.empty()) s.lastMark = e.marks.back().time;
  return s;
}

void WorldRegistry::StartHistory(const std::string& worldId) {
  // A new world's history starts empty: nothing to read, nothing to write yet.
  HistoryFile& h = status_->histories[worldId];
  h = HistoryFile{};
  h.inMemory = true;
  h.written = HistoryStamp{};
}

void WorldRegistry::KeepHistoryInRegistry(const std::string& worldId) {
  HistoryFile& h = status_->histories[worldId];
  h.inMemory = true;
  h.inOwnFile = false;
}

bool WorldRegistry::historyInMemory(std::string_view worldId) const {
  const auto it = status_->histories.find(worldId);
  return it != status_->histories.end() && it->second.inMemory;
}

void WorldRegistry::LoadHistory(WorldSaveData& w) {
  HistoryFile& h = status_->histories[w.worldId];
  if (h.inMemory) return;
  h.inMemory = true;
  h.inOwnFile = true;
  const std::string path = HistoryPathFor(w.worldId);
  // Salvage goes down to whole samples and marks; a file far above the
  // longest history a world keeps is damage.
  RecordLoad<EcosystemRecord> load = LoadRecordGenerations(
      path, kHistoryTitle, 2, MergeMissingMembers, HistoryFromJson, kMaxWorldBytes);
  if (load.file.status == JsonFileStatus::Stuck) h.stuck = true;
  if (!load.record) {
    // Missing, or lost and kept aside: the history starts again from here.
    h.written = load.file.status == JsonFileStatus::Missing ? std::optional(StampOf(w)) : std::nullopt;
    return;
  }
  h.repaired.Check(path, load.file, std::move(load.issues.warnings));
  if (!w.ecosystem) return;  // a world never recorded (its registry is older than the file)
  EcosystemRecord& read = *load.record;
  const size_t cut = CutAfter(read, w.ecosystem->worldTime);
  if (cut > 0)
    Log::Info("世界 {0} 的生态记录有 {1} 项晚于世界时间，未载入", Log::Outside(w.worldId), cut);
  w.ecosystem->samples = std::move(read.samples);
  w.ecosystem->marks = std::move(read.marks);
  // What stood in for a damaged newest file becomes the newest again.
  h.written = load.file.source == Generation::Newest && cut == 0 ? std::optional(StampOf(w))
                                                                  : std::nullopt;
}

void WorldRegistry::SaveHistories() {
  std::weak_ptr<WriteStatus> status = status_;
  for (const WorldSaveData& w : data.worlds) {
    if (!w.ecosystem) continue;
    const auto it = status_->histories.find(w.worldId);
    if (it == status_->histories.end() || !it->second.inMemory || it->second.stuck) continue;
    HistoryFile& h = it->second;
    const HistoryStamp stamp = StampOf(w);
    if (h.written == stamp || !h.repaired.ReadyToOverwrite()) continue;
    h.written = stamp;
    auto history = std::make_shared<EcosystemRecord>();
    history->worldTime = w.ecosystem->worldTime;
    history->samples = w.ecosystem->samples;
    history->marks = w.ecosystem->marks;
    BackgroundWriter::HandOver(
        HistoryPathFor(w.worldId), [history] { return DumpJson(HistoryJson(*history)); },
        [status, id = w.worldId](bool ok) {
          std::shared_ptr<WriteStatus> s = status.lock();
          if (!s) return;
          const auto at = s->histories.find(id);
          if (at == s->histories.end()) return;  // the world went meanwhile
          // On disk: the registry may leave it out. Else it is tried again.
          if (ok) at->second.inOwnFile = true;
          else at->second.written.reset();
        });
  }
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
  StartHistory(data.worlds.back().worldId);
  return true;
}

uint64_t WorldRegistry::NewSeed() {
  // Keeps the seeds' sequence apart from the game's own stream of the same seed.
  constexpr uint64_t kSeedSalt = 0x57A7ED5EEDF0AB1Eull;
  // Started once and then continued; starting it anew on each call would hand every world the same
  // seed.
  if (!seeds_) seeds_.emplace(Random::seed() ^ kSeedSalt);
  return (static_cast<uint64_t>(seeds_->NextUInt()) << 32) | seeds_->NextUInt();
}

bool WorldRegistry::EnsureSeed(WorldSaveData& world) {
  if (world.worldSeed) return false;
  world.worldSeed = NewSeed();
  return true;
}

bool WorldRegistry::Save(bool withHistories) {
  const ProbeTimer probe(FrameCause::Save);
  // An attempt counts: a failed one is retried by the pending write.
  savedEpoch_ = Storage::folderEpoch();
  if (stuck_) {
    Log::Error("{0} 的损坏文件无法另存，未写入以免覆盖", kFileName);
    return false;
  }
  if (!repaired_.ReadyToOverwrite()) {
    Log::Error("保存世界数据失败，数据保留在内存中，稍后重试");
    status_->pending = true;
    return false;
  }
  // The newest file is written again: a failure leaves the write pending,
  // and the pending write retries it.
  loadedFromOlder_ = false;
  // A history put into a record from outside (not read from a file of its
  // own) stays in the registry until its file is written.
  for (const WorldSaveData& w : data.worlds)
    if (HasHistory(w) && !status_->histories.contains(w.worldId)) KeepHistoryInRegistry(w.worldId);
  // Histories go first: the registry leaves one out only once it is on disk.
  if (withHistories) SaveHistories();
  // The copy is the main thread's whole share: building the text and the
  // disk's wait happen on the writer's thread.
  auto copy = std::make_shared<WorldManagerData>(data);
  for (WorldSaveData& w : copy->worlds) {
    const auto h = status_->histories.find(w.worldId);
    if (w.ecosystem && (h == status_->histories.end() || h->second.inOwnFile)) {
      w.ecosystem->samples.clear();
      w.ecosystem->marks.clear();
    }
  }
  std::shared_ptr<const WorldManagerData> snapshot = std::move(copy);
  std::weak_ptr<WriteStatus> status = status_;
  return SaveFile::WriteInBackground(
      path_, [snapshot] { return ToJson(*snapshot); },
      [status](bool ok) {
        if (!ok) Log::Error("保存世界数据失败，数据保留在内存中，稍后重试");
        if (std::shared_ptr<WriteStatus> s = status.lock()) s->pending = !ok;
      },
      kMaxFileBytes);
}

bool WorldRegistry::SaveAndWait() {
  if (!Save()) return false;
  BackgroundWriter::Flush();
  return !status_->pending;
}

// The pointer refers to an element of the vector, so adding or removing a world can leave it
// dangling.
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
  // Only row 0 can be free: with an empty registry row 1 still costs its table price, and with one
  // world present row 0 does too.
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
  StartHistory(id);
  return Created{std::move(id), price->cost};
}

bool WorldRegistry::Delete(std::string_view id) {
  // A copy: the caller's text may be the id of the very record removed.
  const std::string worldId(id);
  size_t removed =
      std::erase_if(data.worlds, [&](const WorldSaveData& w) { return w.worldId == worldId; });
  if (data.currentWorldId == worldId) data.currentWorldId.reset();
  if (removed == 0) return false;
  status_->histories.erase(worldId);
  BackgroundWriter::HandOverRemoval(HistoryPathFor(worldId));
  return true;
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
