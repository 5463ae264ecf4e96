// JSON form of the save records: the record-specific checks applied when
// reading them, the public readers and writers, and the records' values
// (dates, ids, defaults, bounds).
//
// Each record's fields are listed once, in save_schema.h: the key, the
// member and the rules a stored value must keep. The writer and the reader
// (save_record.h) are two visitors of those lists, so the order of a list is
// the order of the file, and a field added to a list is written, read and
// checked alike. Rules are plain values consulted only by the reader; a rule
// for a new bound (a range, a plausibility clamp) is one more struct with a
// Clamp.
#include "worlds/save_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>
#include <set>
#include <tuple>

#include "simulation/game_config.h"
#include "simulation/species.h"
#include "worlds/save_schema.h"

namespace vd {
namespace Records {

// ---------------------------------------------------------------- the records' own rules

void UniqueWorldIds::Settle(WorldSaveData& w, const Path& path, LoadIssues& issues) {
  // An id is printed in log lines: a control character in it could forge one.
  const bool control = std::any_of(w.worldId.begin(), w.worldId.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (w.worldId.empty() || w.worldId.size() > kMaxIdLength || control || ids.count(w.worldId)) {
    Report(issues, path.Field("worldId"),
           control ? "含控制字符，已分配新ID" : "为空、过长或重复，已分配新ID");
    do w.worldId = NewGuid();
    while (ids.count(w.worldId));
  }
  ids.insert(w.worldId);
}

template <typename Reader>
bool SnapToSizeTable::Read(Reader& reader, const Json& v, WorldSize& out, const Path& path) const {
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
  const size_t entries = w.creatures.size() + w.trees.size() + w.fruits.size() + w.eggs.size();
  if (entries > kMaxWorldEntries) {
    report("creatures", fmt::format("共保存 {0} 项（生物、树、果实、蛋），超过每个世界 {1} 项的上限，只保留前 {1} 项",
                           entries, kMaxWorldEntries));
    size_t room = kMaxWorldEntries;
    auto share = [&](auto& list) {
      list.resize(std::min(list.size(), room));
      room -= list.size();
    };
    share(w.creatures);
    share(w.trees);
    share(w.fruits);
    share(w.eggs);
  }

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

}  // namespace Records

using namespace Records;

void LoadIssues::Add(const std::string& path, const std::string& what) {
  warnings.push_back(fmt::format("{0}: {1}", path, what));
}

// ---------------------------------------------------------------- LocalDateTime

namespace {
std::atomic<LocalDateTime::WallClock> wallClock{nullptr};
}  // namespace

void LocalDateTime::SetWallClock(WallClock clock) { wallClock = clock; }

LocalDateTime LocalDateTime::Now() {
  const WallClock clock = wallClock;
  std::time_t t = clock ? clock() : std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // A clock past the last moment a stored date can hold writes that moment,
  // not a date the next load refuses.
  if (tm.tm_year + 1900 > 9999) return {9999, 12, 31, 23, 59, 59};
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
    playerRecords.diamondsEarned = SaturatingAdd(playerRecords.diamondsEarned, amount,
                                                 std::numeric_limits<int32_t>::max());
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

double ShortestAsDouble(float value) {
  if (!std::isfinite(value)) return value;
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  double out = value;
  if (ec == std::errc()) std::from_chars(text, end, out);
  // The largest floats' shortest text lies past the largest float ("3.4028235e38"),
  // where a reader would take it for out of range: those keep their exact value.
  if (std::fabs(out) > std::numeric_limits<float>::max() || static_cast<float>(out) != value)
    return value;
  return out;
}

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

