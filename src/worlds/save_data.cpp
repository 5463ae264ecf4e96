// JSON form of the save records and the checks applied when reading them.
#include "worlds/save_data.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <random>
#include <set>

namespace vd {
namespace {

std::string Join(const std::string& path, const char* key) {
  return path.empty() ? std::string(key) : path + "." + key;
}

// Field readers: each leaves `out` alone when the key is missing (older
// files) and records an issue when the value is there but unusable.
class Fields {
 public:
  Fields(const Json& j, LoadIssues& issues, const std::string& path)
      : j_(j), issues_(issues), path_(path) {}

  const Json* Get(const char* key) const {
    if (!j_.is_object()) return nullptr;
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  std::string Path(const char* key) const { return Join(path_, key); }
  void Issue(const char* key, const std::string& what) const { issues_.Add(Path(key), what); }
  LoadIssues& issues() const { return issues_; }

  void Int(const char* key, int32_t& out, int32_t min = std::numeric_limits<int32_t>::min()) const {
    const Json* v = Get(key);
    if (!v) return;
    std::optional<int64_t> n;
    if (v->is_number_unsigned()) {
      uint64_t u = v->get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        n = static_cast<int64_t>(u);
    } else if (v->is_number_integer()) {
      n = v->get<int64_t>();
    } else if (v->is_number_float()) {
      double d = v->get<double>();
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18)
        n = static_cast<int64_t>(d);
    }
    if (!n || *n < std::numeric_limits<int32_t>::min() ||
        *n > std::numeric_limits<int32_t>::max()) {
      Issue(key, "不是32位整数");
      return;
    }
    if (*n < min) {
      Issue(key, fmt::format("{0} 小于 {1}", *n, min));
      out = min;
      return;
    }
    out = static_cast<int32_t>(*n);
  }

  void Float(const char* key, float& out, bool nonNegative = false) const {
    const Json* v = Get(key);
    if (!v) return;
    if (!v->is_number()) {
      Issue(key, "不是数字");
      return;
    }
    double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
      Issue(key, "超出浮点数范围");
      return;
    }
    if (nonNegative && d < 0) {
      Issue(key, "不能为负数");
      out = 0;
      return;
    }
    out = static_cast<float>(d);
  }

  void Bool(const char* key, bool& out) const {
    const Json* v = Get(key);
    if (!v) return;
    if (!v->is_boolean()) {
      Issue(key, "不是布尔值");
      return;
    }
    out = v->get<bool>();
  }

  void String(const char* key, std::string& out) const {
    const Json* v = Get(key);
    if (!v) return;
    if (!v->is_string()) {
      Issue(key, "不是字符串");
      return;
    }
    out = v->get<std::string>();
  }

  void Vec2(const char* key, Vector2& out) const {
    const Json* v = Get(key);
    if (!v) return;
    if (!v->is_object()) {
      Issue(key, "不是二维向量");
      return;
    }
    Fields inner(*v, issues_, Path(key));
    inner.Float("x", out.x);
    inner.Float("y", out.y);
  }

  void Time(const char* key, LocalDateTime& out) const {
    const Json* v = Get(key);
    if (!v) return;
    std::optional<LocalDateTime> t;
    if (v->is_string()) t = LocalDateTime::Parse(v->get<std::string>());
    if (!t) {
      Issue(key, "不是有效的日期时间");
      return;
    }
    out = *t;
  }

  // An enumeration stored as a number; false when the value is present but
  // is not one of the `count` named values.
  template <typename E>
  bool Enum(const char* key, E& out, int count) const {
    const Json* v = Get(key);
    if (!v) return true;
    if (v->is_number_integer()) {
      int64_t n = v->is_number_unsigned() && v->get<uint64_t>() > 1000 ? -1 : v->get<int64_t>();
      if (n >= 0 && n < count) {
        out = static_cast<E>(n);
        return true;
      }
    }
    return false;
  }

  // Calls `each(element, path)` for every element of the array at `key`.
  template <typename F>
  void Array(const char* key, F each) const {
    const Json* v = Get(key);
    if (!v) return;
    if (!v->is_array()) {
      Issue(key, "不是数组");
      return;
    }
    for (size_t i = 0; i < v->size(); ++i) each((*v)[i], fmt::format("{0}[{1}]", Path(key), i));
  }

