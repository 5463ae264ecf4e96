/*
 * Each check turns a byte string into one loader's input, runs the loader and returns the first
 * broken promise as text, or an empty string. The in-memory checks share a cycle: parse, load,
 * test the limits, write out, load again, compare. The checks on files write into the shared data
 * folder, load from it, look at what the loader left there and clear up for the next input.
 * PrepareLoaderChecks has to run before them, because two of them delete everything in
 * Storage::DataDir(). LoaderChecks and FindLoaderCheck hand the checks out by name.
 */
#include "loader_checks.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "playtest.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/storage.h"
#include "simulation/game_config.h"
#include "worlds/save_data.h"
#include "worlds/save_file.h"
#include "worlds/world_registry.h"

namespace vd::fuzz {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file. Where that
// difference matters, the caller has to ask fs::exists first. Binary mode keeps the bytes exact
// for the comparisons.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Truncates what was there, so nothing of a longer earlier file stays behind the new bytes.
void WriteAll(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// --- what a loaded record must satisfy, whatever text it came from ---------

bool Finite(float f) { return std::isfinite(f); }
// The range tests need this beside them: every ordered comparison with NaN is false, so "x < 0 ||
// x > max" alone would let NaN through.
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Gathers the nine levels in one array so that a single range test covers them; a new level field
// has to be added here to be checked. Both ends, 0 and kMaxLevel, are allowed.
std::string AttributesProblem(const CreatureAttributes& a, const std::string& path) {
  const int32_t levels[] = {a.hungerResistanceLevel, a.maxHealthLevel, a.maxStaminaLevel,
                            a.attackLevel, a.defenseLevel, a.movementLevel,
                            a.matingTimeReductionLevel, a.eggLayingIncreaseLevel,
                            a.eggHatchingTimeReductionLevel};
  for (int32_t l : levels)
    if (l < 0 || l > kMaxLevel) return path + ": a level outside 0 to the highest";
  return {};
}

// Reports the first fault only, currencies before levels. A currency may be exactly 0 or exactly
// kMaxCurrency.
std::string GameDataProblem(const GameData& g) {
  if (g.diamondCount < 0 || g.diamondCount > kMaxCurrency) return "diamondCount out of range";
  if (g.dnaCount < 0 || g.dnaCount > kMaxCurrency) return "dnaCount out of range";
  for (CreatureType s : kAllCreatureTypes)
    if (auto p = AttributesProblem(g.Attributes(s), ToString(s) + " attributes"); !p.empty())
      return p;
  return {};
}

// An enum variable can hold a number that has no enumerator, for instance after a cast from a
// file's integer, so the named modes are listed one by one.
bool IsMode(GameMode m) {
  return m == GameMode::Normal || m == GameMode::Challenge || m == GameMode::Creative;
}

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continuation bytes
// have. "钻石" is six bytes and counts as 2, and a four-byte emoji counts as 1, so the name limit is
// in characters and not in bytes.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A date is real when its own text parses back to an equal value.
bool RealDay(const LocalDateTime& t) {
  return LocalDateTime::Parse(t.ToString()) == t;
}

// Returns the first broken rule, with `at` in front to say which world it is. The order matters in
// one place: the size is checked before the population cap and the position bounds are worked out
// from it.
std::string WorldProblem(const WorldSaveData& w, const std::string& at) {
  if (w.worldId.empty()) return at + ": empty worldId";
  if (w.worldId.size() > kMaxIdLength) return at + ": a worldId too long";
  if (CodePoints(w.worldName) > kMaxWorldNameLength) return at + ": a worldName too long";
  if (!RealDay(w.createdTime) || !RealDay(w.lastPlayTime)) return at + ": a date that is no day";
  if (LocalDateTime::Before(w.lastPlayTime, w.createdTime))
    return at + ": created after it was last played";
  // Finding a row is not enough: the row's own size must equal the stored one in full. The first
  // half of the test also guards the dereference in the second.
  if (!FindWorldSizeRow(w.worldSize) ||
      !(AvailableWorldSizes()[*FindWorldSizeRow(w.worldSize)] == w.worldSize))
    return at + ": a size that is no row of the size table";
  if (!IsMode(w.gameMode)) return at + ": an unnamed game mode";
  if (!Finite(w.totalPlayTime) || w.totalPlayTime < 0) return at + ": totalPlayTime";
  if (!Finite(w.currentDNA) || w.currentDNA < 0 || w.currentDNA > kMaxWorldDna)
    return at + ": currentDNA";
  if (w.totalCreaturesBorn < 0 || w.totalCreaturesDied < 0 || w.maxCreaturesAlive < 0)
    return at + ": a negative counter";
  // One cap holds for creatures, trees, fruits and eggs, each list on its own and not their sum.
  const size_t cap = static_cast<size_t>(PopulationCap(w.worldSize));
  if (w.creatures.size() > cap || w.trees.size() > cap || w.fruits.size() > cap ||
      w.eggs.size() > cap)
    return at + ": more entries than the world holds";
  if (w.maxCreaturesAlive > static_cast<int32_t>(cap)) return at + ": maxCreaturesAlive";
  // Creatures present at the start die without having been born, so deaths may exceed births by up
  // to the cap: with a cap of 200 and 10 births, 210 deaths pass and 211 do not. The sum is made
  // in 64 bits because a birth count near the int32 maximum would overflow.
  if (w.totalCreaturesDied > static_cast<int64_t>(w.totalCreaturesBorn) + static_cast<int64_t>(cap))
    return at + ": more deaths than births and a start population";
  const Vector2 bound = PositionBounds(w.worldSize);
  // The world is centred on the origin, so one bound serves both signs, and a position exactly on
  // the edge is inside.
  auto inside = [&](Vector2 p) {
    return Finite(p) && std::fabs(p.x) <= bound.x && std::fabs(p.y) <= bound.y;
  };
  for (const CreatureData& c : w.creatures) {
    if (!IsSpecies(c.type)) return at + ": a creature of no species";
    if (!inside(c.position)) return at + ": a creature outside the world";
    // The limits differ by species, so they are fetched only once the type is known to be one.
    const CreatureBounds b = CreatureBounds::Of(c.type);
    if (!Finite(c.health) || c.health < 0 || c.health > b.maxHealth)
      return at + ": a creature's health out of its species' reach";
    if (!Finite(c.hunger) || c.hunger < 0 || c.hunger > b.maxHunger)
      return at + ": a creature's hunger out of its species' reach";
    if (c.stamina != 100) return at + ": a stamina other than 100";
  }
  for (const TreeData& t : w.trees)
    if (!inside(t.position) || !Finite(t.nextFruitDropTime) || t.nextFruitDropTime < 0)
      return at + ": a tree outside the world or its clock";
  // Fruits and eggs are both plain lists of positions, so one loop serves the two.
  for (const auto* list : {&w.fruits, &w.eggs})
    for (Vector2 p : *list)
      if (!inside(p)) return at + ": a fruit or egg outside the world";
  auto level = [](int32_t l) { return l >= 0 && l <= kMaxLevel; };
  for (CreatureType s : kAllCreatureTypes) {
    const SpeciesLevels& l = w.Levels(s);
    if (!level(l.attackLevel) || !level(l.defenseLevel) || !level(l.speedLevel))
      return at + ": a level outside 0 to the highest";
    const auto& tree = w.SkillTree(s);
    // A species without a skill tree is valid.
    if (!tree) continue;
    // The tree names its species itself, besides being filed under one, and the two must agree.
    if (tree->creatureType != s) return at + ": a skill tree filed under another species";
    for (const SkillLevelData& sl : tree->skillLevelsList)
      if (!level(sl.level) || sl.skillId.size() > kMaxIdLength) return at + ": a skill level";
    for (const SkillUnlockData& u : tree->unlockedSkillsList)
      if (u.skillId.size() > kMaxIdLength) return at + ": a skill id too long";
  }
  return {};
}

// Adds the rules that span worlds to the rules of each world. Only the length of currentWorldId is
// tested here, so an id that names no world in the list passes.
std::string RegistryProblem(const WorldManagerData& d) {
  std::set<std::string> ids;
  for (size_t i = 0; i < d.worlds.size(); ++i) {
    const std::string at = fmt::format("worlds[{}]", i);
    if (auto p = WorldProblem(d.worlds[i], at); !p.empty()) return p;
    // insert reports false when the id is already in the set, so the later of two equal worlds is
    // the one named.
    if (!ids.insert(d.worlds[i].worldId).second) return at + ": a repeated worldId";
  }
  if (d.currentWorldId && d.currentWorldId->size() > kMaxIdLength) return "currentWorldId too long";
  return {};
}

// Reading a record, writing it and reading that back must give the same
// record without a single warning: what the game saves it can load.
template <typename Record, typename Read, typename Problem>
std::string CheckRecord(std::string_view bytes, Read read, Problem problem) {
  JsonParse parsed = ParseJsonReport(bytes);
  // Text that is no JSON, or whose root is no object, holds no record to test, so it passes here.
  // CheckSaveFile covers what happens to such a file on disk.
  if (!parsed.value || !parsed.value->is_object()) return {};
  LoadIssues issues;
  const Record first = read(*parsed.value, issues);
  if (auto p = problem(first); !p.empty()) return "loaded record breaks its invariants: " + p;
  // Whatever the file said and the record does not keep was reported: the
  // file is kept aside only then.
  if (issues.warnings.empty()) {
    // Compares against the parsed input and not against a second load, which could drop the same
    // field twice and still look equal.
    if (std::string lost = LostInLoad(*parsed.value, ToJson(first)); !lost.empty())
      return "a load dropped or changed " + lost + " without a warning";
  }
  // The record goes through real text and the parser again, so a fault in how values are written
  // or escaped shows up as well.
  const std::string written = DumpJson(ToJson(first));
  JsonParse again = ParseJsonReport(written);
  if (!again.value) return "the game wrote a file it cannot parse";
  // A separate list, so that warnings about the input are not taken for warnings about what the
  // game wrote.
  LoadIssues second;
  const Record reread = read(*again.value, second);
  if (!second.warnings.empty())
    return "a file the game wrote loads with warnings: " + second.warnings.front();
  if (!(reread == first)) return "saving and loading again changed the record";
  return {};
}

std::string CheckRegistry(std::string_view bytes) {
  return CheckRecord<WorldManagerData>(
      bytes, [](const Json& j, LoadIssues& i) { return WorldManagerDataFromJson(j, i); },
      RegistryProblem);
}

// The same cycle as the registry's, with the reader and the limits of the player's GameData.
std::string CheckSlot(std::string_view bytes) {
  return CheckRecord<GameData>(
      bytes, [](const Json& j, LoadIssues& i) { return GameDataFromJson(j, i); },
      GameDataProblem);
}

// A save file on disk: whatever it holds, it is either loaded and left as it
// was, or kept aside byte for byte. It never vanishes and is never rewritten.
std::string CheckSaveFile(std::string_view bytes) {
  const fs::path dir = Storage::DataDir();
  const fs::path file = dir / "worlds.json";
  WriteAll(file, bytes);
  SaveFileRead r = SaveFile::Read("worlds.json");
  std::string problem;
  // Every status carries its own promise about the disk. The file was written just above, so
  // Missing and Stuck are failures whatever the bytes were.
  switch (r.status) {
    case SaveFileStatus::Loaded:
      if (ReadAll(file) != bytes) problem = "a loaded file was changed on disk";
      if (!r.root.is_object()) problem = "a loaded file whose root is no object";
      break;
    case SaveFileStatus::KeptAside:
      if (fs::exists(file)) problem = "a file kept aside is still in its place";
      else if (ReadAll(r.keptAs) != bytes) problem = "the copy kept aside differs from the file";
      break;
    case SaveFileStatus::Missing: problem = "an existing file was taken for a first launch"; break;
    case SaveFileStatus::Stuck: problem = "a readable file in a writable folder was stuck"; break;
  }
  std::error_code ec;
  // Kept copies go too, or the next input would find files it did not cause.
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  return problem;
}

// Two generations of the registry on disk, the newest and the previous one
// (the input split at an offset its first four bytes give): the registry
// loads a usable record; a whole newest file is used as it is, else a whole
// previous one; every damaged generation is kept aside byte for byte, and
// none vanishes unkept.
std::string CheckGenerations(std::string_view bytes) {
  // Without four bytes there is no offset to split at.
  if (bytes.size() < 4) return {};
  uint32_t at = 0;
  // Builds the offset with the first byte highest. The cast matters where char is signed: a byte
  // of 0x80 or more would otherwise become negative and set all the bits above it.
  for (int i = 0; i < 4; ++i) at = at << 8 | static_cast<unsigned char>(bytes[i]);
  bytes.remove_prefix(4);
  // The modulus is one more than the length, so the split can also fall at the very end. With 10
  // bytes left, an offset of 7 gives 7 bytes to the newest and 3 to the previous, 10 gives the
  // previous none, and 11 gives the newest none.
  const size_t split = bytes.empty() ? 0 : at % (bytes.size() + 1);
  const std::string newest(bytes.substr(0, split)), previous(bytes.substr(split));
  const fs::path dir = Storage::DataDir();
  WriteAll(dir / "worlds.json", newest);
  WriteAll(dir / "worlds.json.previous", previous);
  // What each generation would give read on its own.
  auto wholeRecord = [](const std::string& text) -> std::optional<WorldManagerData> {
    JsonParse parsed = ParseJsonReport(text);
    // Repeated keys count as damage here, and so does any warning below, so a value comes back
    // only for text that loads without complaint.
    if (!parsed.value || !parsed.value->is_object() || !parsed.duplicates.empty()) return {};
    LoadIssues issues;
    WorldManagerData d = WorldRegistry::FromJson(*parsed.value, issues);
    if (!issues.warnings.empty()) return {};
    return d;
  };
  // Both answers come from the strings and not from the files, so what the registry later moves or
  // keeps aside cannot affect them.
  const std::optional<WorldManagerData> newestWhole = wholeRecord(newest);
  const std::optional<WorldManagerData> previousWhole = wholeRecord(previous);
  WorldRegistry registry;
  registry.Load("worlds.json");
  std::string problem = RegistryProblem(registry.data);
  if (!problem.empty()) problem = "loaded record breaks its invariants: " + problem;
  // Collects the contents of the copies kept for one name. ".corrupt-" must follow the name
  // directly, so asking for "worlds.json" does not pick up copies of "worlds.json.previous".
  auto kept = [&](const std::string& name) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().filename().string().rfind(name + ".corrupt-", 0) == 0) out.push_back(ReadAll(e.path()));
    return out;
  };
  auto keptOrInPlace = [&](const std::string& name, const std::string& text) {
    // The existence test comes first because a missing file reads as empty and would pass for an
    // empty generation still in place.
    if (fs::exists(dir / name) && ReadAll(dir / name) == text) return true;
    for (const std::string& k : kept(name))
      if (k == text) return true;
    return false;
  };
  // A broken invariant is already the answer and is kept. When neither generation is whole, the
  // invariants are all that is asked of the loaded record.
  if (!problem.empty()) {
  } else if (newestWhole) {
    // Holds even when the previous generation is whole too: the newest wins.
    if (!(registry.data == *newestWhole)) problem = "a whole newest file was not what loaded";
  } else if (previousWhole && !(registry.data == *previousWhole)) {
    problem = "a damaged newest file did not give way to a whole previous one";
  }
  if (problem.empty() && !keptOrInPlace("worlds.json", newest))
    problem = "the newest file is neither in place nor kept aside unchanged";
  if (problem.empty() && !keptOrInPlace("worlds.json.previous", previous))
    problem = "the previous file is neither in place nor kept aside unchanged";
  // What loaded is written back and reads again whole, as the newest.
  if (problem.empty() && registry.Save()) {
    // A second registry starts without the first one's data, so the comparison sees what the files
    // gave. A Save that returns false skips this step and is not reported.
    WorldRegistry again;
    again.Load("worlds.json");
    // Each world's history comes back from its own file, as entering it reads it.
    for (WorldSaveData& w : again.data.worlds) again.LoadHistory(w);
    if (!(again.data == registry.data)) problem = "saving and loading again changed the registry";
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  return problem;
}

// The settings file: any content loads (damage gives defaults), and what is
// saved afterwards reads back the same.
std::string CheckSettings(std::string_view bytes) {
  WriteAll(fs::path(Storage::DataDir()) / "settings.json", bytes);
  Settings::Reload();
  // These keys are read before and after the save, and the key written further down is not among
  // them, so their values must not move.
  const std::string keys[] = {"a", "PrivacyPolicyAgreed", "musicVolume", ""};
  // The four reads of a key are joined into one text, so a single comparison covers its presence
  // and each typed view. A key found absent, with every default handed back, gives
  // "false|-7|-7.5|-".
  std::vector<std::string> before;
  for (const std::string& k : keys)
    before.push_back(fmt::format("{}|{}|{}|{}", Settings::HasKey(k), Settings::GetInt(k, -7),
                                 Settings::GetFloat(k, -7.5f), Settings::GetString(k, "-")));
  // A file the settings cannot use is kept aside unchanged; a usable one stays.
  const std::optional<Json> parsed = ParseJson(bytes);
  // Worked out from the bytes alone, so the check does not rely on the settings' own judgement of
  // the file.
  const bool usable = parsed && parsed->is_object();
  int kept = 0;
  bool keptSame = true;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Storage::DataDir(), ec)) {
    if (e.path().filename().string().rfind("settings.json.corrupt-", 0) != 0) continue;
    ++kept;
    keptSame = keptSame && ReadAll(e.path()) == bytes;
    fs::remove(e.path(), ec);
  }
  // The count must match exactly: no copy for a usable file and one for a damaged one, so a second
  // copy is a failure as well.
  if (kept != (usable ? 0 : 1)) return usable ? "a usable settings file was moved" : "a damaged settings file was not kept";
  if (!keptSame) return "the kept settings file differs from what was there";
  // Changes one value so that the save has something new to carry, then reads it back after a
  // reload.
  Settings::SetInt("fuzz.written", 7);
  if (!Settings::Save()) return "the settings could not be saved";
  Settings::Reload();
  if (Settings::GetInt("fuzz.written") != 7) return "a saved setting did not read back";
  for (size_t i = 0; i < std::size(keys); ++i) {
    const std::string& k = keys[i];
    if (fmt::format("{}|{}|{}|{}", Settings::HasKey(k), Settings::GetInt(k, -7),
                    Settings::GetFloat(k, -7.5f), Settings::GetString(k, "-")) != before[i])
      return "setting '" + k + "' changed by a save and reload";
  }
  // The settings are shared by the whole process, so this input's values must not reach the next
  // one.
  Settings::DeleteAll();
  // Each input on its own: no previous generation carried to the next one.
  fs::remove(fs::path(Storage::DataDir()) / "settings.json.previous", ec);
  return {};
}

