// JSON form of the save records and the checks applied when reading them.
//
// Each record's fields are listed once, in its `Fields(v, record)` below: the
// key, the member and the rules a stored value must keep. The writer and the
// reader are two visitors of those lists, so the order of a list is the order
// of the file, and a field added to a list is written, read and checked
// alike. Rules are plain values consulted only by the reader; a rule for a
// new bound (a range, a plausibility clamp) is one more struct with a Clamp.
#include "worlds/save_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <concepts>
#include <ctime>
#include <limits>
#include <random>
#include <set>
#include <tuple>
#include <type_traits>

#include "simulation/game_config.h"
#include "simulation/species.h"

namespace vd {
namespace {

// ---------------------------------------------------------------- keys and paths

// How each species' fields are prefixed in the file ("redAttackLevel").
// Part of the file format: independent of any name the game shows.
constexpr PerSpecies<std::string_view> kSpeciesKeyPrefix = {"red", "green", "yellow"};

// A field's name in the file: most are literal; a per-species field's is the
// species' prefix followed by the group's own name.
struct Key {
  std::string_view prefix;
  std::string_view name;

  Key(const char* literal) : name(literal) {}
  Key(CreatureType species, const char* suffix)
      : prefix(OfSpecies(kSpeciesKeyPrefix, species)), name(suffix) {}
  std::string Text() const {
    std::string t;
    t.reserve(prefix.size() + name.size());
    return t.append(prefix).append(name);
  }
};

std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

// Where a value sits in the file ("worlds[1].creatures[0].type"). Built from
// the caller's stack frames and turned into text only when an issue names
// it, so reading a large registry builds no path strings.
class Path {
 public:
  static Path Root(const std::string& prefix) {
    Path p;
    p.prefix_ = &prefix;
    return p;
  }
  Path Field(const Key& key) const {
    Path p;
    p.parent_ = this;
    p.key_ = &key;
    return p;
  }
  Path Element(size_t index) const {
    Path p;
    p.parent_ = this;
    p.index_ = index;
    return p;
  }
  std::string Text() const {
    if (!parent_) return *prefix_;
    if (key_) return Join(parent_->Text(), key_->Text());
    return fmt::format("{0}[{1}]", parent_->Text(), index_);
  }

