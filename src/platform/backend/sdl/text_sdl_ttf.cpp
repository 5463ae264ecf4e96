// SDL_ttf faces behind text_backend.h: opening fonts found by fontconfig,
// glyph coverage, measuring and drawing runs.
//
// The faces are the game's own, by name, all installed with the game: the
// family asked for when a face of exactly that name is installed, else
// DejaVu Sans; Noto Sans CJK SC for the Chinese it lacks; Noto Color Emoji.
// What the machine's font configuration prefers plays no part.
//
// A font file is opened once per (file, face index, weight) and never closed
// while the process runs: opening the Chinese collection costs milliseconds,
// so a new pixel size must not open it again. A face is one pixel size of an
// open file; the file is set to the face's size before it measures or draws
// (the same call SDL_ttf makes when it opens a file at a size, so the glyphs
// are the same). SDL_ttf is started on the first request. The colour emoji
// font has a single bitmap size, so it is opened once and its runs are
// resampled to the requested scale here (stb_image_resize works in linear
// light with alpha weighting, which keeps small emoji clean).
#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/backend/sdl/fonts_fontconfig.h"
#include "platform/backend/text_backend.h"
#include "platform/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace vd::text_backend {
namespace {

// Any size selects the emoji font's only bitmap strike.
constexpr int kEmojiOpenSize = 109;
constexpr std::string_view kLatinFamily = "DejaVu Sans";
constexpr std::string_view kTextFamily = "Noto Sans CJK SC";
constexpr std::string_view kEmojiFamily = "Noto Color Emoji";

// One opened file (at one weight) and the size it is set to now.
struct OpenFile {
  TTF_Font* font = nullptr;
  int size = 0;
};

struct Face {
  size_t file = 0;  // into State::openFiles
  int size = 0;
  FaceMetrics metrics;
  std::string label;  // for log lines
  // Limits the drawing warning to one per face, as Render may fail again for each string.
  bool renderFailureLogged = false;
};

struct State {
  std::vector<OpenFile> openFiles;
  std::map<std::string, size_t> fileByKey;  // "path#index" (+ "+b")
  std::vector<Face> faces;
  std::map<std::string, FaceId> byKey;
  bool ttfReady = false;
  bool ttfFailed = false;
  // fontconfig answers do not change while we run: ask once per query.
  std::map<std::string, fonts::FontFile> files;
};

State& S() {
  static State* s = new State;  // outlives static destructors that might still draw text
  return *s;
}

// Remembers success and failure alike, so a failed start is logged once and not retried.
// TTF_WasInit covers SDL_ttf having been started elsewhere.
bool EnsureTtf() {
  State& s = S();
  if (s.ttfReady) return true;
  if (s.ttfFailed) return false;
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    Log::Warning("TextEngine: SDL_ttf could not start: {0}", TTF_GetError());
    s.ttfFailed = true;
    return false;
  }
  s.ttfReady = true;
  return true;
}

const fonts::FontFile& Find(std::string_view family, bool bold) {
  std::string key = std::string(family) + (bold ? "\nb" : "\nr");
  State& s = S();
  auto it = s.files.find(key);
  if (it == s.files.end()) it = s.files.emplace(key, fonts::FindFamily(family, bold)).first;
  return it->second;
}

// The file mapped into memory and opened from there: FreeType reads glyphs
// by seeking and reading its stream, which on a file is two system calls a
// read, thousands for a screen of Chinese text. The mapping lives as long as
// the font (the process); the system pages in only what is read. Falls back
// to reading the file when it cannot be mapped.
TTF_Font* OpenMapped(const std::string& path, int size, int index) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    void* at = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT32_MAX)
      at = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (at != MAP_FAILED) {
      SDL_RWops* rw = SDL_RWFromConstMem(at, static_cast<int>(st.st_size));
      TTF_Font* font = rw ? TTF_OpenFontIndexRW(rw, 1, size, index) : nullptr;
      if (font != nullptr) return font;
      munmap(at, static_cast<size_t>(st.st_size));
    }
  }
  return TTF_OpenFontIndex(path.c_str(), size, index);
}

