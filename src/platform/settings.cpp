/*
 * Holds the settings as one JSON object on the engine context and writes it out only when saving.
 * The getters and setters reach it through S(), which loads the file on first use, so no start-up
 * call is needed. A file that cannot be parsed is moved aside and the values start empty. A failed
 * save leaves a flag and a time that RetryFailedSave() polls.
 */
#include "platform/settings.h"

#include <fmt/format.h>

#include <cstdint>
#include <ctime>
#include <limits>

#include "platform/engine_context_internal.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace vd {
namespace {

constexpr const char* kFile = "settings.json";
constexpr double kRetrySeconds = 1;

// A damaged settings file is kept beside itself as
// "settings.json.corrupt-<yyyy-MM-dd_HH-mm-ss>", as the save files are, so
// the next save of the defaults does not destroy what the player chose.
void KeepDamagedFile() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const std::string base =
      fmt::format("{0}.corrupt-{1:04}-{2:02}-{3:02}_{4:02}-{5:02}-{6:02}", kFile,
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string name = base;
  // Two damaged files within one second share a base name: the second gets "-2", the next "-3".
  for (int n = 2; Storage::Exists(name); ++n) name = fmt::format("{0}-{1}", base, n);
  if (Storage::Rename(kFile, name)) Log::Warning("损坏的设置文件已保留为 {0}", Storage::PathFor(name));
}

engine_detail::SettingsState& S() {
  auto& s = engine_detail::Ctx().settings;
  if (!s.loaded) {
    // Set before the read, so a missing or damaged file is not read again on each access.
    s.loaded = true;
    s.values = Json::object();
    if (auto text = Storage::ReadText(kFile)) {
      auto parsed = ParseJson(*text);
      // Valid JSON that is not an object, such as a list, counts as damaged too, since values are
      // looked up by key.
      if (parsed && parsed->is_object())
        s.values = *parsed;
      else {
        Log::Error("设置文件无法读取，使用默认设置: {0}", Storage::PathFor(kFile));
        KeepDamagedFile();
      }
    }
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
  const bool ok = Storage::WriteText(kFile, DumpJson(s.values));
  s.retryPending = !ok;
  // Stamped after failures as well, which spaces the retries: a save that fails at 10.0 is tried
  // again on the first frame at or after 11.0.
  s.lastAttempt = Time::unscaledTimeAsDouble();
  return ok;
}

void Settings::RetryFailedSave() {
  // Reads the state directly, not through S(), so this per-frame check does not itself load the
  // file.
  const auto& s = engine_detail::Ctx().settings;
  if (s.retryPending && Time::unscaledTimeAsDouble() - s.lastAttempt >= kRetrySeconds) Save();
}
// Changes not yet saved are lost, as the next S() starts from an empty object and the file.
void Settings::Reload() { engine_detail::Ctx().settings.loaded = false; }

}  // namespace vd
