// fontconfig lookups for TextEngine's font chain. fontconfig is initialised on
// the first query and kept for the process.
#include "platform/backend/sdl/fonts_fontconfig.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/log.h"

namespace vd::fonts {

// Looks a family up among the installed faces and keeps the one whose key tuple compares smallest.
// FcFontList yields the candidates, the loop ranks them and copies the winner into the result, and
// the fontconfig objects are freed at the end. `found` stays false when no face qualified.
FontFile FindFamily(std::string_view family, bool bold) {
  static const bool ready = FcInit() == FcTrue;
  FontFile out;
  if (!ready) {
    static bool warned = false;
    if (!warned) Log::Warning("TextEngine: fontconfig could not start");
    warned = true;
    return out;
  }
  FcPattern* pattern = FcPatternCreate();
  const std::string name(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_COLOR, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  const int want = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  // Nearest weight, upright before slanted, normal width before condensed.
  using Key = std::tuple<int, int, int, std::string, int>;
  Key best{};
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* face = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    // These defaults stand when a face lacks the property, so one without a stated weight ranks as
    // regular.
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(face, FC_INDEX, 0, &index);
    FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    FcPatternGetInteger(face, FC_WIDTH, 0, &width);
    // With bold asked (200), a black face at 210 scores 10 and beats a demibold at 180, which
    // scores 20; the later fields only break ties.
    Key key{std::abs(weight - want), slant != FC_SLANT_ROMAN, std::abs(width - FC_WIDTH_NORMAL),
            reinterpret_cast<const char*>(file), index};
    if (out.found && !(key < best)) continue;
    best = key;
    out.found = true;
    out.path = std::get<3>(key);
    out.index = index;
    // Tells the weight found, not the weight asked: a bold request answered by a regular face
    // leaves this false.
    out.bold = weight >= FC_WEIGHT_DEMIBOLD;
    FcBool color = FcFalse;
    out.color = FcPatternGetBool(face, FC_COLOR, 0, &color) == FcResultMatch && color;
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return out;
}

}  // namespace vd::fonts