 private:
  Path() = default;
  const Path* parent_ = nullptr;
  const std::string* prefix_ = nullptr;  // the root's
  const Key* key_ = nullptr;             // a field of the parent; else an element
  size_t index_ = 0;
};

void Report(LoadIssues& issues, const Path& path, const std::string& what) {
  issues.Add(path.Text(), what);
}

// An enumeration stored as a number: its value when the number is one of the
// named values.
template <typename E>
constexpr int kNamedValues = 0;
template <>
constexpr int kNamedValues<CreatureType> = static_cast<int>(kAllCreatureTypes.size());
template <>
constexpr int kNamedValues<GameMode> = 3;
template <>
constexpr int kNamedValues<HistoryMarkKind> = 7;

template <typename E>
std::optional<E> NamedValue(const Json& v) {
  static_assert(kNamedValues<E> > 0, "name the enumeration's count of values");
  if (!v.is_number_integer()) return std::nullopt;
  int64_t n = v.is_number_unsigned() && v.get<uint64_t>() > 1000 ? -1 : v.get<int64_t>();
  if (n < 0 || n >= kNamedValues<E>) return std::nullopt;
  return static_cast<E>(n);
}

// ---------------------------------------------------------------- rules
//
// What a rule may offer the reader (each hook optional):
//   Clamp(int64_t&) / Clamp(double&) -> optional text: bounds for a stored
//       number, applied before it is narrowed to the field's type;
//   unknownValue / mustStay: an enumeration's issue text, and whether the
//       stored value must equal the one the record already holds;
//   Admit(element, path, issues) -> bool: on a list, whether an element is
//       read at all;
//   Settle(item, path, issues): on a list, a repair after each element;
//   Seed() -> T: on an optional, the value a stored one is read into;
//   Read(reader, json, out, path) -> bool: replaces the type's own reading.
// A rule applies to the field's value and, for lists and optionals, to what
// they hold.

// Counts, levels, DNA and play time: below zero is clamped to zero.
struct NotNegative {
  std::optional<std::string> Clamp(int64_t& n) const {
    if (n >= 0) return std::nullopt;
    std::string what = fmt::format("{0} 小于 {1}", n, 0);
    n = 0;
    return what;
  }
  std::optional<std::string> Clamp(double& d) const {
    if (!(d < 0)) return std::nullopt;
    d = 0;
    return "不能为负数";
  }
};
constexpr NotNegative kNotNegative{};

// An upper bound of what the rules can produce (each use says which rule).
struct AtMost {
  double max;
  std::optional<std::string> Clamp(int64_t& n) const {
    if (static_cast<double>(n) <= max) return std::nullopt;
    std::string what = fmt::format("{0} 大于 {1}", n, max);
    n = static_cast<int64_t>(max);
    return what;
  }
  std::optional<std::string> Clamp(double& d) const {
    if (d <= max) return std::nullopt;
    std::string what = fmt::format("{0} 大于 {1}", d, max);
    d = max;
    return what;
  }
};
// Levels: ten price rows in the DNA table, a maxLevel of 10 on every skill
// node, and 10 as the developer cheat's full level.
constexpr AtMost kLevelCap{kMaxLevel};
// Diamonds and account DNA (see kMaxCurrency).
constexpr AtMost kCurrencyCap{kMaxCurrency};

// A value every save writes the same: anything else is put back.
struct Always {
  double value;
  std::optional<std::string> Clamp(double& d) const {
    if (d == value) return std::nullopt;
    std::string what = fmt::format("{0} 不是保存时写入的 {1}", d, value);
    d = value;
    return what;
  }
};

// Text cut to its first `max` characters (code points of its UTF-8), or
// bytes for ids, which are plain ASCII when the game makes them.
struct LongestText {
  size_t max;
  bool codePoints = true;
  std::optional<std::string> Clamp(std::string& t) const {
    if (t.size() <= max) return std::nullopt;  // bytes >= code points
    size_t end = 0, count = 0;
    if (!codePoints) {
      end = max;
    } else {
      while (end < t.size() && count < max) {
        ++end;
        while (end < t.size() && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80) ++end;
        ++count;
      }
    }
    if (end >= t.size()) return std::nullopt;
    std::string what = fmt::format("长度超过 {0}，已截断", max);
    t.resize(end);
    return what;
  }
};
constexpr LongestText kWorldNameLength{kMaxWorldNameLength};
constexpr LongestText kIdLength{kMaxIdLength, false};
constexpr LongestText kMarkLabelLength{kMaxMarkLabelLength};

// The history's clock and counts.
constexpr AtMost kWorldTimeCap{kMaxWorldTime};
constexpr AtMost kHistoryCountCap{kMaxHistoryCount};

// An optional field that is left out of the file while it holds nothing, so
// a record without it is written exactly as before the field existed.
struct OmittedWhenNone {};
constexpr OmittedWhenNone kOmittedWhenNone{};

// An enumeration field; an unknown number keeps the field's value.
struct Named {
  const char* unknownValue;
  bool mustStay = false;  // a skill tree names the species that owns it
};

// A creature of a species the game does not know is dropped rather than
// turned into a red one. (The two rules that look into a stored element
// before it is read find the member's key in its record's list; their
// bodies follow the lists.)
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
  void Settle(WorldSaveData& w, const Path& path, LoadIssues& issues) {
    if (w.worldId.empty() || w.worldId.size() > kMaxIdLength || ids.count(w.worldId)) {
      Report(issues, path.Field("worldId"), "为空、过长或重复，已分配新ID");
      do w.worldId = NewGuid();
      while (ids.count(w.worldId));
    }
    ids.insert(w.worldId);
  }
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
  bool Read(Reader& reader, const Json& v, WorldSize& out, const Path& path) const {
    WorldSize stored;
    std::optional<int> row;
    // What is wrong with the stored copy is said once, below.
    LoadIssues ignored;
    if (v.is_object()) {
      Reader quiet(ignored);
      quiet.Record(v, stored, path);
      row = FindWorldSizeRow(stored);
    }
    if (!row) {
      reader.Issue(path, "不是已知的世界尺寸，使用小型世界");
      return false;
    }
    out = AvailableWorldSizes()[static_cast<size_t>(*row)];
    if (!(out == stored) || !ignored.warnings.empty())
      reader.Issue(path, "与尺寸表不符，已按尺寸表更正");
    return true;
  }
};

// ---------------------------------------------------------------- the field lists

// `R` is the record or the const record, so that one list serves the writer
// (which reads members) and the reader (which fills them).
template <typename R, typename T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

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

// ---------------------------------------------------------------- visiting

struct KeyNames {
  std::set<std::string> names;
  template <typename T, typename... Rules>
  void operator()(const Key& key, T&, Rules&&...) {
    names.insert(key.Text());
  }
};

struct FieldCounter {
  size_t count = 0;
  template <typename T, typename... Rules>
  void operator()(const Key&, T&, Rules&&...) {
    ++count;
  }
};

template <typename T>
concept RecordType = requires(FieldCounter& c, const T& r) {
  Fields(c, r);
};

// A stored member by its key; a literal key is looked up without building
// its text.
Json::const_iterator Find(const Json& object, const Key& key) {
  return key.prefix.empty() ? object.find(key.name) : object.find(key.Text());
}

template <typename M>
struct MemberOf;
template <typename R, typename T>
struct MemberOf<T R::*> {
  using Record = R;
};

class KeyFinder {
 public:
  explicit KeyFinder(const void* member) : member_(member) {}
  template <typename T, typename... Rules>
  void operator()(const Key& key, T& member, Rules&&...) {
    if (static_cast<const void*>(&member) == member_) found = key;
  }
  std::optional<Key> found;

