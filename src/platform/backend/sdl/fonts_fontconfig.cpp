// fontconfig lookups for TextEngine's font chain. fontconfig is initialised on
// the first query and kept for the process.
#include "platform/backend/sdl/fonts_fontconfig.h"

#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/log.h"

namespace vd::fonts {

// Asks fontconfig for the font file closest to a family, optional language and weight. The query
// becomes a pattern, fontconfig's own rules complete it, and the best match is copied into a
// FontFile. Fontconfig starts on the first call; if that fails, each call returns a result with
// found false and only the first one logs.
FontFile FindFont(const FontQuery& query) {
  static const bool ready = FcInit() == FcTrue;
  FontFile out;
  if (!ready) {
    static bool warned = false;
    if (!warned) Log::Warning("TextEngine: fontconfig could not start");
    warned = true;
    return out;
  }

  FcPattern* pattern = FcPatternCreate();
  // The C API needs a terminating zero, which a string_view does not promise, so the text is
  // copied.
  std::string family(query.family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!query.lang.empty()) {
    FcLangSet* langs = FcLangSetCreate();
    std::string lang(query.lang);
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, query.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  // Both substitutions must precede FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match != nullptr) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      out.found = true;
      // The string belongs to match, so it is copied before match is destroyed.
      out.path = reinterpret_cast<const char*>(file);
      int index = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
      int weight = FC_WEIGHT_REGULAR;
      if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) {
        // Demibold already counts as bold, which keeps Open from emboldening it again.
        out.bold = weight >= FC_WEIGHT_DEMIBOLD;
      }
      FcBool color = FcFalse;
      if (FcPatternGetBool(match, FC_COLOR, 0, &color) == FcResultMatch) out.color = color;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return out;
}

}  // namespace vd::fonts