// The file set to `size`: a face's own font for the call that follows.
TTF_Font* SizedFont(OpenFile& file, int size) {
  if (file.size != size && TTF_SetFontSize(file.font, size) == 0) file.size = size;
  return file.font;
}

// The open file for (path, index, weight), opened on first use; null when it
// cannot be opened (remembered, and logged once).
OpenFile* FileFor(const fonts::FontFile& file, bool synthBold, int size) {
  State& s = S();
  std::string key = file.path + '#' + std::to_string(file.index) + (synthBold ? "+b" : "");
  auto it = s.fileByKey.find(key);
  if (it == s.fileByKey.end()) {
    TTF_Font* font = OpenMapped(file.path, size, file.index);
    if (font == nullptr) {
      Log::Warning("TextEngine: cannot open font {0}: {1}", key, TTF_GetError());
      s.fileByKey.emplace(std::move(key), SIZE_MAX);
      return nullptr;
    }
    if (synthBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    s.openFiles.push_back({font, size});
    it = s.fileByKey.emplace(std::move(key), s.openFiles.size() - 1).first;
  }
  return it->second == SIZE_MAX ? nullptr : &s.openFiles[it->second];
}

FaceId Open(const fonts::FontFile& file, int size, bool wantBold) {
  if (!file.found) return kNoFace;
  bool synthBold = wantBold && !file.bold;
  std::string key = file.path + '#' + std::to_string(file.index) + '@' + std::to_string(size) +
                    (synthBold ? "+b" : "");
  State& s = S();
  if (auto it = s.byKey.find(key); it != s.byKey.end()) return it->second;

  OpenFile* open = FileFor(file, synthBold, size);
  if (open == nullptr) {
    s.byKey.emplace(key, kNoFace);
    return kNoFace;
  }
  TTF_Font* font = SizedFont(*open, size);
  if (open->size != size) {
    Log::Warning("TextEngine: cannot set font {0} to {1} px: {2}", key, size, TTF_GetError());
    s.byKey.emplace(key, kNoFace);
    return kNoFace;
  }
  Face face;
  face.file = static_cast<size_t>(open - s.openFiles.data());
  face.size = size;
  face.label = key;
  face.metrics.ascent = TTF_FontAscent(font);
  face.metrics.descent = -TTF_FontDescent(font);
  face.metrics.lineSkip = TTF_FontLineSkip(font);
  face.metrics.color = file.color;
  FaceId id = static_cast<FaceId>(s.faces.size());
  s.faces.push_back(std::move(face));
  s.byKey.emplace(std::move(key), id);
  return id;
}

// Returns null for an id outside the list, which the public functions turn into an empty answer.
Face* Get(FaceId id) {
  State& s = S();
  if (id < 0 || static_cast<size_t>(id) >= s.faces.size()) return nullptr;
  return &s.faces[static_cast<size_t>(id)];
}

// The face's file, set to the face's size.
TTF_Font* FontOf(const Face& face) {
  return SizedFont(S().openFiles[face.file], face.size);
}

// Measure and Render both go through here, so they round alike. At scale 0.1, 136 becomes 14, and
// 3 becomes 1 because a scaled size never drops to 0.
int Scaled(int v, float scale) {
  if (scale == 1.0f) return v;
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(v) * scale)));
}

// Straight-alpha RGBA bytes of a surface, top row first. Colour glyphs come
// from FreeType premultiplied; everything downstream (the resampler, the
// renderer's blending) wants straight alpha.
void ReadRgba(SDL_Surface* surface, bool premultiplied, std::vector<uint8_t>& out) {
  SDL_Surface* src = surface;
  SDL_Surface* converted = nullptr;
  // One known 32-bit layout lets the loop take channels by shifting, whatever format the surface
  // arrived in.
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (converted == nullptr) {
      // If conversion fails, the buffer still gets the expected size, filled with transparent
      // pixels, so the caller can go on.
      out.assign(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4, 0);
      return;
    }
    src = converted;
  }
  if (SDL_MUSTLOCK(src)) SDL_LockSurface(src);
  const int w = src->w, h = src->h;
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Source rows are found by pitch, which may include padding; the output rows are packed.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                        static_cast<ptrdiff_t>(y) * src->pitch);
    uint8_t* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      dst[x * 4 + 0] = static_cast<uint8_t>(p >> 16);
      dst[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
      dst[x * 4 + 2] = static_cast<uint8_t>(p);
      dst[x * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    if (premultiplied) {
      for (int x = 0; x < w; ++x) {
        // Divides the colour by alpha, with a / 2 added to round to nearest: 64 at alpha 128 gives
        // (16320 + 64) / 128 = 128. Alpha 0 is handled apart to avoid dividing by zero, and the
        // cap stops a channel larger than its alpha from wrapping.
        const unsigned a = dst[x * 4 + 3];
        for (int k = 0; k < 3; ++k) {
          dst[x * 4 + k] =
              a == 0 ? 0
                     : static_cast<uint8_t>(std::min(255u, (dst[x * 4 + k] * 255u + a / 2) / a));
        }
      }
    }
  }
  if (SDL_MUSTLOCK(src)) SDL_UnlockSurface(src);
  // Only the converted copy is freed here; the surface passed in remains the caller's.
  if (converted != nullptr) SDL_FreeSurface(converted);
}

}  // namespace

