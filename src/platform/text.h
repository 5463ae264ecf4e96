// Text rendering for the UI toolkit.
//
// Fonts are asked for by family, pixel size and weight. The family "Arial"
// (or any family missing here) falls back, glyph by glyph, to a font with
// Simplified Chinese glyphs and then to a colour emoji font, so mixed text
// such as "🌍 选择世界" renders completely. Emoji sequences (ZWJ, variation
// selectors, keycaps, flags) stay together.
//
// RenderLine returns the line as pieces, one per run of a single font,
// positioned from x = 0 on a shared baseline. Pieces are cached by font and
// text (least recently used lines go first, CacheCapacity() lines at most);
// white glyph pieces are meant to be tinted, colour (emoji) pieces are drawn
// with only the tint's alpha. The returned vector stays valid until its line
// is evicted: copy it (the textures are shared) to keep it longer.
//
// FontIds never expire. Metrics cover both the primary and the Chinese face,
// so a line of either fits. Main thread only; SDL_ttf starts on first use and
// needs no window. A font file is opened once, whatever sizes it serves: a
// game that opens its families' files at start-up (OpenFontFiles) opens no
// file in any frame after.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/texture.h"

namespace vd {

using FontId = int32_t;
// What GetFont gives when no font file at all could be opened (none is
// installed, or fontconfig finds none): text in it measures 0 and draws
// nothing.
inline constexpr FontId kNoFont = 0;

struct FontMetrics {
  float ascent = 0;      // pixels above the baseline
  float descent = 0;     // pixels below the baseline (positive)
  float lineHeight = 0;  // baseline to baseline
};

struct TextPiece {
  std::shared_ptr<Texture2D> texture;  // white glyphs on transparent, or colour emoji
  float x = 0;                         // left edge from the start of the line
  float width = 0;
  float height = 0;
  float top = 0;  // distance from the baseline up to the piece's top edge
  bool colored = false;
};

class TextEngine {
 public:
  static FontId GetFont(std::string_view family, int pixelSize, bool bold);
  // Finds and opens every file the family draws with (regular and bold, and
  // the Chinese and emoji fallbacks): the font work a first frame would do.
  static void OpenFontFiles(std::string_view family);
  // Font files opened so far in this process.
  static size_t FontFilesOpened();
  static FontMetrics Metrics(FontId font);
  static float MeasureWidth(FontId font, std::string_view utf8);
  // One line: '\n' is not interpreted here.
  static const std::vector<TextPiece>& RenderLine(FontId font, std::string_view utf8);
  // True when some font in the fallback chain has a glyph for the code point.
  static bool HasGlyph(FontId font, char32_t codepoint);
  // The font files (with face index and size) a font draws with, for the
  // log and for tests; empty strings where it has none.
  struct FaceFiles {
    std::string primary, cjk, emoji;
  };
  static FaceFiles FilesOf(FontId font);
  // Drops cached pieces (for tests and memory pressure). Returns the bytes of
  // the textures that only the cache held, freed by it.
  static size_t ClearCache();
  static size_t CacheSize();  // rendered lines held
  static size_t CacheCapacity();
  // Also bounds the cache of drawn runs below the lines (twice as many).
  static void SetCacheCapacity(size_t lines);
};

}  // namespace vd
