// WorldRegistry: the player's worlds as "worlds.json" keeps them (the
// WorldManagerData record), loaded, written, created and deleted, with no
// engine part involved.
//
// Changes are made in memory; Save writes the whole registry, pretty-printed
// and atomically, from a copy handed to the BackgroundWriter, and the world
// manager calls it after every change. A file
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
//
// A world's ecosystem history (its population samples and marks) lives in
// a file of its own beside the registry, "WorldHistory/<world id>.json":
// after hours of play it is hundreds of kilobytes that change by one sample
// while the rest of the registry changes with every save. Save writes a
// history only when a sample or a mark was added since its last write, on
// the same writer, before the registry; the registry then leaves it out.
// A history is read when its world is entered (LoadHistory), through the
// same generations as the registry, so a damaged history file costs at
// most the history (its previous generation, else what reads whole, else
// nothing), never the world. A registry written before histories had files
// of their own keeps each world's history inside until that world's file
// is on disk. Deleting a world deletes its history file.
#pragma once

#include <map>
#include <memory>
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
  // Where the worlds' histories are, beside the registry; and what the
  // player calls one.
  static constexpr const char* kHistoryFolder = "WorldHistory";
  static constexpr const char* kHistoryTitle = "生态记录";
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
  // Hands a copy of the registry to the BackgroundWriter, after the
  // history of every world that gained a sample or a mark since its last
  // write (none when `withHistories` is false: the caller holds them back
  // to write them less often). False (and logged) when the file is stuck or
  // waits for its repaired copy, or the write is known to have failed (at
  // once without the writer's thread; in a threaded run, the last write
  // finished so far).
  bool Save(bool withHistories = true);
  // Save, then waits for the disk: false when that write failed.
  bool SaveAndWait();
  bool writePending() const { return status_->pending; }
  // The load came from the previous generation or a salvage: the newest
  // file is gone (kept aside) until the registry is written again.
  bool loadedFromOlder() const { return loadedFromOlder_; }
  // The data folder was made again since the last write (it was deleted
  // while the game ran): the registry is to be written again from memory.
  bool folderRemade() const { return savedEpoch_ != Storage::folderEpoch(); }
  const std::string& path() const { return path_; }

  WorldSaveData* Find(std::string_view worldId);

  // The file of a world's history: in kHistoryFolder beside the registry,
  // named by the world's id (an id that is no plain file name goes by its
  // digest).
  std::string HistoryPathFor(std::string_view worldId) const;
  // Puts the world's history from its own file into its record, unless the
  // record holds it already (read before, made in this run, or still inside
  // the registry). Samples and marks past the world's time are left out: a
  // history is written before the registry, so a crash between the two
  // leaves it a little ahead.
  void LoadHistory(WorldSaveData& world);
  // Whether the record holds the world's whole history.
  bool historyInMemory(std::string_view worldId) const;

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
  // this one, and (on the writer, in its turn) the world's history file;
  // false when no record had it.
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
  // What the last write of a history held, to tell whether it grew since.
  struct HistoryStamp {
    size_t samples = 0;
    float end = 0;  // the newest sample's end
    size_t marks = 0;
    float lastMark = 0;
    bool operator==(const HistoryStamp&) const = default;
  };
  static HistoryStamp StampOf(const WorldSaveData& world);
  struct HistoryFile {
    bool inMemory = false;   // the record holds the world's whole history
    bool inOwnFile = true;   // its file holds it: the registry leaves it out
    bool stuck = false;      // unreadable and not kept aside: never written over
    std::optional<HistoryStamp> written;  // as last handed over; none: to be written
    RepairedFile repaired;
  };
  struct WriteStatus {
    bool pending = false;
    std::map<std::string, HistoryFile, std::less<>> histories;  // by world id
  };
  void StartHistory(const std::string& worldId);
  // The record holds the world's whole history, and only the registry's file does.
  void KeepHistoryInRegistry(const std::string& worldId);
  void SaveHistories();
  // Shared with the outcomes of writes still on their way, which may come
  // back after the registry is gone.
  std::shared_ptr<WriteStatus> status_ = std::make_shared<WriteStatus>();
  bool loadedFromOlder_ = false;
  uint64_t savedEpoch_ = 0;
  std::optional<RandomStream> seeds_;  // started at the first draw
};

}  // namespace vd
