// The save records: the account record kept in the slot file and the world
// registry kept in "worlds.json", with their JSON form.
//
// Every record writes its fields in declaration order under the field's own
// name. Each record's fields are listed once (save_data.cpp), with the rule a
// stored value must keep, and both writing and reading walk that one list.
// The per-species groups are arrays indexed by SpeciesIndex; the file keeps
// them as flat keys under the species' prefix ("redCreature",
// "greenAttackLevel", "yellowSkillTreeData"). Reading is forgiving but never
// trusting: a missing field keeps its
// default, an unknown key is ignored and reported, and a field of the wrong type or with
// a value the game cannot use (a negative count, a size that is not one of
// AvailableWorldSizes, a mode or species outside its enumeration) is replaced
// by a safe value and reported in LoadIssues. Values the game's rules could
// never have produced are clamped the same way (or their entry dropped), so
// after FromJson every record satisfies the invariants below, whatever text
// it came from:
//   - counts, levels, DNA and play time are >= 0 and every float is finite;
//   - levels are at most kMaxLevel, diamonds and account DNA at most
//     kMaxCurrency, world DNA at most kMaxWorldDna;
//   - WorldSaveData::worldSize equals one row of AvailableWorldSizes();
//   - every position lies in its world's area (PositionBounds), a world holds
//     at most PopulationCap entries in each of its four lists and at most
//     kMaxWorldEntries in all four together (the first ones kept), and its
//     counters stay within what that population could have counted;
//   - a creature's health and hunger lie within its species' reach
//     (CreatureBounds) and its stamina is the 100 every save writes;
//   - dates are real calendar days, and a world is not created after it was
//     last played;
//   - a world's play time is at most the wall-clock time from its creation
//     to its last play, plus kLocalClockShift;
//   - a world name has at most kMaxWorldNameLength characters;
//   - every enumeration value is one of its named values;
//   - world ids in a WorldManagerData are non-empty, at most kMaxIdLength
//     bytes and unique.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/math.h"
#include "simulation/game_enums.h"

namespace vd {

// Species and game modes are stored as JSON numbers.

// Warnings collected while reading a record: one line per field that had to
// fall back, naming the field by its path ("worlds[1].gameMode").
struct LoadIssues {
  std::vector<std::string> warnings;
  void Add(const std::string& path, const std::string& what);
};

// ---------------------------------------------------------------- bounds

// The highest attribute, boost and skill level: the DNA price table has ten
// rows, the skill nodes a maxLevel of 10, and the developer cheat's "full
// level" is 10.
inline constexpr int32_t kMaxLevel = 10;
// Diamonds and account DNA: 100 per rewarded ad and at most 10,000 per
// developer cheat; a billion is ten million ads, and every addition
// saturates there, far from the overflow of the stored 32-bit integer.
inline constexpr int32_t kMaxCurrency = 1'000'000'000;
// The world's DNA balance, a float: the same ceiling as the account's.
inline constexpr float kMaxWorldDna = 1e9f;
// The main screens show names of up to this many characters (code points).
inline constexpr size_t kMaxWorldNameLength = 10'000;
// World and skill ids are 36-character GUIDs or short node names.
inline constexpr size_t kMaxIdLength = 64;
// Entries per square unit of a world's area that its saved lists may hold:
// 10,000 creatures in the smallest world, the population the simulation is
// built to run in one frame.
inline constexpr float kMaxEntriesPerUnitArea = 100;
// Entries a world's four saved lists hold together, the first ones kept (a
// save keeps the same ones): the smallest world's whole population. The
// saved population is the world's record only (every visit starts from a
// fresh one), and with every other part of a record bounded too, one world
// takes at most kMaxWorldBytes of the registry however far it grew, so that
// one world cannot crowd the others out of the registry's file.
inline constexpr size_t kMaxWorldEntries = 10'000;
inline constexpr size_t kMaxWorldBytes = size_t{5} << 20;
// Play time is counted in real seconds between the creation and the last
// play, both read from the local clock; local clocks in two time zones differ
// by up to 26 hours (UTC-12 to UTC+14), a daylight-saving change by one, so a
// player who travels or lives through a change can have played this much
// longer than the dates say.
inline constexpr double kLocalClockShift = 26 * 3600.0;

// Adds `amount` to a stored amount, saturating at 0 and `cap`.
int32_t SaturatingAdd(int32_t value, int64_t amount, int32_t cap = kMaxCurrency);
float SaturatingAdd(float value, double amount, float cap = kMaxWorldDna);

// A wall-clock moment in local time, to the second. Stored as text
// "yyyy-MM-ddTHH:mm:ss".
struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