// The game configuration: every value it ends with is usable, and writing
// the record out and reading it again gives the same record.
std::string CheckConfig(std::string_view bytes) {
  JsonParse parsed = ParseJsonReport(bytes);
  // Unlike the record checks, this lets any JSON root through, so FromJson must also cope with an
  // array or a bare number.
  if (!parsed.value) return {};
  const GameConfig c = GameConfig::FromJson(*parsed.value);
  const Json out = c.ToJson();
  // Looks at the top-level fields. Integers are always finite, so only floating-point values are
  // tested.
  for (auto it = out.begin(); it != out.end(); ++it)
    if (it->is_number_float() && !std::isfinite(it->get<double>()))
      return "config field " + it.key() + " is not finite";
  if (GameConfig::FromJson(out).ToJson() != out) return "config changed by writing and reading";
  return {};
}

// A playtest script: any text is either accepted or refused with a reason
// that names the script and the line.
std::string CheckScript(std::string_view bytes) {
  std::string error;
  const bool ok = PlaytestScript::StartText(std::string(bytes), "fuzz", false, &error);
  // Runs whether or not the script was accepted, so an accepted one does not carry over into the
  // next input.
  PlaytestScript::Stop();
  if (ok && !error.empty()) return "an accepted script reported an error";
  // "fuzz" is the script name passed to StartText, so a proper reason begins with it.
  if (!ok && error.rfind("script fuzz:", 0) != 0) return "a refused script without its reason";
  return {};
}

}  // namespace