 private:
  const Json& j_;
  LoadIssues& issues_;
  std::string path_;
};

// Builds an object whose keys are distinct by construction: appending
// skips the search for an existing key that Json's operator[] does, which
// dominates the cost of a registry with thousands of saved creatures.
class ObjectWriter {
 public:
  explicit ObjectWriter(size_t fields) : j_(Json::object()) {
    j_.get_ref<Json::object_t&>().reserve(fields);
  }
  template <typename V>
  ObjectWriter& Add(const char* key, V&& value) {
    j_.get_ref<Json::object_t&>().emplace_back(key, Json(std::forward<V>(value)));
    return *this;
  }
  Json Take() { return std::move(j_); }

 private:
  Json j_;
};

Json Vec2Json(Vector2 v) {
  return ObjectWriter(2).Add("x", v.x).Add("y", v.y).Take();
}

template <typename T, typename F>
Json ArrayOf(const std::vector<T>& items, F each) {
  Json a = Json::array();
  auto& raw = a.get_ref<Json::array_t&>();
  raw.reserve(items.size());
  for (const T& item : items) raw.push_back(each(item));
  return a;
}

bool IsRecord(const Json& j, LoadIssues& issues, const std::string& path) {
  if (j.is_object()) return true;
  issues.Add(path.empty() ? "(根)" : path, "不是对象，已使用默认值");
  return false;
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
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] || t.hour > 23 ||
      t.minute > 59 || t.second > 60)
    return std::nullopt;
  return t;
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
  auto& r = d.redCreature;
  r.hungerResistanceLevel = r.maxHealthLevel = r.maxStaminaLevel = 1;
  r.attackLevel = r.defenseLevel = r.movementLevel = 1;
  auto& g = d.greenCreature;
  g.hungerResistanceLevel = g.maxHealthLevel = g.maxStaminaLevel = 1;
  auto& y = d.yellowCreature;
  y.eggLayingIncreaseLevel = y.eggHatchingTimeReductionLevel = 1;
  return d;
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
  Json j = Json::object();
  j["hungerResistanceLevel"] = r.hungerResistanceLevel;
  j["maxHealthLevel"] = r.maxHealthLevel;
  j["maxStaminaLevel"] = r.maxStaminaLevel;
  j["attackLevel"] = r.attackLevel;
  j["defenseLevel"] = r.defenseLevel;
  j["movementLevel"] = r.movementLevel;
  j["matingTimeReductionLevel"] = r.matingTimeReductionLevel;
  j["eggLayingIncreaseLevel"] = r.eggLayingIncreaseLevel;
  j["eggHatchingTimeReductionLevel"] = r.eggHatchingTimeReductionLevel;
  return j;
}

Json ToJson(const GameData& r) {
  Json j = Json::object();
  j["diamondCount"] = r.diamondCount;
  j["dnaCount"] = r.dnaCount;
  j["redCreature"] = ToJson(r.redCreature);
  j["greenCreature"] = ToJson(r.greenCreature);
  j["yellowCreature"] = ToJson(r.yellowCreature);
  return j;
}

Json ToJson(const WorldSize& r) {
  Json j = Json::object();
  j["name"] = r.name;
  j["width"] = r.width;
  j["height"] = r.height;
  j["diamondCost"] = r.diamondCost;
  return j;
}

Json ToJson(const CreatureData& r) {
  return ObjectWriter(6)
      .Add("type", static_cast<int32_t>(r.type))
      .Add("position", Vec2Json(r.position))
      .Add("health", r.health)
      .Add("hunger", r.hunger)
      .Add("stamina", r.stamina)
      .Add("isMale", r.isMale)
      .Take();
}

Json ToJson(const TreeData& r) {
  return ObjectWriter(2)
      .Add("position", Vec2Json(r.position))
      .Add("nextFruitDropTime", r.nextFruitDropTime)
      .Take();
}

Json ToJson(const SkillTreeSaveData& r) {
  Json j = Json::object();
  j["creatureType"] = static_cast<int32_t>(r.creatureType);
  Json unlocked = Json::array();
  for (const auto& u : r.unlockedSkillsList) {
    Json e = Json::object();
    e["skillId"] = u.skillId;
    e["unlocked"] = u.unlocked;
    unlocked.push_back(std::move(e));
  }
  j["unlockedSkillsList"] = std::move(unlocked);
  Json levels = Json::array();
  for (const auto& l : r.skillLevelsList) {
    Json e = Json::object();
    e["skillId"] = l.skillId;
    e["level"] = l.level;
    levels.push_back(std::move(e));
  }
  j["skillLevelsList"] = std::move(levels);
  return j;
}

