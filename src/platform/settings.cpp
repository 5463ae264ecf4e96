#include "platform/settings.h"

#include "platform/engine_context_internal.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace vd {
namespace {

constexpr const char* kFile = "settings.json";

engine_detail::SettingsState& S() {
  auto& s = engine_detail::Ctx().settings;
  if (!s.loaded) {
    s.loaded = true;
    s.values = Json::object();
    if (auto text = Storage::ReadText(kFile)) {
      auto parsed = ParseJson(*text);
      if (parsed && parsed->is_object())
        s.values = *parsed;
      else
        Log::Error("设置文件无法读取，使用默认设置: {0}", Storage::PathFor(kFile));
    }
  }
  return s;
}

const Json* Lookup(std::string_view key) {
  auto& v = S().values;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

}  // namespace

int Settings::GetInt(std::string_view key, int fallback) {
  const Json* j = Lookup(key);
  return j && j->is_number_integer() ? j->get<int>() : fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) {
  const Json* j = Lookup(key);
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
bool Settings::Save() { return Storage::WriteText(kFile, DumpJson(S().values)); }
void Settings::Reload() { S().loaded = false; }

}  // namespace vd