 private:
  const void* member_;
};

// The key a record's list files `Member` under.
template <auto Member>
const Key& KeyOf() {
  static const Key key = [] {
    typename MemberOf<decltype(Member)>::Record probe{};
    KeyFinder finder(&(probe.*Member));
    Fields(finder, probe);
    return finder.found.value();  // a member missing from its list throws here
  }();
  return key;
}

bool KnownSpeciesOnly::Admit(const Json& e, const Path& path, LoadIssues& issues) const {
  const Key& type = KeyOf<&CreatureData::type>();
  auto t = Find(e, type);
  if (t == e.end() || NamedValue<CreatureType>(*t)) return true;
  Report(issues, path.Field(type), "未知物种，已跳过该生物");
  return false;
}

void WithinItsWorld::Settle(WorldSaveData& w, const Path& path, LoadIssues& issues) const {
  std::string at;  // the world's path, built once something is wrong
  auto report = [&](const std::string& field, const std::string& what) {
    if (at.empty()) at = path.Text();
    issues.Add(Join(at, field), what);
  };
  const size_t cap = static_cast<size_t>(PopulationCap(w.worldSize));
  auto limit = [&](auto& list, const char* key) {
    if (list.size() <= cap) return;
    report(key,
           fmt::format("共 {0} 项，超过此世界可容纳的 {1} 项，多余的已丢弃", list.size(), cap));
    list.resize(cap);
  };
  limit(w.creatures, "creatures");
  limit(w.trees, "trees");
  limit(w.fruits, "fruits");
  limit(w.eggs, "eggs");

  // Element paths are only spelt out for a value that is wrong.
  auto element = [](const char* list, size_t i, const char* field = nullptr) {
    return field ? fmt::format("{0}[{1}].{2}", list, i, field) : fmt::format("{0}[{1}]", list, i);
  };
  const Vector2 bound = PositionBounds(w.worldSize);
  auto inside = [&](Vector2& p, const char* list, size_t i, const char* field = nullptr) {
    Vector2 c{std::clamp(p.x, -bound.x, bound.x), std::clamp(p.y, -bound.y, bound.y)};
    if (c == p) return;
    report(element(list, i, field), fmt::format("({0}, {1}) 在世界范围之外，已移到边界内", p.x, p.y));
    p = c;
  };
  auto within = [&](float& v, float max, size_t i, const char* field) {
    if (v > max) {
      report(element("creatures", i, field), fmt::format("{0} 大于此物种可达到的 {1}", v, max));
      v = max;
    } else if (v < 0) {  // health ends at 0, hunger never drops below it
      report(element("creatures", i, field), fmt::format("{0} 小于 0", v));
      v = 0;
    }
  };
  PerSpecies<CreatureBounds> reach;
  for (CreatureType s : kAllCreatureTypes) OfSpecies(reach, s) = CreatureBounds::Of(s);
  for (size_t i = 0; i < w.creatures.size(); ++i) {
    CreatureData& c = w.creatures[i];
    inside(c.position, "creatures", i, "position");
    const CreatureBounds& b = OfSpecies(reach, IsSpecies(c.type) ? c.type : CreatureType::Red);
    within(c.health, b.maxHealth, i, "health");
    within(c.hunger, b.maxHunger, i, "hunger");
  }
  for (size_t i = 0; i < w.trees.size(); ++i) {
    inside(w.trees[i].position, "trees", i, "position");
    // The game clock at a save plus 5, and the clock starts at 0.
    if (w.trees[i].nextFruitDropTime < 0) {
      report(element("trees", i, "nextFruitDropTime"), "不能为负数");
      w.trees[i].nextFruitDropTime = 0;
    }
  }
  for (size_t i = 0; i < w.fruits.size(); ++i) inside(w.fruits[i], "fruits", i);
  for (size_t i = 0; i < w.eggs.size(); ++i) inside(w.eggs[i], "eggs", i);

  // Both dates start as the moment of creation, only the last play moves on,
  // and play time is real time counted between the two. A creation after the
  // last play means the clock was set back (or the file damaged): the world
  // was made at least its play time before it was last played, so the
  // creation moves back that far and the play time is kept.
  if (LocalDateTime::Before(w.lastPlayTime, w.createdTime)) {
    LocalDateTime moved = w.lastPlayTime.SecondsEarlier(w.totalPlayTime);
    report("createdTime", fmt::format("{0} 晚于最后游玩时间，已改为 {1}", w.createdTime.ToString(),
                                      moved.ToString()));
    w.createdTime = moved;
  }
  const double playable = std::floor(
      LocalDateTime::SecondsBetween(w.createdTime, w.lastPlayTime) + kLocalClockShift);
  if (w.totalPlayTime > playable) {
    report("totalPlayTime", fmt::format("{0} 秒长于创建到最后游玩之间可能的 {1} 秒，已截断",
                                        w.totalPlayTime, playable));
    float cut = static_cast<float>(playable);
    if (cut > playable) cut = std::nextafter(cut, 0.0f);  // the nearest float may lie above
    w.totalPlayTime = cut;
  }

  // The counters: the most creatures seen at a save is one of the saved
  // lists' lengths; a creature breeds at most once per breeding cooldown,
  // so the births of the play time so far are bounded by the population
  // times the cooldowns that fit into it, and every death was a birth or a
  // creature of the start population.
  auto clampCounter = [&](int32_t& n, double max, const char* key) {
    max = std::min(max, static_cast<double>(std::numeric_limits<int32_t>::max()));
    if (n <= max) return;
    report(key, fmt::format("{0} 大于此世界可计数的 {1}", n, static_cast<int64_t>(max)));
    n = static_cast<int32_t>(max);
  };
  const double population = static_cast<double>(cap);
  const double cooldown = GameConfig::Instance().breedCooldown;
  const double breedings = cooldown > 0 ? std::floor(w.totalPlayTime / cooldown)
                                        : std::numeric_limits<double>::infinity();
  clampCounter(w.maxCreaturesAlive, population, "maxCreaturesAlive");
  clampCounter(w.totalCreaturesBorn, population * (1 + breedings), "totalCreaturesBorn");
  clampCounter(w.totalCreaturesDied, static_cast<double>(w.totalCreaturesBorn) + population,
               "totalCreaturesDied");
}

template <auto SkillId>
bool NeedsSkillId<SkillId>::Admit(const Json& e, const Path& path, LoadIssues& issues) const {
  auto id = Find(e, KeyOf<SkillId>());
  if (id != e.end() && id->is_string() &&
      id->template get_ref<const std::string&>().size() <= kMaxIdLength)
    return true;
  Report(issues, path, "缺少技能ID，已跳过");
  return false;
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
concept Scalar = std::same_as<T, int32_t> || std::same_as<T, uint64_t> || std::same_as<T, float> ||
    std::same_as<T, bool> || std::same_as<T, std::string>;

// What the game cannot take from a JSON value of the wrong shape.
template <typename T>
constexpr const char* kNotRecordAsField = "不是对象，已使用默认值";
template <>
constexpr const char* kNotRecordAsField<Vector2> = "不是二维向量";
template <typename T>
constexpr const char* kNotRecordAsElement = "不是对象，已跳过";
template <>
constexpr const char* kNotRecordAsElement<Vector2> = "不是二维向量，已跳过";

// ---------------------------------------------------------------- writing

template <typename T>
Json WriteValue(const T& value);

class FieldWriter {
 public:
  explicit FieldWriter(Json::object_t& out) : out_(out) {}
  template <typename T, typename... Rules>
  void operator()(const Key& key, const T& member, const Rules&...) {
    if constexpr (IsOptional<T>::value && (std::same_as<Rules, OmittedWhenNone> || ...))
      if (!member) return;
    // Appending skips the search for an existing key that Json's operator[]
    // does, which dominates the cost of a registry with thousands of saved
    // creatures; the list's keys are distinct by construction.
    out_.emplace_back(key.Text(), WriteValue(member));
  }

 private:
  Json::object_t& out_;
};

template <typename T>
Json WriteValue(const T& value) {
  if constexpr (RecordType<T>) {
    Json j = Json::object();
    auto& raw = j.get_ref<Json::object_t&>();
    FieldCounter counter;
    Fields(counter, value);
    raw.reserve(counter.count);
    FieldWriter writer(raw);
    Fields(writer, value);
    return j;
  } else if constexpr (IsVector<T>::value) {
    Json a = Json::array();
    auto& raw = a.get_ref<Json::array_t&>();
    raw.reserve(value.size());
    for (const auto& item : value) raw.push_back(WriteValue(item));
    return a;
  } else if constexpr (IsOptional<T>::value) {
    return value ? WriteValue(*value) : Json(nullptr);
  } else if constexpr (std::is_enum_v<T>) {
    return Json(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::same_as<T, LocalDateTime>) {
    return Json(value.ToString());
  } else {
    static_assert(Scalar<T>, "a saved field is a record, a list, an optional or a scalar");
    return Json(value);
  }
}

// ---------------------------------------------------------------- reading

template <typename F, typename... Rules>
void EachRule([[maybe_unused]] F&& f, Rules&... rules) {
  (f(rules), ...);
}

// Reads values into records; a missing field keeps what the record holds
// (older files), a value that is there but unusable is reported with its
// path and repaired or left out as the field's rules say.
class Reader {
 public:
  explicit Reader(LoadIssues& issues) : issues_(issues) {}

  void Issue(const Path& path, const std::string& what) { Report(issues_, path, what); }

  // Fills `r` from the object `j`; anything else leaves `r` as it is.
  template <RecordType R>
  void Record(const Json& j, R& r, const Path& path) {
    if (!j.is_object()) {
      std::string where = path.Text();
      issues_.Add(where.empty() ? "(根)" : where, kNotRecordAsField<R>);
      return;
    }
    FieldReader fields(*this, j, path);
    Fields(fields, r);
    // The keys are distinct (the parser drops repeated ones), so a count
    // tells whether any key is not the record's; only then are they named.
    if (fields.found() < j.size()) UnknownKeys(j, r, path);
  }

  // True when `out` took a value from `v`.
  template <typename T, typename... Rules>
  bool Value(const Json& v, T& out, const Path& path, Rules&... rules) {
    bool replaced = false, took = false;
    EachRule(
        [&](auto& rule) {
          if constexpr (requires { rule.Read(*this, v, out, path); })
            if (!replaced) {
              replaced = true;
              took = rule.Read(*this, v, out, path);
            }
        },
        rules...);
    if (replaced) return took;

    if constexpr (RecordType<T>) {
      Record(v, out, path);
      return true;  // with its defaults, when `v` was no object
    } else if constexpr (IsVector<T>::value) {
      return List(v, out, path, rules...);
    } else if constexpr (IsOptional<T>::value) {
      if (v.is_null()) return false;
      typename T::value_type fresh{};
      EachRule(
          [&](auto& rule) {
            if constexpr (requires { fresh = rule.Seed(); }) fresh = rule.Seed();
          },
          rules...);
      if (!Value(v, fresh, path, rules...)) return false;
      out = std::move(fresh);
      return true;
    } else if constexpr (std::is_enum_v<T>) {
      return Enum(v, out, path, rules...);
    } else {
      return Plain(v, out, path, rules...);
    }
  }

 private:
  class FieldReader {
   public:
    FieldReader(Reader& reader, const Json& object, const Path& path)
        : reader_(reader), object_(object), path_(path) {}
    template <typename T, typename... Rules>
    void operator()(const Key& key, T& member, Rules&&... rules) {
      auto it = Find(object_, key);
      if (it == object_.end()) return;
      ++found_;
      Path at = path_.Field(key);
      reader_.Value(*it, member, at, rules...);
    }

    size_t found() const { return found_; }

   private:
    Reader& reader_;
    const Json& object_;
    const Path& path_;
    size_t found_ = 0;
  };

  // A key the record does not have is ignored, and said so: a misspelt or
  // renamed field must not vanish without a word.
  template <RecordType R>
  void UnknownKeys(const Json& j, R& r, const Path& path) {
    KeyNames known;
    Fields(known, r);
    std::string where = path.Text();
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!known.names.count(it.key())) issues_.Add(Join(where, it.key()), "未知的键，已忽略");
  }

  template <typename T, typename... Rules>
  bool List(const Json& v, std::vector<T>& out, const Path& path, Rules&... rules) {
    if (!v.is_array()) {
      Issue(path, "不是数组");
      return false;
    }
    std::vector<T> items;
    items.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& e = v[i];
      Path at = path.Element(i);
      if constexpr (RecordType<T>)
        if (!e.is_object()) {
          Issue(at, kNotRecordAsElement<T>);
          continue;
        }
      bool admitted = true;
      EachRule(
          [&](auto& rule) {
            if constexpr (requires { rule.Admit(e, at, issues_); })
              admitted = admitted && rule.Admit(e, at, issues_);
          },
          rules...);
      if (!admitted) continue;
      T item{};
      if (!Value(e, item, at, rules...)) continue;
      EachRule(
          [&](auto& rule) {
            if constexpr (requires { rule.Settle(item, at, issues_); })
              rule.Settle(item, at, issues_);
          },
          rules...);
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  }

  template <typename E, typename... Rules>
  bool Enum(const Json& v, E& out, const Path& path, Rules&... rules) {
    const char* unknown = "不是已知的值";
    bool mustStay = false;
    EachRule(
        [&](auto& rule) {
          if constexpr (requires { rule.unknownValue; }) {
            unknown = rule.unknownValue;
            mustStay = rule.mustStay;
          }
        },
        rules...);
    std::optional<E> e = NamedValue<E>(v);
    if (!e || (mustStay && *e != out)) {
      Issue(path, unknown);
      return false;
    }
    out = *e;
    return true;
  }

  template <typename N, typename... Rules>
  void Clamp(N& n, const Path& path, Rules&... rules) {
    EachRule(
        [&](auto& rule) {
          if constexpr (requires { rule.Clamp(n); })
            if (std::optional<std::string> what = rule.Clamp(n)) Issue(path, *what);
        },
        rules...);
  }

  template <typename... Rules>
  bool Plain(const Json& v, int32_t& out, const Path& path, Rules&... rules) {
    std::optional<int64_t> n;
    if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        n = static_cast<int64_t>(u);
    } else if (v.is_number_integer()) {
      n = v.get<int64_t>();
    } else if (v.is_number_float()) {
      double d = v.get<double>();
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18)
        n = static_cast<int64_t>(d);
    }
    if (!n || *n < std::numeric_limits<int32_t>::min() ||
        *n > std::numeric_limits<int32_t>::max()) {
      Issue(path, "不是32位整数");
      return false;
    }
    Clamp(*n, path, rules...);
    out = static_cast<int32_t>(*n);
    return true;
  }