  // The local clock now, never past the last moment a stored date can hold
  // (9999-12-31T23:59:59): a clock set beyond it writes that moment.
  static LocalDateTime Now();
  // Where Now() reads the wall clock (seconds since the epoch): std::time
  // unless set, so that a test can put the clock anywhere. Null puts it back.
  using WallClock = std::time_t (*)();
  static void SetWallClock(WallClock clock);
  // None unless the text is a real calendar day and time of day.
  static std::optional<LocalDateTime> Parse(const std::string& text);
  static bool Before(const LocalDateTime& a, const LocalDateTime& b);
  // Wall-clock seconds from `a` to `b` (negative when `b` is earlier).
  static double SecondsBetween(const LocalDateTime& a, const LocalDateTime& b);
  // The moment `count` seconds (>= 0, whole seconds counted) before this
  // one, no earlier than 0000-01-01T00:00:00.
  LocalDateTime SecondsEarlier(double count) const;
  std::string ToString() const;
  std::string DateText(char separator = '-') const;  // "yyyy-MM-dd"
  std::string DateMinuteText() const;               // "yyyy-MM-dd HH:mm"
  std::string ShortText() const;                    // "MM/dd HH:mm"
  bool operator==(const LocalDateTime&) const = default;
};

// A new random id: 36 lower-case hex digits and hyphens, 8-4-4-4-12. Drawn
// from the operating system, not from the game's seeded generator, so two
// runs with the same seed never hand out the same id.
std::string NewGuid();

struct CreatureAttributes {
  int32_t hungerResistanceLevel = 0;
  int32_t maxHealthLevel = 0;
  int32_t maxStaminaLevel = 0;
  int32_t attackLevel = 0;
  int32_t defenseLevel = 0;
  int32_t movementLevel = 0;
  int32_t matingTimeReductionLevel = 0;
  int32_t eggLayingIncreaseLevel = 0;
  int32_t eggHatchingTimeReductionLevel = 0;
  bool operator==(const CreatureAttributes&) const = default;
};

// One entry per species, indexed by SpeciesIndex.
template <typename T>
using PerSpecies = std::array<T, kAllCreatureTypes.size()>;

template <typename T>
T& OfSpecies(PerSpecies<T>& all, CreatureType species) {
  assert(IsSpecies(species) && "only the three species have a save entry");
  return all[static_cast<size_t>(SpeciesIndex(species))];
}
template <typename T>
const T& OfSpecies(const PerSpecies<T>& all, CreatureType species) {
  assert(IsSpecies(species) && "only the three species have a save entry");
  return all[static_cast<size_t>(SpeciesIndex(species))];
}

// The player's own figures over every world, for the record panel. Kept
// after the account's other fields; a file without them reads as zeros.
struct PlayerRecords {
  int32_t maxCreaturesAlive = 0;   // the most alive at once in any world
  float longestWorldPlayTime = 0;  // seconds: the longest any world was played
  int32_t eggsHatched = 0;
  float totalPlayTime = 0;    // seconds, every world together
  int32_t worldsCreated = 0;  // deleted ones included
  int32_t missionsCompleted = 0;
  float dnaEarned = 0;  // world DNA and account DNA, from every source
  int32_t diamondsEarned = 0;
  int32_t adsWatched = 0;  // rewarded videos watched to the end
  bool operator==(const PlayerRecords&) const = default;
};

struct GameData {
  int32_t diamondCount = 0;
  int32_t dnaCount = 0;
  // Stored as "redCreature", "greenCreature", "yellowCreature".
  PerSpecies<CreatureAttributes> creatureAttributes;
  PlayerRecords playerRecords;
  bool operator==(const GameData&) const = default;

  CreatureAttributes& Attributes(CreatureType s) { return OfSpecies(creatureAttributes, s); }
  const CreatureAttributes& Attributes(CreatureType s) const {
    return OfSpecies(creatureAttributes, s);
  }

  // The record of a first launch: 500 diamonds and each species' starting levels.
  static GameData Default();

  // Every gain or spending of diamonds and account DNA goes through these:
  // they saturate at 0 and kMaxCurrency.
  // (gains count into the player's records too).
  void AddDiamonds(int64_t amount);
  void AddDna(int64_t amount);
};

struct WorldSize {
  std::string name;
  float width = 0;
  float height = 0;
  int32_t diamondCost = 0;
  bool operator==(const WorldSize&) const = default;
};

// The four sizes a world can have, smallest first; row 0 is the default world's.
const std::array<WorldSize, 4>& AvailableWorldSizes();

