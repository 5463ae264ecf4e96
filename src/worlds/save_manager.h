// SaveManager: the account record (GameData) and its slot file
// "SaveSlots/savefile_slot{slot}.json" in the private data folder.
//
// Invariants: after Awake, `gameData` always holds a usable record (loaded,
// or the first-launch defaults) and the slot folder exists. The record is
// written every second of scaled game time, and also when the app is paused,
// loses focus or the manager goes away, so nothing bought or earned is lost
// to a quit. A write that fails keeps the data in memory and is tried again
// a second of real time later, even while the game clock is stopped. A slot
// file that loaded with repairs is kept as a copy before it is first written
// over, and not written over until that copy exists.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/singleton.h"
#include "worlds/save_data.h"
#include "worlds/save_file.h"

namespace vd {

class SaveManager : public Manager<SaveManager> {
 public:
  static constexpr int kCurrentSlot = 1;
  static constexpr float kAutoSaveInterval = 1;
  // The slot file, as the player is told about it.
  static constexpr const char* kPlayerTitle = "账户存档";

  // Public: other parts change fields directly, then call SaveGame.
  GameData gameData = GameData::Default();

  // "SaveSlots/savefile_slot{slot}.json", relative to the data folder.
  static std::string SlotFile(int slot);
  const std::string& slotFolderPath() const { return slotFolderPath_; }
  int currentSlot() const { return kCurrentSlot; }

  // True when the file was written.
  bool SaveGame(const GameData& data, int slot);
  // None when there is no usable file for the slot (missing, or damaged and
  // kept aside).
  std::optional<GameData> LoadGame(int slot);
  // False (and logged) when the file is there but could not be removed.
  bool DeleteSave(int slot);
  // Writes gameData to the current slot.
  bool Save() { return SaveGame(gameData, kCurrentSlot); }
  // The account's player records, null without a save manager; changes
  // reach the disk with the next autosave.
  static PlayerRecords* Records() {
    SaveManager* s = Instance();
    return s ? &s->gameData.playerRecords : nullptr;
  }

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnDestroy() override;

 private:
  Routine AutoSave();

  std::string slotFolderPath_;
  // Slots whose damaged file could not be moved aside: never written over.
  std::set<int> stuckSlots_;
  // Slots whose file loaded with repairs: its original is kept before the
  // first write over it.
  std::map<int, RepairedFile> repairedSlots_;
  bool retryPending_ = false;
  bool loadedFromOlder_ = false;  // the last load came from a previous generation or a salvage
  uint64_t savedEpoch_ = 0;  // Storage::folderEpoch() at the last write of the current slot
  double lastAttempt_ = 0;  // unscaled clock
};

}  // namespace vd
