// The save files' schema: every record's fields in file order, each with
// the rules a stored value must keep. Writing and reading both walk these
// lists (save_record.h), so a field added here is written, read and checked
// alike; older files simply lack the fields added after them. Only
// save_data.cpp includes this.
#pragma once

#include "worlds/save_record.h"

namespace vd::Records {

// ---------------------------------------------------------------- enumerations

template <>
constexpr int kNamedValues<CreatureType> = static_cast<int>(kAllCreatureTypes.size());
template <>
constexpr int kNamedValues<GameMode> = 3;
template <>
constexpr int kNamedValues<HistoryMarkKind> = 7;

// ---------------------------------------------------------------- bounds

// Counts, levels, DNA and play time.
constexpr NotNegative kNotNegative{};
// Levels: ten price rows in the DNA table, a maxLevel of 10 on every skill
// node, and 10 as the developer cheat's full level.
constexpr AtMost kLevelCap{kMaxLevel};
// Diamonds and account DNA (see kMaxCurrency).
constexpr AtMost kCurrencyCap{kMaxCurrency};
constexpr LongestText kWorldNameLength{kMaxWorldNameLength};
constexpr LongestText kIdLength{kMaxIdLength, false};
constexpr LongestText kMarkLabelLength{kMaxMarkLabelLength};
// The history's clock and counts.
constexpr AtMost kWorldTimeCap{kMaxWorldTime};
constexpr AtMost kHistoryCountCap{kMaxHistoryCount};
constexpr OmittedWhenNone kOmittedWhenNone{};

// ---------------------------------------------------------------- the records' own rules
// (their bodies are in save_data.cpp)

// A creature of a species the game does not know is dropped rather than
// turned into a red one.
struct KnownSpeciesOnly {
  bool Admit(const Json& e, const Path& path, LoadIssues& issues) const;
};

// A skill entry is nothing without the id it is filed under.
template <auto SkillId>
struct NeedsSkillId {
  bool Admit(const Json& e, const Path& path, LoadIssues& issues) const;
};

// Deleting by id must never take two worlds with it.
struct UniqueWorldIds {
  std::set<std::string> ids;
  void Settle(WorldSaveData& w, const Path& path, LoadIssues& issues);
};

// What a world's own size and play allow its lists, positions and counters
// to hold; runs on each world once it is read (its size is a table row by
// then).
struct WithinItsWorld {
  void Settle(WorldSaveData& w, const Path& path, LoadIssues& issues) const;
};

// A stored tree belongs to the species whose key it is stored under.
struct OwnedBy {
  CreatureType species;
  SkillTreeSaveData Seed() const {
    SkillTreeSaveData t;
    t.creatureType = species;
    return t;
  }
};

// A stored history keeps its order: samples that start before the one
// before them ends, or that reach past the world's time, and marks out of
// time order are dropped; each list keeps at most its newest entries.
struct OrderedHistory {
  template <typename Reader>
  bool Read(Reader& reader, const Json& v, EcosystemRecord& out, const Path& path) const;
};

// A stored size only picks its row of AvailableWorldSizes; the row is what
// the world keeps.
struct SnapToSizeTable {
  template <typename Reader>
  bool Read(Reader& reader, const Json& v, WorldSize& out, const Path& path) const;
};

// ---------------------------------------------------------------- the field lists

template <typename V, RecordOf<Vector2> R>
void Fields(V& v, R& r) {
  v("x", r.x);
  v("y", r.y);
}

template <typename V, RecordOf<CreatureAttributes> R>
void Fields(V& v, R& r) {
  v("hungerResistanceLevel", r.hungerResistanceLevel, kNotNegative, kLevelCap);
  v("maxHealthLevel", r.maxHealthLevel, kNotNegative, kLevelCap);
  v("maxStaminaLevel", r.maxStaminaLevel, kNotNegative, kLevelCap);
  v("attackLevel", r.attackLevel, kNotNegative, kLevelCap);
  v("defenseLevel", r.defenseLevel, kNotNegative, kLevelCap);
  v("movementLevel", r.movementLevel, kNotNegative, kLevelCap);
  v("matingTimeReductionLevel", r.matingTimeReductionLevel, kNotNegative, kLevelCap);
  v("eggLayingIncreaseLevel", r.eggLayingIncreaseLevel, kNotNegative, kLevelCap);
  v("eggHatchingTimeReductionLevel", r.eggHatchingTimeReductionLevel, kNotNegative, kLevelCap);
}

template <typename V, RecordOf<PlayerRecords> R>
void Fields(V& v, R& r) {
  v("maxCreaturesAlive", r.maxCreaturesAlive, kNotNegative);
  v("longestWorldPlayTime", r.longestWorldPlayTime, kNotNegative);
  v("eggsHatched", r.eggsHatched, kNotNegative);
  v("totalPlayTime", r.totalPlayTime, kNotNegative);
  v("worldsCreated", r.worldsCreated, kNotNegative);
  v("missionsCompleted", r.missionsCompleted, kNotNegative);
  v("dnaEarned", r.dnaEarned, kNotNegative);
  v("diamondsEarned", r.diamondsEarned, kNotNegative);
  v("adsWatched", r.adsWatched, kNotNegative);
}

template <typename V, RecordOf<GameData> R>
void Fields(V& v, R& r) {
  v("diamondCount", r.diamondCount, kNotNegative, kCurrencyCap);
  v("dnaCount", r.dnaCount, kNotNegative, kCurrencyCap);
  for (CreatureType s : kAllCreatureTypes)
    v(Key(s, "Creature"), OfSpecies(r.creatureAttributes, s));
  v("playerRecords", r.playerRecords);
}

template <typename V, RecordOf<WorldSize> R>
void Fields(V& v, R& r) {
  v("name", r.name);
  v("width", r.width);
  v("height", r.height);
  v("diamondCost", r.diamondCost);
}

template <typename V, RecordOf<CreatureData> R>
void Fields(V& v, R& r) {
  v("type", r.type, Named{"未知物种，按红色处理"});
  v("position", r.position);
  v("health", r.health);
  v("hunger", r.hunger);
  v("stamina", r.stamina, Always{100});  // a save always writes 100
  v("isMale", r.isMale);
}

template <typename V, RecordOf<TreeData> R>
void Fields(V& v, R& r) {
  v("position", r.position);
  v("nextFruitDropTime", r.nextFruitDropTime);
}

template <typename V, RecordOf<SkillUnlockData> R>
void Fields(V& v, R& r) {
  v("skillId", r.skillId);
  v("unlocked", r.unlocked);
}

template <typename V, RecordOf<SkillLevelData> R>
void Fields(V& v, R& r) {
  v("skillId", r.skillId);
  v("level", r.level, kNotNegative, kLevelCap);
}

template <typename V, RecordOf<SkillTreeSaveData> R>
void Fields(V& v, R& r) {
  v("creatureType", r.creatureType, Named{"与所属物种不符，已更正", true});
  v("unlockedSkillsList", r.unlockedSkillsList, NeedsSkillId<&SkillUnlockData::skillId>{});
  v("skillLevelsList", r.skillLevelsList, NeedsSkillId<&SkillLevelData::skillId>{});
}

template <typename V, RecordOf<WorldSaveData> R>
void Fields(V& v, R& r) {
  v("worldId", r.worldId);  // its length: UniqueWorldIds
  v("worldName", r.worldName, kWorldNameLength);
  v("worldSize", r.worldSize, SnapToSizeTable{});
  v("gameMode", r.gameMode, Named{"未知游戏模式，使用普通模式"});
  v("createdTime", r.createdTime);
  v("lastPlayTime", r.lastPlayTime);
  v("totalPlayTime", r.totalPlayTime, kNotNegative);
  v("hasBeenInitialized", r.hasBeenInitialized);
  v("isExtinct", r.isExtinct);
  v("creatures", r.creatures, KnownSpeciesOnly{});
  v("trees", r.trees);
  v("fruits", r.fruits);
  v("eggs", r.eggs);
  v("totalCreaturesBorn", r.totalCreaturesBorn, kNotNegative);
  v("totalCreaturesDied", r.totalCreaturesDied, kNotNegative);
  v("maxCreaturesAlive", r.maxCreaturesAlive, kNotNegative);
  v("currentDNA", r.currentDNA, kNotNegative, AtMost{kMaxWorldDna});
  for (CreatureType s : kAllCreatureTypes) {
    auto& levels = OfSpecies(r.speciesLevels, s);
    v(Key(s, "AttackLevel"), levels.attackLevel, kNotNegative, kLevelCap);
    v(Key(s, "DefenseLevel"), levels.defenseLevel, kNotNegative, kLevelCap);
    v(Key(s, "SpeedLevel"), levels.speedLevel, kNotNegative, kLevelCap);
  }
  for (CreatureType s : kAllCreatureTypes)
    v(Key(s, "SkillTreeData"), OfSpecies(r.skillTreeData, s), OwnedBy{s});
  for (CreatureType s : kAllCreatureTypes)
    v(Key(s, "ReproductionLevel"), OfSpecies(r.speciesLevels, s).reproductionLevel, kNotNegative,
      kLevelCap);
  v("worldSeed", r.worldSeed, kOmittedWhenNone);
  v("ecosystem", r.ecosystem, kOmittedWhenNone, OrderedHistory{});
}

template <typename V, RecordOf<PopulationSample> R>
void Fields(V& v, R& r) {
  v("time", r.time, kNotNegative, kWorldTimeCap);
  v("span", r.span, kNotNegative, kWorldTimeCap);
  for (CreatureType s : kAllCreatureTypes)
    v(Key(s, ""), OfSpecies(r.creatures, s), kNotNegative, kHistoryCountCap);
  v("fruit", r.fruit, kNotNegative, kHistoryCountCap);
  v("eggs", r.eggs, kNotNegative, kHistoryCountCap);
}

template <typename V, RecordOf<HistoryMark> R>
void Fields(V& v, R& r) {
  v("time", r.time, kNotNegative, kWorldTimeCap);
  v("kind", r.kind, Named{"未知的标记类型，按事件开始处理"});
  v("label", r.label, kMarkLabelLength);
}

template <typename V, RecordOf<SpeciesLedger> R>
void Fields(V& v, R& r) {
  v("hatched", r.hatched, kNotNegative);
  v("starved", r.starved, kNotNegative);
  v("diedOfAge", r.diedOfAge, kNotNegative);
  v("killed", r.killed, kNotNegative);
  v("otherDeaths", r.otherDeaths, kNotNegative);
  v("eggsEaten", r.eggsEaten, kNotNegative);
}

template <typename V, RecordOf<EcosystemRecord> R>
void Fields(V& v, R& r) {
  v("worldTime", r.worldTime, kNotNegative, kWorldTimeCap);
  v("samples", r.samples);
  v("marks", r.marks);
  for (CreatureType s : kAllCreatureTypes) v(Key(s, "Ledger"), OfSpecies(r.ledgers, s));
}

template <typename V, RecordOf<WorldManagerData> R>
void Fields(V& v, R& r) {
  v("worlds", r.worlds, UniqueWorldIds{}, WithinItsWorld{});
  v("currentWorldId", r.currentWorldId, kIdLength);
}

}  // namespace vd::Records
