// JSON for plain records: nlohmann::ordered_json keeps fields in the order a
// record writes them; Dump pretty-prints with four spaces and never throws
// on invalid UTF-8 (bad bytes become U+FFFD).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vd {

using Json = nlohmann::ordered_json;

inline std::string DumpJson(const Json& j) {
  return j.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Parses text; nullopt when it is not valid JSON (never throws).
inline std::optional<Json> ParseJson(std::string_view text) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

}  // namespace vd