// Walks both trees together, led by the file's side, and returns at the first difference. Paths
// grow on the way down, giving for example "worlds[2].worldName"; a difference at the top is
// called "(root)".
std::string LostInLoad(const Json& file, const Json& written, const std::string& path) {
  const std::string at = path.empty() ? "(root)" : path;
  if (file.is_object()) {
    if (!written.is_object()) return at;
    for (auto it = file.begin(); it != file.end(); ++it) {
      auto w = written.find(it.key());
      std::string inner = path.empty() ? it.key() : path + "." + it.key();
      if (w == written.end()) return inner;
      if (std::string lost = LostInLoad(*it, *w, inner); !lost.empty()) return lost;
    }
    return {};
  }
  if (file.is_array()) {
    // Elements are matched by position, so a dropped entry would make all later ones look changed.
    // A different length is therefore reported as the array itself.
    if (!written.is_array() || written.size() != file.size()) return at;
    for (size_t i = 0; i < file.size(); ++i)
      if (std::string lost = LostInLoad(file[i], written[i], fmt::format("{}[{}]", path, i));
          !lost.empty())
        return lost;
    return {};
  }
  if (file.is_number() && written.is_number()) {
    // A number the record keeps as a float is the same number rounded.
    const double a = file.get<double>(), b = written.get<double>();
    // A file's 0.1 kept as a float can come back as 0.10000000149011612. The doubles differ but
    // both round to the same float, so nothing was lost.
    return a == b || static_cast<float>(a) == static_cast<float>(b) ? std::string() : at;
  }
  // Strings, booleans and nulls must match exactly, and values of two different kinds, such as a
  // number that became a boolean, count as changed.
  return file == written ? std::string() : at;
}