FaceChain OpenChain(std::string_view family, int pixelSize, bool bold) {
  FaceChain chain;
  if (!EnsureTtf()) return chain;
  if (pixelSize < 1) pixelSize = 1;
  chain.cjk = Open(Find(kTextFamily, bold), pixelSize, bold);
  const fonts::FontFile& asked = Find(family, bold);
  chain.primary = Open(asked.found ? asked : Find(kLatinFamily, bold), pixelSize, bold);
  if (chain.primary == kNoFace) chain.primary = chain.cjk;
  const fonts::FontFile& emoji = Find(kEmojiFamily, false);
  chain.emoji = Open(emoji, emoji.color ? kEmojiOpenSize : pixelSize, false);
  return chain;
}

size_t FilesOpened() {
  return S().openFiles.size();
}

std::string FaceFile(FaceId face) {
  Face* f = Get(face);
  return f != nullptr ? f->label : std::string();
}

const FaceMetrics& Metrics(FaceId face) {
  static const FaceMetrics none;
  Face* f = Get(face);
  return f != nullptr ? f->metrics : none;
}

bool Provides(FaceId face, char32_t codepoint) {
  Face* f = Get(face);
  // Coverage is the file's, whatever its size.
  return f != nullptr &&
         TTF_GlyphIsProvided32(S().openFiles[f->file].font, static_cast<Uint32>(codepoint)) != 0;
}

int Measure(FaceId face, float scale, const std::string& utf8) {
  Face* f = Get(face);
  if (f == nullptr || utf8.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(FontOf(*f), utf8.c_str(), &w, &h) != 0 || w <= 0) return 0;
  return Scaled(w, scale);
}

std::shared_ptr<Texture2D> Render(FaceId face, float scale, const std::string& utf8) {
  Face* f = Get(face);
  if (f == nullptr || utf8.empty()) return nullptr;
  SDL_Surface* surface =
      TTF_RenderUTF8_Blended(FontOf(*f), utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (surface == nullptr) {
    if (!f->renderFailureLogged) {
      Log::Warning("TextEngine: cannot draw with {0}: {1}", f->label, TTF_GetError());
      f->renderFailureLogged = true;
    }
    return nullptr;
  }
  static thread_local std::vector<uint8_t> rgba, resized;
  ReadRgba(surface, f->metrics.color, rgba);
  int w = surface->w, h = surface->h;
  SDL_FreeSurface(surface);

  const uint8_t* pixels = rgba.data();
  if (scale != 1.0f) {
    int ow = Scaled(w, scale), oh = Scaled(h, scale);
    resized.resize(static_cast<size_t>(ow) * static_cast<size_t>(oh) * 4);
    stbir_resize_uint8_srgb(rgba.data(), w, h, 0, resized.data(), ow, oh, 0, 4, 3, 0);
    pixels = resized.data();
    w = ow;
    h = oh;
  }

  auto texture = Texture2D::Create(w, h);
  auto& out = texture->mutablePixels();
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    std::memcpy(&out[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w)],
                pixels + static_cast<size_t>(y) * rowBytes, rowBytes);
  }
  texture->Apply();
  return texture;
}

}  // namespace vd::text_backend