namespace {
Json OptionalTree(const std::optional<SkillTreeSaveData>& t) {
  return t ? ToJson(*t) : Json(nullptr);
}
}  // namespace

Json ToJson(const WorldSaveData& r) {
  Json j = Json::object();
  j["worldId"] = r.worldId;
  j["worldName"] = r.worldName;
  j["worldSize"] = ToJson(r.worldSize);
  j["gameMode"] = static_cast<int32_t>(r.gameMode);
  j["createdTime"] = r.createdTime.ToString();
  j["lastPlayTime"] = r.lastPlayTime.ToString();
  j["totalPlayTime"] = r.totalPlayTime;
  j["hasBeenInitialized"] = r.hasBeenInitialized;
  j["isExtinct"] = r.isExtinct;
  j["creatures"] = ArrayOf(r.creatures, [](const CreatureData& c) { return ToJson(c); });
  j["trees"] = ArrayOf(r.trees, [](const TreeData& t) { return ToJson(t); });
  j["fruits"] = ArrayOf(r.fruits, Vec2Json);
  j["eggs"] = ArrayOf(r.eggs, Vec2Json);
  j["totalCreaturesBorn"] = r.totalCreaturesBorn;
  j["totalCreaturesDied"] = r.totalCreaturesDied;
  j["maxCreaturesAlive"] = r.maxCreaturesAlive;
  j["currentDNA"] = r.currentDNA;
  j["redAttackLevel"] = r.redAttackLevel;
  j["redDefenseLevel"] = r.redDefenseLevel;
  j["redSpeedLevel"] = r.redSpeedLevel;
  j["greenAttackLevel"] = r.greenAttackLevel;
  j["greenDefenseLevel"] = r.greenDefenseLevel;
  j["greenSpeedLevel"] = r.greenSpeedLevel;
  j["yellowAttackLevel"] = r.yellowAttackLevel;
  j["yellowDefenseLevel"] = r.yellowDefenseLevel;
  j["yellowSpeedLevel"] = r.yellowSpeedLevel;
  j["redSkillTreeData"] = OptionalTree(r.redSkillTreeData);
  j["greenSkillTreeData"] = OptionalTree(r.greenSkillTreeData);
  j["yellowSkillTreeData"] = OptionalTree(r.yellowSkillTreeData);
  return j;
}

Json ToJson(const WorldManagerData& r) {
  Json j = Json::object();
  Json worlds = Json::array();
  for (const auto& w : r.worlds) worlds.push_back(ToJson(w));
  j["worlds"] = std::move(worlds);
  j["currentWorldId"] = r.currentWorldId ? Json(*r.currentWorldId) : Json(nullptr);
  return j;
}

// ---------------------------------------------------------------- reading

CreatureAttributes CreatureAttributesFromJson(const Json& j, LoadIssues& issues,
                                              const std::string& path, CreatureAttributes base) {
  CreatureAttributes r = base;
  if (!IsRecord(j, issues, path)) return r;
  Fields f(j, issues, path);
  f.Int("hungerResistanceLevel", r.hungerResistanceLevel, 0);
  f.Int("maxHealthLevel", r.maxHealthLevel, 0);
  f.Int("maxStaminaLevel", r.maxStaminaLevel, 0);
  f.Int("attackLevel", r.attackLevel, 0);
  f.Int("defenseLevel", r.defenseLevel, 0);
  f.Int("movementLevel", r.movementLevel, 0);
  f.Int("matingTimeReductionLevel", r.matingTimeReductionLevel, 0);
  f.Int("eggLayingIncreaseLevel", r.eggLayingIncreaseLevel, 0);
  f.Int("eggHatchingTimeReductionLevel", r.eggHatchingTimeReductionLevel, 0);
  return r;
}