  template <typename... Rules>
  bool Plain(const Json& v, uint64_t& out, const Path& path, Rules&...) {
    if (v.is_number_unsigned()) {
      out = v.get<uint64_t>();
      return true;
    }
    if (v.is_number_integer() && v.get<int64_t>() >= 0) {
      out = static_cast<uint64_t>(v.get<int64_t>());
      return true;
    }
    Issue(path, "不是64位无符号整数");
    return false;
  }

  template <typename... Rules>
  bool Plain(const Json& v, float& out, const Path& path, Rules&... rules) {
    if (!v.is_number()) {
      Issue(path, "不是数字");
      return false;
    }
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
      Issue(path, "超出浮点数范围");
      return false;
    }
    Clamp(d, path, rules...);
    out = static_cast<float>(d);
    return true;
  }

  template <typename... Rules>
  bool Plain(const Json& v, bool& out, const Path& path, Rules&...) {
    if (!v.is_boolean()) {
      Issue(path, "不是布尔值");
      return false;
    }
    out = v.get<bool>();
    return true;
  }

  template <typename... Rules>
  bool Plain(const Json& v, std::string& out, const Path& path, Rules&... rules) {
    if (!v.is_string()) {
      Issue(path, "不是字符串");
      return false;
    }
    out = v.get<std::string>();
    Clamp(out, path, rules...);
    return true;
  }

  template <typename... Rules>
  bool Plain(const Json& v, LocalDateTime& out, const Path& path, Rules&...) {
    std::optional<LocalDateTime> t;
    if (v.is_string()) t = LocalDateTime::Parse(v.get_ref<const std::string&>());
    if (!t) {
      Issue(path, "不是有效的日期时间");
      return false;
    }
    out = *t;
    return true;
  }

  LoadIssues& issues_;
};

