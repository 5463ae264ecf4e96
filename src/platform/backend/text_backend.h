// The seam between TextEngine (run splitting, layout, caches) and the font
// library that finds, measures and draws glyphs.
//
// A face is one font file at one pixel size and weight; faces live for the
// process. A file is opened once for all its sizes (FilesOpened counts the
// opens), so a new size costs no file. Colour faces (the emoji font) have a
// single bitmap size, so callers pass the scale at which to draw them; plain
// faces are always drawn at scale 1. Measure and Render agree: the texture
// Render returns is exactly Measure's width wide. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/texture.h"

namespace vd::text_backend {

using FaceId = int;
inline constexpr FaceId kNoFace = -1;

struct FaceMetrics {
  int ascent = 0;   // pixels above the baseline at scale 1
  int descent = 0;  // pixels below the baseline at scale 1 (positive)
  int lineSkip = 0;
  bool color = false;  // bitmap colour glyphs: draw with Render's colours, scale it yourself
};

// The faces serving one request: the family asked for, the Simplified
// Chinese fallback and the colour emoji font. A member is kNoFace when this
// machine has no such font.
struct FaceChain {
  FaceId primary = kNoFace;
  FaceId cjk = kNoFace;
  FaceId emoji = kNoFace;
};

FaceChain OpenChain(std::string_view family, int pixelSize, bool bold);
const FaceMetrics& Metrics(FaceId face);
// Font files opened so far (each once, at whichever weight it serves).
size_t FilesOpened();
// "path#index@size" of the face's file; empty for kNoFace.
std::string FaceFile(FaceId face);
bool Provides(FaceId face, char32_t codepoint);
// Width in pixels of a run drawn at `scale` (1 for plain faces).
int Measure(FaceId face, float scale, const std::string& utf8);
// White glyphs on transparent (colour glyphs keep their colours), rows
// bottom-up as Texture2D wants them, Apply()ed. Null for empty text or when
// the library fails (logged once per face).
std::shared_ptr<Texture2D> Render(FaceId face, float scale, const std::string& utf8);

}  // namespace vd::text_backend
