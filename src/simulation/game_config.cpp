/*
 * Reads and writes the configuration record as JSON. One field list, VD_GAME_CONFIG_FIELDS, is
 * expanded with different macros to count, read, match and write the fields, so a field added
 * there joins each step. Unusable input falls back to defaults with a log entry.
 */
#include "simulation/game_config.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/log.h"
#include "platform/storage.h"

namespace vd {
namespace {

#define VD_COUNT_FIELD(type, name, value) +1
// Expands to 0 +1 +1 and so on; a changed field list without a matching kFieldCount does not
// compile.
static_assert((0 VD_GAME_CONFIG_FIELDS(VD_COUNT_FIELD)) == GameConfig::kFieldCount);
#undef VD_COUNT_FIELD

// A missing key counts as success and keeps the default silently; false means the value was
// present but unusable, and `out` is untouched.
template <typename T>
bool ReadField(const Json& json, const char* key, T& out) {
  auto it = json.find(key);
  if (it == json.end()) return true;
  // A number the field cannot hold (1e300 in a float, 2^40 in an int) is as
  // unusable as a string: the default stays.
  if constexpr (std::is_integral_v<T>) {
    if (!it->is_number_integer()) return false;
    // Large unsigned values are checked as such: read as signed, 2^64 - 1 would become -1 and pass
    // the range test.
    if (it->is_number_unsigned()) {
      if (it->template get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max()))
        return false;
    } else {
      const int64_t v = it->template get<int64_t>();
      if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    }
    out = it->template get<T>();
  } else {
    if (!it->is_number()) return false;
    const double v = it->template get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(v);
  }
  return true;
}

const GameConfig* g_replacement = nullptr;

bool IsKnownKey(std::string_view key) {
#define VD_MATCH_FIELD(type, name, value) \
  if (key == #name) return true;
  VD_GAME_CONFIG_FIELDS(VD_MATCH_FIELD)
#undef VD_MATCH_FIELD
  return false;
}

}  // namespace

GameConfig GameConfig::FromJson(const Json& json) {
  GameConfig c;
  if (!json.is_object()) {
    Log::Error("GameConfig配置格式错误，使用默认值");
    return c;
  }
// After a failed read the field still holds its default, which the warning prints.
#define VD_READ_FIELD(type, name, value) \
  if (!ReadField(json, #name, c.name))   \
    Log::Warning("GameConfig字段 {0} 的值无效，使用默认值 {1}", #name, c.name);
  VD_GAME_CONFIG_FIELDS(VD_READ_FIELD)
#undef VD_READ_FIELD
  for (auto it = json.begin(); it != json.end(); ++it)
    if (!IsKnownKey(it.key())) Log::Warning("GameConfig中的未知字段: {0}", it.key());
  return c;
}

Json GameConfig::ToJson() const {
  Json j = Json::object();
#define VD_WRITE_FIELD(type, name, value) j[#name] = name;
  VD_GAME_CONFIG_FIELDS(VD_WRITE_FIELD)
#undef VD_WRITE_FIELD
  return j;
}

GameConfig GameConfig::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("未找到GameConfig配置资源，创建默认配置");
    return GameConfig{};
  }
  std::stringstream text;
  text << in.rdbuf();
  auto json = ParseJson(text.str());
  if (!json) {
    Log::Error("GameConfig配置无法解析，创建默认配置");
    return GameConfig{};
  }
  return FromJson(*json);
}

std::string GameConfig::PackagedPath() {
  return Storage::PackagedPath(kFileName);
}

const GameConfig& GameConfig::Instance() {
  // Checked first, so the packaged file is not loaded while a replacement stands. Otherwise it is
  // loaded once, on first use.
  if (g_replacement) return *g_replacement;
  static const GameConfig config = Load(PackagedPath());
  return config;
}

// Only the address is kept, so the record must outlive this object. Nested replacements must end
// in reverse order, each restoring the one before.
GameConfig::ScopedReplacement::ScopedReplacement(const GameConfig& record)
    : previous_(g_replacement) {
  g_replacement = &record;
}

GameConfig::ScopedReplacement::~ScopedReplacement() {
  g_replacement = previous_;
}

}  // namespace vd