template <typename Reader>
bool OrderedHistory::Read(Reader& reader, const Json& v, EcosystemRecord& out,
                          const Path& path) const {
  reader.Record(v, out, path);
  const Key samplesKey("samples"), marksKey("marks");
  auto keepNewest = [&](auto& list, size_t max, const Key& key) {
    if (list.size() <= max) return;
    reader.Issue(path.Field(key), fmt::format("共 {0} 项，超过 {1} 项，较早的已丢弃", list.size(), max));
    list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(max));
  };
  keepNewest(out.samples, kMaxStoredSamples, samplesKey);
  keepNewest(out.marks, kMaxStoredMarks, marksKey);

  size_t dropped = 0;
  double end = 0;
  std::erase_if(out.samples, [&](const PopulationSample& s) {
    const double from = s.time, to = from + static_cast<double>(s.span);
    if (!(s.span > 0) || from < end || to > static_cast<double>(out.worldTime)) {
      ++dropped;
      return true;
    }
    end = to;
    return false;
  });
  if (dropped > 0)
    reader.Issue(path.Field(samplesKey),
                 fmt::format("{0} 个样本与前一个重叠或超出世界时间，已丢弃", dropped));
  dropped = 0;
  float last = 0;
  std::erase_if(out.marks, [&](const HistoryMark& m) {
    if (m.time < last || m.time > out.worldTime) {
      ++dropped;
      return true;
    }
    last = m.time;
    return false;
  });
  if (dropped > 0)
    reader.Issue(path.Field(marksKey),
                 fmt::format("{0} 个标记不按时间顺序或超出世界时间，已丢弃", dropped));
  return true;
}

