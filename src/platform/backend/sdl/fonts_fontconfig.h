// Font files found through fontconfig.
//
// A query names a family (or a generic one such as "sans-serif" or "emoji"),
// optionally a language the font must cover and a weight. fontconfig always
// answers with its closest match, so `found` is false only when fontconfig
// itself is unusable or matched no file. Collections (.ttc) come back with
// the face index to open.
#pragma once

#include <string>
#include <string_view>

namespace vd::fonts {

struct FontQuery {
  std::string_view family;
  std::string_view lang;  // e.g. "zh-cn"; empty for any
  bool bold = false;
};

struct FontFile {
  bool found = false;
  std::string path;
  int index = 0;
  bool bold = false;  // the file itself is bold (no synthetic emboldening needed)
  bool color = false;
};

FontFile FindFont(const FontQuery& query);

}  // namespace vd::fonts