GameData GameDataFromJson(const Json& j, LoadIssues& issues) {
  // Fields a file lacks keep the first-launch values, so an old file that
  // predates a field starts that field where a new player would.
  GameData r = GameData::Default();
  if (!IsRecord(j, issues, "")) return r;
  Fields f(j, issues, "");
  f.Int("diamondCount", r.diamondCount, 0);
  f.Int("dnaCount", r.dnaCount, 0);
  // Each species starts from its own first-launch levels, not from zero.
  auto species = [&](const char* key, CreatureAttributes& out) {
    if (const Json* v = f.Get(key)) out = CreatureAttributesFromJson(*v, issues, key, out);
  };
  species("redCreature", r.redCreature);
  species("greenCreature", r.greenCreature);
  species("yellowCreature", r.yellowCreature);
  return r;
}

CreatureData CreatureDataFromJson(const Json& j, LoadIssues& issues, const std::string& path) {
  CreatureData r;
  if (!IsRecord(j, issues, path)) return r;
  Fields f(j, issues, path);
  if (!f.Enum("type", r.type, 3)) f.Issue("type", "未知物种，按红色处理");
  f.Vec2("position", r.position);
  f.Float("health", r.health);
  f.Float("hunger", r.hunger);
  f.Float("stamina", r.stamina);
  f.Bool("isMale", r.isMale);
  return r;
}

TreeData TreeDataFromJson(const Json& j, LoadIssues& issues, const std::string& path) {
  TreeData r;
  if (!IsRecord(j, issues, path)) return r;
  Fields f(j, issues, path);
  f.Vec2("position", r.position);
  f.Float("nextFruitDropTime", r.nextFruitDropTime);
  return r;
}

SkillTreeSaveData SkillTreeSaveDataFromJson(const Json& j, CreatureType species, LoadIssues& issues,
                                            const std::string& path) {
  SkillTreeSaveData r;
  r.creatureType = species;
  if (!IsRecord(j, issues, path)) return r;
  Fields f(j, issues, path);
  CreatureType stored = species;
  if (!f.Enum("creatureType", stored, 3) || stored != species)
    f.Issue("creatureType", "与所属物种不符，已更正");
  f.Array("unlockedSkillsList", [&](const Json& e, const std::string& p) {
    if (!e.is_object()) return issues.Add(p, "不是对象，已跳过");
    Fields ef(e, issues, p);
    SkillUnlockData u;
    if (!e.contains("skillId") || !e["skillId"].is_string())
      return issues.Add(p, "缺少技能ID，已跳过");
    ef.String("skillId", u.skillId);
    ef.Bool("unlocked", u.unlocked);
    r.unlockedSkillsList.push_back(std::move(u));
  });
  f.Array("skillLevelsList", [&](const Json& e, const std::string& p) {
    if (!e.is_object()) return issues.Add(p, "不是对象，已跳过");
    Fields ef(e, issues, p);
    SkillLevelData l;
    if (!e.contains("skillId") || !e["skillId"].is_string())
      return issues.Add(p, "缺少技能ID，已跳过");
    ef.String("skillId", l.skillId);
    ef.Int("level", l.level, 0);
    r.skillLevelsList.push_back(std::move(l));
  });
  return r;
}

