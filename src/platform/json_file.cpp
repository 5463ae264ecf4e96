// Reading the game's JSON files: damaged ones kept aside, the previous
// generation and, past it, a salvage of whole records.
#include "platform/json_file.h"

#include <ctime>

#include <fmt/format.h>

#include "platform/log.h"

namespace vd {
namespace {

// One file as found on disk.
struct Attempt {
  ReadStatus read = ReadStatus::Missing;
  std::string readReason;   // for Failed
  bool parsed = false;      // `root` holds an object
  std::string problem;      // why it is unusable, when it exists and did not parse
  Json root;
  std::vector<std::string> duplicates;
  std::string text;
  FileIdentity identity;
  size_t repairs = 0;  // for parsed: what its reader had to repair
  // `repairs` stays 0 until ReadGenerations runs the reader's rules over `root`, so before that a
  // parsed file with no repeated keys counts as whole.
  bool whole() const { return parsed && repairs == 0 && duplicates.empty(); }
  // A refused file counts as damaged, as does one that parsed but needed repairs or repeated a
  // key; a missing or unreadable one does not.
  bool damaged() const { return read != ReadStatus::Missing && read != ReadStatus::Failed && !whole(); }
};

Attempt ReadOne(std::string_view path, size_t limit = Storage::kMaxFileSize) {
  Attempt a;
  ReadResult file = Storage::Read(path, limit);
  // A failing disk is not a damaged file: try again.
  for (int retry = 0; file.status == ReadStatus::Failed && retry < JsonFile::kReadRetries; ++retry)
    file = Storage::Read(path, limit);
  a.read = file.status;
  if (file.status == ReadStatus::Missing) return a;
  if (file.status == ReadStatus::Failed) {
    a.readReason = file.reason;
    return a;
  }
  if (file.status == ReadStatus::Refused) {
    a.problem = "无法读取: " + file.reason;
    return a;
  }
  // From here on the file was read. The text is kept even when parsing fails, because SalvageJson
  // works on it later.
  a.identity = file.identity;
  a.text = std::move(file.text);
  if (a.text.empty()) {
    a.problem = "文件为空";
    return a;
  }
  JsonParse parsed = ParseJsonReport(a.text);
  if (parsed.tooDeep) {
    a.problem = "嵌套过深";
  } else if (!parsed.value) {
    a.problem = "不是有效的JSON";
  } else if (!parsed.value->is_object()) {
    a.problem = "根不是对象";
  } else {
    a.parsed = true;
    a.root = std::move(*parsed.value);
    a.duplicates = std::move(parsed.duplicates);
  }
  return a;
}

// A file the disk failed to read, or a damaged one that could not be moved:
// left where it is, and not to be written over in this run.
JsonFileRead Stuck(std::string_view path, const Attempt& a, std::string_view problem = {}) {
  // An empty `problem` selects the read-failure message, so a caller whose file could not be moved
  // must pass the damage it found.
  if (problem.empty())
    Log::Error("读取存档文件 {0} 失败（{1}），文件保留原处，本次运行不会覆盖它",
               Storage::PathFor(path), a.readReason);
  else
    Log::Error("存档文件 {0} 损坏（{1}）且无法另存，本次运行不会覆盖它", Storage::PathFor(path),
               problem);
  JsonFileRead r;
  r.status = JsonFileStatus::Stuck;
  return r;
}

// Moves a damaged file aside; its new path, or empty when it could not move.
std::string KeepAside(std::string_view path) {
  std::string kept = JsonFile::KeptName(path);
  if (!Storage::Rename(path, kept)) return {};
  return Storage::PathFor(kept);
}

// Empties the attempt: root, duplicates and, for the newest generation, text are moved out, so `a`
// must not be used afterwards.
JsonFileRead LoadedFrom(Attempt& a, Generation source) {
  JsonFileRead r;
  r.status = JsonFileStatus::Loaded;
  r.root = std::move(a.root);
  r.duplicateKeys = std::move(a.duplicates);
  r.identity = a.identity;
  r.source = source;
  if (source == Generation::Newest) r.text = std::move(a.text);
  return r;
}

// ---------------------------------------------------------------- salvage

struct Line {
  std::string_view text;
  size_t indent = 0;
  bool blank = true;
};

// The lines are views into `text`, which must outlive them. A text ending in a newline yields one
// last blank line, and an empty text yields a single blank one.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    Line l;
    l.text = text.substr(at, end - at);
    while (l.indent < l.text.size() && l.text[l.indent] == ' ') ++l.indent;
    l.blank = l.indent == l.text.size();
    lines.push_back(l);
    at = end + 1;
  }
  return lines;
}

// The blank test comes first because a blank line has no character at `indent`.
bool Closes(const Line& l) {
  return !l.blank && (l.text[l.indent] == '}' || l.text[l.indent] == ']');
}

// A line that starts a member or element at `indent`.
bool StartsChild(const Line& l, size_t indent) {
  return !l.blank && l.indent == indent && !Closes(l);
}