struct CreatureData {
  CreatureType type = CreatureType::Red;
  Vector2 position;
  float health = 0;
  float hunger = 0;
  float stamina = 100;
  bool isMale = false;
  bool operator==(const CreatureData&) const = default;
};

struct TreeData {
  Vector2 position;
  float nextFruitDropTime = 0;
  bool operator==(const TreeData&) const = default;
};

struct SkillUnlockData {
  std::string skillId;
  bool unlocked = false;
  bool operator==(const SkillUnlockData&) const = default;
};

struct SkillLevelData {
  std::string skillId;
  int32_t level = 0;
  bool operator==(const SkillLevelData&) const = default;
};

// One species' skill tree inside a world record. The two maps are working
// copies for the tree logic and are never written; two trees are equal when
// they would be written alike.
struct SkillTreeSaveData {
  CreatureType creatureType = CreatureType::Red;
  std::vector<SkillUnlockData> unlockedSkillsList;
  std::vector<SkillLevelData> skillLevelsList;
  std::map<std::string, bool> unlockedSkills;
  std::map<std::string, int32_t> skillLevels;
  bool operator==(const SkillTreeSaveData& o) const;
};

// One species' DNA boost levels in a world: attack (damage), defence
// (health), speed and reproduction. Stored flat in the world record under the
// species' prefix: "redAttackLevel", "redDefenseLevel", "redSpeedLevel", and,
// after the skill trees (older files end before them; absent reads as 0),
// "redReproductionLevel".
struct SpeciesLevels {
  int32_t attackLevel = 0;
  int32_t defenseLevel = 0;
  int32_t speedLevel = 0;
  int32_t reproductionLevel = 0;
  bool operator==(const SpeciesLevels&) const = default;
};

// ---------------------------------------------------------------- the world's ecological record

// The newest stored history a world keeps: its samples and marks (the
// history keeps fewer; a longer list is cut on reading) and the longest
// mark label.
inline constexpr size_t kMaxStoredSamples = 4096;
inline constexpr size_t kMaxStoredMarks = 4096;
inline constexpr size_t kMaxMarkLabelLength = 64;
// A world's game time and any count in its history: far beyond what a
// world can live or hold.
inline constexpr float kMaxWorldTime = 1e9f;
inline constexpr float kMaxHistoryCount = 1e9f;

// A stretch of a world's population history: the mean of each count over
// the game seconds [time, time + span) of the world's life.
struct PopulationSample {
  float time = 0;
  float span = 0;
  // Stored as "red", "green", "yellow".
  PerSpecies<float> creatures{};
  float fruit = 0;
  float eggs = 0;
  bool operator==(const PopulationSample&) const = default;
};

// What a mark on the history stands for.
enum class HistoryMarkKind : int32_t {
  EventStarted = 0,
  EventEnded = 1,
  LevelBought = 2,
  SkillBought = 3,
  ShopBought = 4,
  SpeciesExtinct = 5,
  VisitStarted = 6,  // the world was entered, with a fresh population
};

struct HistoryMark {
  float time = 0;  // the world's game time
  HistoryMarkKind kind = HistoryMarkKind::EventStarted;
  std::string label;  // what happened, as the history shows it
  bool operator==(const HistoryMark&) const = default;
};

// One species' hatchings and deaths over the world's life.
struct SpeciesLedger {
  int32_t hatched = 0;
  int32_t starved = 0;
  int32_t diedOfAge = 0;
  int32_t killed = 0;       // by a hunter
  int32_t otherDeaths = 0;  // by anything else
  int32_t eggsEaten = 0;    // eggs of this species eaten
  bool operator==(const SpeciesLedger&) const = default;
};

// The world's ecological record, kept across visits. Samples are oldest
// first and never overlap; marks are in time order; neither reaches past
// worldTime.
struct EcosystemRecord {
  float worldTime = 0;  // game seconds the world has run, over all its visits
  std::vector<PopulationSample> samples;
  std::vector<HistoryMark> marks;
  // Stored as "redLedger" and so on.
  PerSpecies<SpeciesLedger> ledgers{};
  bool operator==(const EcosystemRecord&) const = default;
};