// Fills `r` (which holds the defaults a missing field keeps) from `j`.
template <RecordType R>
void ReadRecord(const Json& j, R& r, LoadIssues& issues, const std::string& path) {
  Reader reader(issues);
  reader.Record(j, r, Path::Root(path));
}

}  // namespace

void LoadIssues::Add(const std::string& path, const std::string& what) {
  warnings.push_back(fmt::format("{0}: {1}", path, what));
}

// ---------------------------------------------------------------- LocalDateTime

LocalDateTime LocalDateTime::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<LocalDateTime> LocalDateTime::Parse(const std::string& text) {
  // Exactly "yyyy-MM-ddTHH:mm:ss": fixed width, digits where digits belong.
  static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != sizeof(kShape) - 1) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto num = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  LocalDateTime t{num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2)};
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 60)
    return std::nullopt;
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  int days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
  if (t.day > days) return std::nullopt;
  return t;
}

bool LocalDateTime::Before(const LocalDateTime& a, const LocalDateTime& b) {
  auto key = [](const LocalDateTime& t) {
    return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second);
  };
  return key(a) < key(b);
}

namespace {
std::chrono::sys_seconds AsSeconds(const LocalDateTime& t) {
  using namespace std::chrono;
  const sys_days day{year{t.year} / t.month / t.day};
  return day + hours{t.hour} + minutes{t.minute} + seconds{t.second};
}
}  // namespace

double LocalDateTime::SecondsBetween(const LocalDateTime& a, const LocalDateTime& b) {
  return static_cast<double>((AsSeconds(b) - AsSeconds(a)).count());
}

LocalDateTime LocalDateTime::SecondsEarlier(double count) const {
  using namespace std::chrono;
  const sys_seconds earliest = AsSeconds({0, 1, 1, 0, 0, 0});
  const sys_seconds self = AsSeconds(*this);
  const double span = static_cast<double>((self - earliest).count());
  const sys_seconds t = !(count < span) ? earliest : self - seconds{static_cast<int64_t>(count)};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> clock{t - day};
  return {static_cast<int>(ymd.year()),         static_cast<int>(unsigned(ymd.month())),
          static_cast<int>(unsigned(ymd.day())), static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count())};
}

std::string LocalDateTime::ToString() const {
  return fmt::format("{0:04}-{1:02}-{2:02}T{3:02}:{4:02}:{5:02}", year, month, day, hour, minute,
                     second);
}
std::string LocalDateTime::DateText(char separator) const {
  return fmt::format("{0:04}{3}{1:02}{3}{2:02}", year, month, day, separator);
}
std::string LocalDateTime::ShortText() const {
  return fmt::format("{0:02}/{1:02} {2:02}:{3:02}", month, day, hour, minute);
}
std::string LocalDateTime::DateMinuteText() const {
  return fmt::format("{0:04}-{1:02}-{2:02} {3:02}:{4:02}", year, month, day, hour, minute);
}