// A child's lines run on to the next child at its level or the closing line
// of its container: whatever damage lies between (a line broken in two, an
// indent lost) stays inside that one child.
bool Continues(const Line& l, size_t indent) {
  // With `indent` 4, a "]" at 4 still belongs to the child that opened it, while a "}" at 0 closes
  // the container and ends the child.
  return !StartsChild(l, indent) && !(Closes(l) && l.indent < indent);
}

// Joins lines `from` up to but not including `to`. The comma that separated the child from the
// next is stripped, since the chunk has to parse on its own.
std::string Join(const std::vector<Line>& lines, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) {
    s.append(lines[i].text);
    s += '\n';
  }
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == ',')) s.pop_back();
  return s;
}

// Matches the four spaces DumpJson indents by. Salvage finds children by indentation alone, so
// text laid out differently, such as an object on a single line, yields nothing.
constexpr size_t kIndentStep = 4;

// Cuts lines `begin` to `end` into children at `indent` and keeps each one that parses alone. One
// that does not is opened and searched a level deeper while `depth` allows, and is otherwise
// dropped.
Json SalvageChildren(const std::vector<Line>& lines, size_t begin, size_t end, size_t indent,
                     int depth, bool object) {
  Json out = object ? Json::object() : Json::array();
  size_t i = begin;
  while (i < end) {
    // Passes over lines that belong to no child, such as the container's own brackets or stray
    // text before the first child.
    if (!StartsChild(lines[i], indent)) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < end && Continues(lines[j], indent)) ++j;
    const std::string chunk = Join(lines, i, j);
    // A member is not JSON by itself, so it is wrapped in braces: "gold": 5 is parsed as {"gold":
    // 5}. An array element is parsed as it stands.
    std::optional<Json> whole = ParseJson(object ? "{" + chunk + "}" : chunk);
    if (object && whole && whole->is_object() && whole->size() == 1) {
      auto member = whole->begin();
      // The first of two equal keys wins, as it does in ParseJsonReport.
      if (!out.contains(member.key())) out[member.key()] = member.value();
    } else if (!object && whole) {
      // Elements that cannot be recovered leave no gap, so later ones move down and array
      // positions may differ from those in the file.
      out.push_back(std::move(*whole));
    } else if (depth > 1 && j - i >= 2) {
      // Go one level down: the child opens a container on its first line.
      std::string_view first = lines[i].text.substr(lines[i].indent);
      while (!first.empty() && first.back() == ' ') first.remove_suffix(1);
      const char opener = first.empty() ? '\0' : first.back();
      if (opener == '{' || opener == '[') {
        // The range includes the child's own closing line, which ends the last inner child and is
        // then skipped.
        Json inner = SalvageChildren(lines, i + 1, j, indent + kIndentStep, depth - 1, opener == '{');
        if (!object) {
          out.push_back(std::move(inner));
        } else if (std::optional<Json> key = ParseJson(first.substr(0, first.rfind(':')));
                   key && key->is_string() && !out.contains(key->get_ref<const std::string&>())) {
          // The key is what precedes the last colon of the opening line: "worlds": [ gives
          // "worlds". Cutting at the last colon keeps a key that itself contains one intact.
          out[key->get<std::string>()] = std::move(inner);
        }
      }
    }
    i = j;
  }
  return out;
}

}  // namespace

// `depth` counts the levels searched. Take a file whose member "a" is 1 and whose array "b" holds
// 1 and a broken element, each on its own line. Depth 1 gives {"a": 1}, as "b" does not parse
// whole; depth 2 opens "b" and gives {"a": 1, "b": [1]}.
std::optional<Json> SalvageJson(std::string_view text, int depth) {
  if (depth < 1) return std::nullopt;
  std::vector<Line> lines = SplitLines(text);
  Json out = SalvageChildren(lines, 0, lines.size(), kIndentStep, depth, true);
  if (out.empty()) return std::nullopt;
  return out;
}

// Works on top-level members only: one present in `newest` stays as it is, even if `previous`
// holds more inside it.
void MergeMissingMembers(Json& newest, const Json& previous) {
  if (!newest.is_object() || !previous.is_object()) return;
  for (auto it = previous.begin(); it != previous.end(); ++it)
    if (!newest.contains(it.key())) newest[it.key()] = it.value();
}

// ---------------------------------------------------------------- JsonFile

std::string JsonFile::KeptName(std::string_view path) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const std::string base =
      fmt::format("{0}.corrupt-{1:04}-{2:02}-{3:02}_{4:02}-{5:02}-{6:02}", path, t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string name = base;
  // The bare name counts as the first, so a second file kept within the same second ends in "-2".
  for (int n = 2; Storage::Exists(name); ++n) name = fmt::format("{0}-{1}", base, n);
  return name;
}

