#include "platform/settings.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>

#include "platform/engine_context_internal.h"
#include "platform/json.h"
#include "platform/json_file.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace vd {
namespace {

constexpr const char* kFile = "settings.json";
constexpr double kRetrySeconds = 1;

engine_detail::SettingsState& S() {
  auto& s = engine_detail::Ctx().settings;
  if (!s.loaded) {
    s.loaded = true;
    s.values = Json::object();
    s.original.reset();
    s.asideReason.reset();
    s.asideWithout.reset();
    s.savedEpoch = Storage::folderEpoch();
    // Any object is whole settings: a value of the wrong type reads as its
    // fallback where it is asked for. A damaged file gives way to the
    // previous generation, or to the keys that read whole in either.
    JsonFile::Rules rules;
    rules.title = "设置";
    rules.repairs = [](const Json&, Generation) { return size_t{0}; };
    rules.merge = MergeMissingMembers;
    JsonFileRead read = JsonFile::ReadGenerations(kFile, rules);
    if (read.status == JsonFileStatus::Loaded) {
      s.values = std::move(read.root);
      if (read.source == Generation::Newest) s.original = std::move(read.text);
      // What stood in for a damaged file is written as the newest on the
      // next frame, not only at the next change.
      if (read.source != Generation::Newest) {
        s.retryPending = true;
        s.lastAttempt = -kRetrySeconds;
      }
    }
    if (!read.keptAs.empty()) Log::Warning("损坏的设置文件已保留为 {0}", read.keptAs);
  }
  return s;
}

// The result points into the stored values: use it before the next change to them.
const Json* Lookup(std::string_view key) {
  auto& v = S().values;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

}  // namespace

int Settings::GetInt(std::string_view key, int fallback) {
  const Json* j = Lookup(key);
  // A number stored with a fraction part, even 3.0, is not an integer here and gives the fallback.
  if (!j || !j->is_number_integer()) return fallback;
  // A stored number an int cannot hold is not that int's value: narrowing
  // would keep its low bits (2^32 + 1 would read 1).
  if (j->is_number_unsigned())
    return j->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
               ? static_cast<int>(j->get<uint64_t>())
               : fallback;
  const int64_t n = j->get<int64_t>();
  return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()
             ? static_cast<int>(n)
             : fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) {
  const Json* j = Lookup(key);
  // Whole numbers are accepted too: a stored 2 reads as 2.0.
  return j && j->is_number() ? j->get<float>() : fallback;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) {
  const Json* j = Lookup(key);
  return j && j->is_string() ? j->get<std::string>() : std::string(fallback);
}

void Settings::SetInt(std::string_view key, int value) { S().values[std::string(key)] = value; }
void Settings::SetFloat(std::string_view key, float value) { S().values[std::string(key)] = value; }
void Settings::SetString(std::string_view key, std::string_view value) {
  S().values[std::string(key)] = std::string(value);
}
bool Settings::HasKey(std::string_view key) { return Lookup(key) != nullptr; }
void Settings::DeleteKey(std::string_view key) { S().values.erase(std::string(key)); }
void Settings::DeleteAll() { S().values = Json::object(); }
bool Settings::Save() {
  auto& s = S();
  // A repair waits for the copy of the file it goes over.
  const bool ok = (!s.asideReason || KeepOriginalAside(*s.asideReason)) &&
                  Storage::WriteText(kFile, DumpJson(s.values));
  s.retryPending = !ok;
  s.lastAttempt = Time::unscaledTimeAsDouble();
  // Written after the folder was last made again (perhaps by this very write).
  if (ok) s.savedEpoch = Storage::folderEpoch();
  return ok;
}

void Settings::RetryFailedSave() {
  auto& s = engine_detail::Ctx().settings;
  if (s.retryPending && Time::unscaledTimeAsDouble() - s.lastAttempt >= kRetrySeconds) {
    Save();
  } else if (s.loaded && s.savedEpoch != Storage::folderEpoch()) {
    // The data folder went while the game ran: the settings are put back
    // from memory, consent and device id with them.
    s.savedEpoch = Storage::folderEpoch();
    Save();
  }
}

bool Settings::KeepOriginalAside(std::string_view why, std::string_view withoutKey) {
  auto& s = S();
  if (!s.original) return true;
  if (!s.asideReason) {
    s.asideReason = std::string(why);
    if (!withoutKey.empty()) s.asideWithout = std::string(withoutKey);
  }
  std::string copy = *s.original;
  if (s.asideWithout) {
    // The value under that key stays out of the copy (a raw system id must
    // not outlive its repair on disk); every other byte is the file's.
    std::optional<Json> parsed = ParseJson(copy);
    auto at = parsed ? parsed->find(*s.asideWithout) : Json::iterator{};
    if (parsed && at != parsed->end()) {
      const std::string needle = at->dump(-1, ' ', false, Json::error_handler_t::replace);
      const size_t found = copy.find(needle);
      if (found != std::string::npos && copy.find(needle, found + 1) == std::string::npos) {
        copy.replace(found, needle.size(), "\"\"");
      } else {
        *at = "";
        copy = DumpJson(*parsed);
      }
    }
  }
  const std::string name = JsonFile::KeptName(kFile);
  if (!Storage::WriteText(name, copy)) return false;
  if (s.asideWithout) {
    // Neither the file the repair goes over nor an older generation may keep
    // that value as a previous generation.
    Storage::Distrust(kFile);
    Storage::Delete(Storage::PreviousPathFor(kFile));
  }
  Log::Warning("设置文件 {0} 将被修正（{1}），原文件已保留为 {2}", Storage::PathFor(kFile),
               Log::Outside(*s.asideReason), Storage::PathFor(name));
  s.original.reset();
  s.asideReason.reset();
  s.asideWithout.reset();
  return true;
}
void Settings::Reload() { engine_detail::Ctx().settings.loaded = false; }

}  // namespace vd