std::string NewGuid() {
  static std::random_device device;
  static std::mt19937_64 gen((static_cast<uint64_t>(device()) << 32) ^ device() ^
                             static_cast<uint64_t>(std::time(nullptr)));
  uint64_t hi = gen(), lo = gen();
  // Version 4, variant 1, as GUID generators write them.
  hi = (hi & ~0xF000ull) | 0x4000ull;
  lo = (lo & ~(0xC000ull << 48)) | (0x8000ull << 48);
  return fmt::format("{0:08x}-{1:04x}-{2:04x}-{3:04x}-{4:012x}", hi >> 32, (hi >> 16) & 0xFFFF,
                     hi & 0xFFFF, lo >> 48, lo & 0xFFFFFFFFFFFFull);
}

// ---------------------------------------------------------------- defaults

GameData GameData::Default() {
  GameData d;
  d.diamondCount = 500;
  d.dnaCount = 0;
  auto& r = d.Attributes(CreatureType::Red);
  r.hungerResistanceLevel = r.maxHealthLevel = r.maxStaminaLevel = 1;
  r.attackLevel = r.defenseLevel = r.movementLevel = 1;
  auto& g = d.Attributes(CreatureType::Green);
  g.hungerResistanceLevel = g.maxHealthLevel = g.maxStaminaLevel = 1;
  auto& y = d.Attributes(CreatureType::Yellow);
  y.eggLayingIncreaseLevel = y.eggHatchingTimeReductionLevel = 1;
  return d;
}

int32_t SaturatingAdd(int32_t value, int64_t amount, int32_t cap) {
  int64_t sum = static_cast<int64_t>(value) +
                std::clamp<int64_t>(amount, -(int64_t{1} << 40), int64_t{1} << 40);
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, cap));
}

void GameData::AddDiamonds(int64_t amount) {
  diamondCount = SaturatingAdd(diamondCount, amount);
  if (amount > 0)
    playerRecords.diamondsEarned =
        SaturatingAdd(playerRecords.diamondsEarned, amount, std::numeric_limits<int32_t>::max());
}

void GameData::AddDna(int64_t amount) {
  dnaCount = SaturatingAdd(dnaCount, amount);
  if (amount > 0) playerRecords.dnaEarned += static_cast<float>(amount);
}

float SaturatingAdd(float value, double amount, float cap) {
  double sum = static_cast<double>(value) + amount;
  if (std::isnan(sum)) return value;
  return static_cast<float>(std::clamp(sum, 0.0, static_cast<double>(cap)));
}

Vector2 PositionBounds(const WorldSize& size) {
  // Creatures keep inside the area by their movement rule, trees and eggs
  // are placed in it, and fruit falls within its spawn radius of a tree.
  const float margin = kGameConfigDefaults.fruitSpawnRadius;
  return {size.width / 2 + margin, size.height / 2 + margin};
}

int32_t PopulationCap(const WorldSize& size) {
  double cap = std::floor(static_cast<double>(size.width) * size.height * kMaxEntriesPerUnitArea);
  return static_cast<int32_t>(std::clamp(cap, 0.0, 1e9));
}

CreatureBounds CreatureBounds::Of(CreatureType species) {
  const GameConfig& config = GameConfig::Instance();
  // Skills multiply the health (and some the lifespan) of every creature of
  // their species alive when they gain a level: one that lives through all
  // ten level-ups receives each of the ten factors in turn (a saved tree
  // applied at a load is one of them).
  struct Growth {
    double perLevel;  // effect strength per skill level
    double share;     // part of the strength the attribute gets
  };
  auto product = [](std::initializer_list<Growth> skills) {
    double f = 1;
    for (const Growth& g : skills)
      for (int level = 1; level <= kMaxLevel; ++level) f *= 1 + g.share * g.perLevel * level;
    return f;
  };
  double health = 1, lifespan = 1;
  switch (species) {
    case CreatureType::Red:  // apex predator: health × (1 + 0.15 L)
      health = product({{0.15, 1}});
      break;
    case CreatureType::Green:  // symbiotic harmony: health × (1 + 0.12 L), lifespan × (1 + 0.06 L)
      health = product({{0.12, 1}});
      lifespan = product({{0.12, 0.5}});
      break;
    case CreatureType::Yellow:  // adaptive metabolism: health × (1 + 0.03 L); evolutionary
                                // adaptation: health × (1 + 0.13 L), lifespan × (1 + 0.078 L)
      health = product({{0.06, 0.5}, {0.13, 1}});
      lifespan = product({{0.13, 0.6}});
      break;
  }
  auto asFloat = [](double d) {
    return static_cast<float>(std::clamp(std::isnan(d) ? 0.0 : d, 0.0,
                                         static_cast<double>(std::numeric_limits<float>::max())));
  };
  CreatureBounds b;
  // Its start health plus ten levels of DNA health boost.
  b.maxHealth = asFloat((static_cast<double>(config.baseHealth) +
                         static_cast<double>(config.healthBoostPerLevel) * kMaxLevel) *
                        health);
  // Hunger only grows, at the species' rate, from its start value until the
  // creature dies of age.
  b.maxHunger = asFloat(static_cast<double>(config.baseHunger) +
                        static_cast<double>(Species(species).hungerRate) *
                            static_cast<double>(config.creatureLifespan) * lifespan);
  return b;
}