WorldSaveData WorldSaveDataFromJson(const Json& j, LoadIssues& issues, const std::string& path) {
  WorldSaveData r;
  if (!IsRecord(j, issues, path)) return r;
  Fields f(j, issues, path);
  f.String("worldId", r.worldId);
  f.String("worldName", r.worldName);
  if (const Json* v = f.Get("worldSize")) {
    WorldSize stored;
    bool usable = v->is_object();
    if (usable) {
      LoadIssues inner;
      Fields sf(*v, inner, f.Path("worldSize"));
      sf.String("name", stored.name);
      sf.Float("width", stored.width);
      sf.Float("height", stored.height);
      sf.Int("diamondCost", stored.diamondCost);
    }
    std::optional<int> row = usable ? FindWorldSizeRow(stored) : std::nullopt;
    if (row) {
      r.worldSize = AvailableWorldSizes()[static_cast<size_t>(*row)];
      if (!(r.worldSize == stored)) f.Issue("worldSize", "与尺寸表不符，已按尺寸表更正");
    } else {
      f.Issue("worldSize", "不是已知的世界尺寸，使用小型世界");
    }
  }
  if (!f.Enum("gameMode", r.gameMode, 3)) f.Issue("gameMode", "未知游戏模式，使用普通模式");
  f.Time("createdTime", r.createdTime);
  f.Time("lastPlayTime", r.lastPlayTime);
  f.Float("totalPlayTime", r.totalPlayTime, true);
  f.Bool("hasBeenInitialized", r.hasBeenInitialized);
  f.Bool("isExtinct", r.isExtinct);
  f.Array("creatures", [&](const Json& e, const std::string& p) {
    if (!e.is_object()) return issues.Add(p, "不是对象，已跳过");
    // A creature of a species the game does not know is dropped rather
    // than turned into a red one.
    if (auto t = e.find("type"); t != e.end()) {
      CreatureType type;
      if (!Fields(e, issues, p).Enum("type", type, 3))
        return issues.Add(p + ".type", "未知物种，已跳过该生物");
    }
    r.creatures.push_back(CreatureDataFromJson(e, issues, p));
  });
  f.Array("trees", [&](const Json& e, const std::string& p) {
    if (!e.is_object()) return issues.Add(p, "不是对象，已跳过");
    r.trees.push_back(TreeDataFromJson(e, issues, p));
  });
  auto points = [&](const char* key, std::vector<Vector2>& out) {
    f.Array(key, [&](const Json& e, const std::string& p) {
      if (!e.is_object()) return issues.Add(p, "不是二维向量，已跳过");
      Json holder = Json::object();
      holder["v"] = e;
      Vector2 v;
      Fields(holder, issues, p).Vec2("v", v);
      out.push_back(v);
    });
  };
  points("fruits", r.fruits);
  points("eggs", r.eggs);
  f.Int("totalCreaturesBorn", r.totalCreaturesBorn, 0);
  f.Int("totalCreaturesDied", r.totalCreaturesDied, 0);
  f.Int("maxCreaturesAlive", r.maxCreaturesAlive, 0);
  f.Float("currentDNA", r.currentDNA, true);
  f.Int("redAttackLevel", r.redAttackLevel, 0);
  f.Int("redDefenseLevel", r.redDefenseLevel, 0);
  f.Int("redSpeedLevel", r.redSpeedLevel, 0);
  f.Int("greenAttackLevel", r.greenAttackLevel, 0);
  f.Int("greenDefenseLevel", r.greenDefenseLevel, 0);
  f.Int("greenSpeedLevel", r.greenSpeedLevel, 0);
  f.Int("yellowAttackLevel", r.yellowAttackLevel, 0);
  f.Int("yellowDefenseLevel", r.yellowDefenseLevel, 0);
  f.Int("yellowSpeedLevel", r.yellowSpeedLevel, 0);
  auto tree = [&](const char* key, CreatureType species, std::optional<SkillTreeSaveData>& out) {
    const Json* v = f.Get(key);
    if (!v || v->is_null()) return;
    out = SkillTreeSaveDataFromJson(*v, species, issues, f.Path(key));
  };
  tree("redSkillTreeData", CreatureType::Red, r.redSkillTreeData);
  tree("greenSkillTreeData", CreatureType::Green, r.greenSkillTreeData);
  tree("yellowSkillTreeData", CreatureType::Yellow, r.yellowSkillTreeData);
  return r;
}

WorldManagerData WorldManagerDataFromJson(const Json& j, LoadIssues& issues) {
  WorldManagerData r;
  if (!IsRecord(j, issues, "")) return r;
  Fields f(j, issues, "");
  std::set<std::string> ids;
  f.Array("worlds", [&](const Json& e, const std::string& p) {
    if (!e.is_object()) return issues.Add(p, "不是对象，已跳过");
    WorldSaveData w = WorldSaveDataFromJson(e, issues, p);
    // Deleting by id must never take two worlds with it.
    if (w.worldId.empty() || ids.count(w.worldId)) {
      issues.Add(p + ".worldId", "为空或重复，已分配新ID");
      do w.worldId = NewGuid();
      while (ids.count(w.worldId));
    }
    ids.insert(w.worldId);
    r.worlds.push_back(std::move(w));
  });
  if (const Json* v = f.Get("currentWorldId"); v && !v->is_null()) {
    if (v->is_string())
      r.currentWorldId = v->get<std::string>();
    else
      f.Issue("currentWorldId", "不是字符串");
  }
  return r;
}

}  // namespace vd