JsonFileRead JsonFile::Read(std::string_view path) {
  Attempt a = ReadOne(path);
  JsonFileRead result;
  if (a.read == ReadStatus::Missing) return result;
  if (a.read == ReadStatus::Failed) return Stuck(path, a);
  // Parsing to an object is enough here; repeated keys are only passed on in `duplicateKeys`.
  if (a.parsed) return LoadedFrom(a, Generation::Newest);
  result.keptAs = KeepAside(path);
  if (result.keptAs.empty()) return Stuck(path, a, a.problem);
  result.status = JsonFileStatus::KeptAside;
  Log::Error("存档文件 {0} 损坏（{1}），已保留为 {2}，改用默认数据", Storage::PathFor(path),
             a.problem, result.keptAs);
  return result;
}

std::string JsonFile::PreviousUsedNotice(std::string_view title) {
  return fmt::format("{0}已损坏，已恢复为上一次保存的内容", title);
}
std::string JsonFile::SalvagedNotice(std::string_view title) {
  return fmt::format("{0}已损坏，已恢复其中完好的记录", title);
}
std::string JsonFile::LostNotice(std::string_view title) {
  return fmt::format("{0}已损坏且无法恢复，原文件已另存", title);
}

JsonFileRead JsonFile::ReadGenerations(std::string_view path, const Rules& rules) {
  const std::string full = Storage::PathFor(path);
  Attempt newest = ReadOne(path, rules.maxBytes);
  JsonFileRead result;
  if (newest.read == ReadStatus::Missing) return result;
  if (newest.read == ReadStatus::Failed) return Stuck(path, newest);
  // Must run before whole() is asked, which depends on this count.
  if (newest.parsed) newest.repairs = rules.repairs(newest.root, Generation::Newest);
  if (newest.whole()) {
    Storage::TrustCurrent(path, newest.identity);
    return LoadedFrom(newest, Generation::Newest);
  }

  const std::string previousPath = Storage::PreviousPathFor(path);
  Attempt previous = ReadOne(previousPath, rules.maxBytes);
  if (previous.parsed) previous.repairs = rules.repairs(previous.root, Generation::Previous);
  const std::string damage = newest.parsed ? "内容需要修正" : newest.problem;

  // A whole previous generation is preferred even to a newest file that parsed but needed repairs
  // or repeated a key. The newest is moved aside first; if that fails, the result is Stuck and the
  // previous content is not used.
  if (previous.whole()) {
    result.keptAs = KeepAside(path);
    if (result.keptAs.empty()) return Stuck(path, newest, damage);
    // Saved across the next assignment, which replaces all of `result`.
    std::string keptAs = std::move(result.keptAs);
    result = LoadedFrom(previous, Generation::Previous);
    result.keptAs = std::move(keptAs);
    Log::Warning("存档文件 {0} 损坏（{1}），已保留为 {2}，改用上一次保存的 {3}", full, damage,
                 result.keptAs, Storage::PathFor(previousPath));
    Storage::TellPlayer(PreviousUsedNotice(rules.title));
    return result;
  }
  // With no whole previous generation, a newest file that parsed is used as repaired and stays in
  // place, with no notice to the player.
  if (newest.parsed) return LoadedFrom(newest, Generation::Newest);

  // Both damaged (or the newest damaged and no previous one yet): what reads
  // whole in either is kept, and both files as they were.
  std::optional<Json> salvaged = SalvageJson(newest.text, rules.salvageDepth);
  // A previous file that parsed gives its full root, repairs included; one that did not is
  // salvaged like the newest.
  std::optional<Json> older;
  if (previous.parsed)
    older = std::move(previous.root);
  else if (previous.damaged())
    older = SalvageJson(previous.text, rules.salvageDepth);
  result.keptAs = KeepAside(path);
  if (result.keptAs.empty()) return Stuck(path, newest, damage);
  if (previous.damaged()) {
    // Failing to move the previous file does not stop the recovery; only the log line is left out.
    const std::string previousKept = KeepAside(previousPath);
    if (!previousKept.empty())
      Log::Error("上一次保存的 {0} 也已损坏，已保留为 {1}", Storage::PathFor(previousPath),
                 previousKept);
  }
  // The older content stands alone when the newest yielded nothing. When both yielded something
  // they are merged, with the newest as the base, and without a merge rule the older is ignored.
  if (!salvaged && older) salvaged = std::move(older);
  else if (salvaged && older && rules.merge) rules.merge(*salvaged, *older);
  if (!salvaged) {
    result.status = JsonFileStatus::KeptAside;
    Log::Error("存档文件 {0} 损坏（{1}），已保留为 {2}，改用默认数据", full, damage, result.keptAs);
    Storage::TellPlayer(LostNotice(rules.title));
    return result;
  }
  result.status = JsonFileStatus::Loaded;
  result.root = std::move(*salvaged);
  // Also set when all the content came from the previous file. `identity` and `text` keep their
  // defaults, since the result matches no single file on disk.
  result.source = Generation::Salvaged;
  Log::Error("存档文件 {0} 损坏（{1}），已保留为 {2}，已从中恢复完好的记录", full, damage,
             result.keptAs);
  Storage::TellPlayer(SalvagedNotice(rules.title));
  return result;
}

}  // namespace vd