const std::array<WorldSize, 4>& AvailableWorldSizes() {
  static const std::array<WorldSize, 4> sizes = {{
      {"小型世界", 10, 10, 0},
      {"中型世界", 20, 20, 100},
      {"大型世界", 40, 40, 300},
      {"巨型世界", 60, 60, 500},
  }};
  return sizes;
}

std::optional<int> FindWorldSizeRow(const WorldSize& size) {
  const auto& rows = AvailableWorldSizes();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].width == size.width && rows[i].height == size.height) return static_cast<int>(i);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name == size.name) return static_cast<int>(i);
  return std::nullopt;
}

WorldSaveData::WorldSaveData()
    : worldSize(AvailableWorldSizes()[0]),
      createdTime(LocalDateTime::Now()),
      lastPlayTime(createdTime) {}

WorldSaveData::WorldSaveData(std::string id, std::string name, WorldSize size, GameMode mode)
    : worldId(std::move(id)),
      worldName(std::move(name)),
      worldSize(std::move(size)),
      gameMode(mode),
      createdTime(LocalDateTime::Now()),
      lastPlayTime(createdTime) {}

// ---------------------------------------------------------------- writing

Json ToJson(const CreatureAttributes& r) {
  return WriteValue(r);
}
Json ToJson(const GameData& r) {
  return WriteValue(r);
}
Json ToJson(const WorldSize& r) {
  return WriteValue(r);
}
Json ToJson(const CreatureData& r) {
  return WriteValue(r);
}
Json ToJson(const TreeData& r) {
  return WriteValue(r);
}
Json ToJson(const SkillTreeSaveData& r) {
  return WriteValue(r);
}

bool SkillTreeSaveData::operator==(const SkillTreeSaveData& o) const {
  return WriteValue(*this) == WriteValue(o);
}
Json ToJson(const EcosystemRecord& r) {
  return WriteValue(r);
}
Json ToJson(const WorldSaveData& r) {
  return WriteValue(r);
}
Json ToJson(const WorldManagerData& r) {
  return WriteValue(r);
}

// ---------------------------------------------------------------- bounds of a live record

void KeepWithinBounds(WorldSaveData& w, LoadIssues& issues) {
  const std::string root;
  WithinItsWorld{}.Settle(w, Path::Root(root), issues);
  if (!(w.currentDNA >= 0 && w.currentDNA <= kMaxWorldDna)) {
    issues.Add("currentDNA", fmt::format("{0} 超出范围", w.currentDNA));
    w.currentDNA = std::isnan(w.currentDNA) ? 0 : std::clamp(w.currentDNA, 0.0f, kMaxWorldDna);
  }
  for (CreatureType s : kAllCreatureTypes) {
    SpeciesLevels& l = w.Levels(s);
    for (int32_t* level : {&l.attackLevel, &l.defenseLevel, &l.speedLevel}) {
      if (*level >= 0 && *level <= kMaxLevel) continue;
      issues.Add(fmt::format("{0}Level", kSpeciesKeyPrefix[static_cast<size_t>(SpeciesIndex(s))]),
                 fmt::format("{0} 超出 0 到 {1}", *level, kMaxLevel));
      *level = std::clamp(*level, 0, kMaxLevel);
    }
  }
}

// ---------------------------------------------------------------- reading

CreatureAttributes CreatureAttributesFromJson(const Json& j, LoadIssues& issues,
                                              const std::string& path, CreatureAttributes base) {
  ReadRecord(j, base, issues, path);
  return base;
}

GameData GameDataFromJson(const Json& j, LoadIssues& issues) {
  // Fields a file lacks keep the first-launch values, so an old file that
  // predates a field starts that field where a new player would, and each
  // species starts from its own first-launch levels, not from zero.
  GameData r = GameData::Default();
  ReadRecord(j, r, issues, "");
  return r;
}

CreatureData CreatureDataFromJson(const Json& j, LoadIssues& issues, const std::string& path) {
  CreatureData r;
  ReadRecord(j, r, issues, path);
  return r;
}

TreeData TreeDataFromJson(const Json& j, LoadIssues& issues, const std::string& path) {
  TreeData r;
  ReadRecord(j, r, issues, path);
  return r;
}

SkillTreeSaveData SkillTreeSaveDataFromJson(const Json& j, CreatureType species, LoadIssues& issues,
                                            const std::string& path) {
  SkillTreeSaveData r = OwnedBy{species}.Seed();
  ReadRecord(j, r, issues, path);
  return r;
}

EcosystemRecord EcosystemRecordFromJson(const Json& j, LoadIssues& issues,
                                        const std::string& path) {
  EcosystemRecord r;
  Reader reader(issues);
  OrderedHistory{}.Read(reader, j, r, Path::Root(path));
  return r;
}

WorldSaveData WorldSaveDataFromJson(const Json& j, LoadIssues& issues, const std::string& path) {
  WorldSaveData r;
  ReadRecord(j, r, issues, path);
  return r;
}

WorldManagerData WorldManagerDataFromJson(const Json& j, LoadIssues& issues) {
  WorldManagerData r;
  ReadRecord(j, r, issues, "");
  return r;
}

}  // namespace vd
