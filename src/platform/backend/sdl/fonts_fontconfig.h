// Font files found through fontconfig, by family name.
//
// fontconfig's matching answers with the machine's preference (any package
// that brings fonts can change it), so faces are looked up by their exact
// family name among the installed files instead, and only the weight is
// chosen: the face nearest to the asked weight, upright and of normal width,
// ties by file path and face index. Collections (.ttc) come back with the face index to open.
#pragma once

#include <string>
#include <string_view>

namespace vd::fonts {

struct FontFile {
  bool found = false;
  std::string path;
  int index = 0;
  bool bold = false;  // the file itself is bold (no synthetic emboldening needed)
  bool color = false;
};

// `found` is false when no installed face has that family name (or
// fontconfig is unusable).
FontFile FindFamily(std::string_view family, bool bold);

}  // namespace vd::fonts
