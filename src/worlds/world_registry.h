// WorldRegistry: the player's worlds as "worlds.json" keeps them (the
// WorldManagerData record), loaded, written, created and deleted, with no
// engine part involved.
//
// Changes are made in memory; Save writes the whole registry, pretty-printed
// and atomically, and the world manager calls it after every change. A file
// that cannot be read is kept aside by SaveFile and the registry starts
// empty; when even that move failed the file is "stuck" and never written
// over for the rest of the session. A file that loaded with repairs is kept
// as a copy before it is first written over (RepairedFile); until that copy
// exists the registry is not written. A failed write keeps the data in memory
// and leaves writePending() true until a later Save succeeds. World ids are
// unique: a new one is drawn again until it is. A damaged file gives way to
// its previous generation, or to the worlds that read whole in either
// (SaveFile::ReadGenerations), and the player is told. Every world is made with a
// seed (typed by the player, or drawn from a stream of the registry's own,
// seeded from the game's seed, so drawing one never moves the simulation's
// stream); a record from before seeds gets one when it is next entered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/random.h"
#include "platform/storage.h"
#include "worlds/save_data.h"
#include "worlds/save_file.h"

namespace vd {

class WorldRegistry {
 public:
  static constexpr const char* kFileName = "worlds.json";
  static constexpr const char* kDefaultWorldName = "我的第一个世界";
  // The file, as the player is told about it.
  static constexpr const char* kPlayerTitle = "世界存档";
  // Far more worlds than anyone plays (each costs diamonds), and few enough
  // that the largest registry accepted loads in well under two seconds: a
  // file with more keeps the first ones (its original kept aside), and no
  // world is made past it.
  static constexpr size_t kMaxWorlds = 1000;
  // The largest registry file read; a larger one is refused like any damaged
  // file (the previous generation stands in). See the save benchmark.
  static constexpr size_t kMaxFileBytes = size_t{32} << 20;
  static bool Full(size_t worlds) { return worlds >= kMaxWorlds; }
  // Why a world could not be made, for the wizard.
  static std::string FullText();

  WorldManagerData data;

  // Reads the registry from `path` (relative to the data folder, or
  // absolute). A missing or unusable file gives an empty registry; fields
  // that had to fall back are logged as warnings.
  void Load(std::string path);
  // Adds the default world (smallest size, normal mode, free) when the
  // registry holds none; true when it did.
  bool AddDefaultWorldIfEmpty();
  // False (and logged) when the write failed or the file is stuck.
  bool Save();
  bool writePending() const { return writePending_; }
  // The load came from the previous generation or a salvage: the newest
  // file is gone (kept aside) until the registry is written again.
  bool loadedFromOlder() const { return loadedFromOlder_; }
  // The data folder was made again since the last write (it was deleted
  // while the game ran): the registry is to be written again from memory.
  bool folderRemade() const { return savedEpoch_ != Storage::folderEpoch(); }
  const std::string& path() const { return path_; }

  WorldSaveData* Find(std::string_view worldId);

  // What a new world of this size costs now: nothing for the smallest size
  // while the registry is empty, else its row's price. None for a size that
  // is no row of AvailableWorldSizes (priced by the table, never by the copy
  // handed in).
  struct Price {
    size_t row = 0;
    int cost = 0;
  };
  static std::optional<Price> PriceOf(const WorldSize& size, bool registryEmpty);

  struct Created {
    std::string worldId;
    int cost = 0;
  };
  // Appends a new world of that size and mode, paid from `diamonds`, with
  // `seed` or a new one. None, with nothing changed, when `diamonds` are
  // short ("钻石不足" logged), the size is unknown or the registry is Full.
  std::optional<Created> Create(const std::string& worldName, const WorldSize& size,
                                GameMode gameMode, int& diamonds,
                                std::optional<uint64_t> seed = std::nullopt);
  // A seed for a new world.
  uint64_t NewSeed();
  // Gives the world a seed when it has none (a record from before seeds);
  // true when it did.
  bool EnsureSeed(WorldSaveData& world);
  // Removes every record with this id, and the stored current id when it is
  // this one; false when no record had it.
  bool Delete(std::string_view worldId);

  // A world that died out starts over: its population lists, counters, DNA
  // and species levels go and it counts as never started; its name, size,
  // mode, creation time, play time and skill trees stay.
  static void ResetProgress(WorldSaveData& world);
  // The world was played now: its last play moves to the local clock, kept
  // between its creation (which never changes) and the last date a save
  // file can hold, whatever the clock says.
  static void MarkPlayedNow(WorldSaveData& world);

  // Reads a registry record, keeping at most kMaxWorlds worlds.
  static WorldManagerData FromJson(const Json& root, LoadIssues& issues);

 private:
  std::string path_;
  RepairedFile repaired_;
  bool stuck_ = false;
  bool writePending_ = false;
  bool loadedFromOlder_ = false;
  uint64_t savedEpoch_ = 0;
  std::optional<RandomStream> seeds_;  // started at the first draw
};

}  // namespace vd
