// SaveManager: load, save, delete and the one-second automatic save.
#include "worlds/save_manager.h"

#include "platform/log.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "worlds/save_file.h"

namespace vd {

// Keeps the account record in memory and its slot file in step. Awake loads the current slot or
// takes the defaults, then starts the periodic save. Writes go through SaveGame, which relies on
// what LoadGame noted about the slot (stuck, or repaired with a copy still due), so an existing
// slot must be loaded before it is first saved.
std::string SaveManager::SlotFile(int slot) {
  return fmt::format("SaveSlots/savefile_slot{0}.json", slot);
}

bool SaveManager::SaveGame(const GameData& data, int slot) {
  lastAttempt_ = Time::unscaledTimeAsDouble();
  // An attempt counts: a failed one is retried a second later.
  if (slot == kCurrentSlot) savedEpoch_ = Storage::folderEpoch();
  // Leaves retryPending_ unset: nothing here takes a slot out of stuckSlots_, so a retry would
  // only be refused again.
  if (stuckSlots_.count(slot)) {
    Log::Error("存档槽 {0} 的损坏文件无法另存，未写入以免覆盖", slot);
    return false;
  }
  auto repaired = repairedSlots_.find(slot);
  // A slot without an entry was never loaded here and has no original to keep. While a copy is
  // still due, the condition below stops before the write.
  bool mayOverwrite = repaired == repairedSlots_.end() || repaired->second.ReadyToOverwrite();
  if (!mayOverwrite || !SaveFile::Write(SlotFile(slot), ToJson(data))) {
    Log::Error("保存存档槽 {0} 失败，数据保留在内存中，稍后重试", slot);
    if (slot == kCurrentSlot) retryPending_ = true;
    return false;
  }
  if (slot == kCurrentSlot) retryPending_ = false;
  Log::Info("游戏已保存到存档槽 {0}！", slot);
  return true;
}

std::optional<GameData> SaveManager::LoadGame(int slot) {
  RecordLoad<GameData> load = LoadRecordGenerations(SlotFile(slot), kPlayerTitle, 2,
                                                    MergeMissingMembers, GameDataFromJson);
  switch (load.file.status) {
    case SaveFileStatus::Missing:
      Log::Warning("存档槽 {0} 未找到存档文件！正在初始化默认存档...", slot);
      return std::nullopt;
    case SaveFileStatus::Stuck:
      stuckSlots_.insert(slot);
      return std::nullopt;
    case SaveFileStatus::KeptAside:
      return std::nullopt;
    case SaveFileStatus::Loaded:
      break;
  }
  // Runs even without warnings, since Check also counts the parser's repeated keys and clears what
  // an earlier load of this slot left waiting.
  repairedSlots_[slot].Check(SlotFile(slot), load.file, std::move(load.issues.warnings));
  loadedFromOlder_ = load.file.source != Generation::Newest;
  Log::Info("游戏已从存档槽 {0} 加载！", slot);
  return load.record;
}

bool SaveManager::DeleteSave(int slot) {
  if (!Storage::Exists(SlotFile(slot))) {
    Log::Warning("没有找到存档槽 {0} 的存档文件！", slot);
    return true;
  }
  if (!Storage::Delete(SlotFile(slot))) {
    Log::Error("存档槽 {0} 的存档无法删除: {1}", slot, Storage::PathFor(SlotFile(slot)));
    return false;
  }
  Log::Info("存档槽 {0} 的存档已删除！", slot);
  return true;
}

void SaveManager::Awake() {
  DontDestroyOnLoad(gameObject());
  slotFolderPath_ = Storage::PathFor("SaveSlots");
  if (!Storage::CreateFolder("SaveSlots")) Log::Error("无法创建存档文件夹 {0}", slotFolderPath_);
  if (std::optional<GameData> loaded = LoadGame(kCurrentSlot)) {
    gameData = *loaded;
    // What stood in for a damaged file becomes the newest again at once.
    if (loadedFromOlder_) SaveGame(gameData, kCurrentSlot);
  } else {
    gameData = GameData::Default();
    // After a stuck load this save is refused, and the defaults live in memory only.
    SaveGame(gameData, kCurrentSlot);
  }
  StartCoroutine(AutoSave());
}

Routine SaveManager::AutoSave() {
  for (;;) {
    co_await WaitSeconds(kAutoSaveInterval);
    if (SaveGame(gameData, kCurrentSlot)) Log::Info("游戏数据已自动保存！");
  }
}

// SaveGame stamps lastAttempt_ and savedEpoch_ even when it fails, which keeps this from writing
// every frame: a write that fails at 10.0 is retried on the first frame at 11.0 or later.
void SaveManager::Update() {
  // Also when the data folder was made again under a stopped clock.
  if ((retryPending_ && Time::unscaledTimeAsDouble() - lastAttempt_ >= kAutoSaveInterval) ||
      savedEpoch_ != Storage::folderEpoch())
    SaveGame(gameData, kCurrentSlot);
}

void SaveManager::OnApplicationPause(bool paused) {
  if (paused) SaveGame(gameData, kCurrentSlot);
}

void SaveManager::OnApplicationFocus(bool focused) {
  if (!focused) SaveGame(gameData, kCurrentSlot);
}

void SaveManager::OnDestroy() {
  SaveGame(gameData, kCurrentSlot);
}

}  // namespace vd