struct WorldSaveData {
  std::string worldId;
  std::string worldName;
  WorldSize worldSize;
  GameMode gameMode = GameMode::Normal;
  LocalDateTime createdTime;
  LocalDateTime lastPlayTime;
  float totalPlayTime = 0;
  bool hasBeenInitialized = false;
  bool isExtinct = false;
  std::vector<CreatureData> creatures;
  std::vector<TreeData> trees;
  std::vector<Vector2> fruits;
  std::vector<Vector2> eggs;
  int32_t totalCreaturesBorn = 0;
  int32_t totalCreaturesDied = 0;
  int32_t maxCreaturesAlive = 0;
  float currentDNA = 0;
  PerSpecies<SpeciesLevels> speciesLevels;
  // Stored as "redSkillTreeData" and so on. None until the skill trees store
  // a tree for that species.
  PerSpecies<std::optional<SkillTreeSaveData>> skillTreeData;
  // After the reproduction levels, and written only when set (older files
  // have neither): the seed the world's every start is played from, and
  // its ecological record.
  std::optional<uint64_t> worldSeed;
  std::optional<EcosystemRecord> ecosystem;
  bool operator==(const WorldSaveData&) const = default;

  SpeciesLevels& Levels(CreatureType s) { return OfSpecies(speciesLevels, s); }
  const SpeciesLevels& Levels(CreatureType s) const { return OfSpecies(speciesLevels, s); }
  std::optional<SkillTreeSaveData>& SkillTree(CreatureType s) {
    return OfSpecies(skillTreeData, s);
  }
  const std::optional<SkillTreeSaveData>& SkillTree(CreatureType s) const {
    return OfSpecies(skillTreeData, s);
  }

  WorldSaveData();
  // A fresh world: empty lists, created and last played now, nothing counted.
  WorldSaveData(std::string id, std::string name, WorldSize size, GameMode mode);
};

struct WorldManagerData {
  std::vector<WorldSaveData> worlds;
  std::optional<std::string> currentWorldId;
  bool operator==(const WorldManagerData&) const = default;
};

// The number a saved float is written as: the double whose shortest text is
// the float's own shortest text. Written as itself, 0.1f would read
// "0.10000000149011612", its exact value as a double; this text reads back,
// through the nearest double and then the nearest float, as the same float.
// A float whose shortest text lies past the largest float keeps its exact
// value, so the reader's range check never refuses what was written.
double ShortestAsDouble(float value);

Json ToJson(const CreatureAttributes& r);
Json ToJson(const GameData& r);
Json ToJson(const WorldSize& r);
Json ToJson(const CreatureData& r);
Json ToJson(const TreeData& r);
Json ToJson(const SkillTreeSaveData& r);
Json ToJson(const EcosystemRecord& r);
Json ToJson(const WorldSaveData& r);
Json ToJson(const WorldManagerData& r);

// Each reader starts from the record's defaults and takes what `j` offers.
// `path` prefixes the field names in the issues.
// `base` gives the levels a missing or unusable field keeps.
CreatureAttributes CreatureAttributesFromJson(const Json& j, LoadIssues& issues,
                                              const std::string& path = "",
                                              CreatureAttributes base = {});
GameData GameDataFromJson(const Json& j, LoadIssues& issues);
CreatureData CreatureDataFromJson(const Json& j, LoadIssues& issues, const std::string& path = "");
TreeData TreeDataFromJson(const Json& j, LoadIssues& issues, const std::string& path = "");
// `species` is the tree's owner; it replaces a species the record cannot name.
SkillTreeSaveData SkillTreeSaveDataFromJson(const Json& j, CreatureType species, LoadIssues& issues,
                                            const std::string& path = "");
EcosystemRecord EcosystemRecordFromJson(const Json& j, LoadIssues& issues,
                                        const std::string& path = "");
WorldSaveData WorldSaveDataFromJson(const Json& j, LoadIssues& issues,
                                    const std::string& path = "");
WorldManagerData WorldManagerDataFromJson(const Json& j, LoadIssues& issues);

// How far from the origin a saved position of a world of this size can lie:
// its half extents, widened by the radius at which a tree at the border
// drops its fruit.
Vector2 PositionBounds(const WorldSize& size);
// Entries each of the world's saved lists can hold (kMaxEntriesPerUnitArea).
int32_t PopulationCap(const WorldSize& size);

// What a living creature of a species can reach: the highest health its
// start value, its DNA health boosts and its species' health skills can give
// it, and the highest hunger it can gather before it dies of age.
struct CreatureBounds {
  float maxHealth = 0;
  float maxHunger = 0;
  static CreatureBounds Of(CreatureType species);
};

// Brings a world record filled from the running game within the same bounds
// a load enforces (a population past its world's cap, a balance past the
// ceiling), so what is saved loads again without a repair.
void KeepWithinBounds(WorldSaveData& world, LoadIssues& issues);

// The row of AvailableWorldSizes a stored size stands for: the one with the
// same width and height, else the same name; none when neither matches.
std::optional<int> FindWorldSizeRow(const WorldSize& size);

}  // namespace vd
