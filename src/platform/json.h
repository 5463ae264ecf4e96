// JSON for plain records: nlohmann::ordered_json keeps fields in the order a
// record writes them; Dump pretty-prints with four spaces and never throws
// on invalid UTF-8 (bad bytes become U+FFFD).
//
// Parsing is built for files a hostile hand may have edited: it takes time
// linear in the text (a hundred thousand keys in one object do not turn
// quadratic), refuses nesting deeper than kMaxJsonDepth instead of growing the
// stack, and of repeated keys in one object keeps the first and names the
// others, so a loader can say what it dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vd {

using Json = nlohmann::ordered_json;

// Far deeper than any file the game writes (its saves nest five levels).
inline constexpr int kMaxJsonDepth = 256;

inline std::string DumpJson(const Json& j) {
  return j.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

struct JsonParse {
  std::optional<Json> value;            // nullopt: not JSON, or too deep
  bool tooDeep = false;                 // refused for its nesting
  std::vector<std::string> duplicates;  // paths of the repeated keys dropped ("worlds[0].worldName")
};

JsonParse ParseJsonReport(std::string_view text);

// Parses text; nullopt when it is not valid JSON or nests too deep (never throws).
inline std::optional<Json> ParseJson(std::string_view text) {
  return ParseJsonReport(text).value;
}

}  // namespace vd