const std::vector<LoaderCheck>& LoaderChecks() {
  // Built on the first call and kept until the process ends, so the pointers FindLoaderCheck
  // returns stay valid.
  static const std::vector<LoaderCheck> checks = {
      {"registry", CheckRegistry}, {"slot", CheckSlot},     {"savefile", CheckSaveFile},
      {"settings", CheckSettings}, {"config", CheckConfig}, {"script", CheckScript},
      {"generations", CheckGenerations},
  };
  return checks;
}

// Compares the text of the names, and gives nullptr for a name that is not in the table.
const LoaderCheck* FindLoaderCheck(std::string_view name) {
  for (const LoaderCheck& c : LoaderChecks())
    if (name == c.name) return &c;
  return nullptr;
}

void PrepareLoaderChecks() {
  Log::SetConsoleLevel(LogLevel::Exception);
  // The process id keeps checks running side by side in separate folders, so one does not delete
  // another's files.
  const fs::path dir = fs::temp_directory_path() / fmt::format("verdalis-loader-{}", ::getpid());
  fs::create_directories(dir);
  Storage::SetDataDir(dir.string());
  // std::atexit takes a plain function, so the lambda can capture nothing and needs the path in
  // static storage. It is constructed before the handler is registered; exit runs these in reverse
  // order, so the handler still finds the path alive.
  static fs::path made;
  made = dir;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(made, ec);
  });
}

}  // namespace vd::fuzz
