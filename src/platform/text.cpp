// TextEngine: splits a line into runs of one face, lays the runs on a shared
// baseline and caches what it drew.
//
// Fonts are registered once per (family, pixel size, weight) and never
// forgotten: a FontId stays valid for the process. Rendered lines live in an
// LRU list bounded by CacheCapacity(); below them an LRU of drawn runs lets
// lines share the textures of identical runs, and widths measured without
// rendering live in a third. All three are bounded; a cache hit allocates
// nothing. Main thread only.
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <list>
#include <map>
#include <unordered_map>

#include "platform/backend/text_backend.h"
#include "platform/frame_probe.h"

namespace vd {
namespace {

namespace tb = text_backend;

struct FontEntry {
  tb::FaceChain chain;
  FontMetrics metrics;
  float emojiScale = 1;
};

struct Run {
  tb::FaceId face = tb::kNoFace;
  std::string text;
};

struct RenderedLine {
  std::string key;
  std::vector<TextPiece> pieces;
  float width = 0;
};

struct MeasuredLine {
  std::string key;
  float width = 0;
};

// One run drawn in one font: lines that share a run ("💎 钻石: 499" and
// "💎 钻石: 500") share its texture, so a changing label redraws only the
// part that changed.
struct RenderedRun {
  std::string key;
  std::shared_ptr<Texture2D> texture;  // null for blank runs
  int advance = 0;
};

// A small LRU: the front of `order` is the most recent entry. Nodes of a
// std::list never move, so references handed out stay good until eviction.
template <typename Entry>
class Lru {
 public:
  explicit Lru(size_t capacity) : capacity_(capacity) {}

  Entry* Find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &*it->second;
  }

  Entry& Insert(const std::string& key) {
    while (!order_.empty() && order_.size() >= capacity_) {
      index_.erase(order_.back().key);
      order_.pop_back();
    }
    order_.emplace_front();
    order_.front().key = key;
    index_.emplace(order_.front().key, order_.begin());
    return order_.front();
  }

  void SetCapacity(size_t capacity) {
    capacity_ = std::max<size_t>(capacity, 1);
    while (order_.size() > capacity_) {
      index_.erase(order_.back().key);
      order_.pop_back();
    }
  }
  void Clear() {
    index_.clear();
    order_.clear();
  }
  template <typename F>
  void ForEach(F&& f) const {
    for (const Entry& e : order_) f(e);
  }
  size_t size() const { return order_.size(); }
  size_t capacity() const { return capacity_; }

 private:
  size_t capacity_;
  std::list<Entry> order_;
  std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;
};

struct State {
  std::vector<FontEntry> fonts;
  std::map<std::string, FontId> fontIds;
  Lru<RenderedLine> lines{256};
  Lru<MeasuredLine> widths{4096};
  Lru<RenderedRun> renderedRuns{2 * 256};
  std::string key;        // scratch: font id bytes + text
  std::string runKey;     // scratch: font id and face id bytes + run text
  std::vector<Run> runs;  // scratch, texts keep their capacity
  size_t runCount = 0;
  std::vector<char32_t> codepoints;
  std::vector<uint32_t> offsets;  // byte offset of each code point, plus the end
};

State& S() {
  static State* s = new State;  // never destroyed: textures may be released late at exit
  return *s;
}

const FontEntry* Entry(FontId font) {
  State& s = S();
  if (font <= 0 || static_cast<size_t>(font) > s.fonts.size()) return nullptr;
  return &s.fonts[static_cast<size_t>(font) - 1];
}

// Decodes UTF-8, mapping each malformed byte to U+FFFD.
void Decode(std::string_view utf8, std::vector<char32_t>& cps, std::vector<uint32_t>& offsets) {
  cps.clear();
  offsets.clear();
  size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  while (i < n) {
    offsets.push_back(static_cast<uint32_t>(i));
    unsigned char c = p[i];
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      if (need != 0 && i + need <= n) {
        char32_t v = c & (0x7F >> need);
        bool ok = true;
        for (size_t k = 1; k < need; ++k) {
          if ((p[i + k] & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          v = (v << 6) | (p[i + k] & 0x3F);
        }
        const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && v >= minimum[need] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    cps.push_back(cp);
    i += len;
  }
  offsets.push_back(static_cast<uint32_t>(n));
}

bool IsRegionalIndicator(char32_t c) {
  return c >= 0x1F1E6 && c <= 0x1F1FF;
}
bool IsSkinTone(char32_t c) {
  return c >= 0x1F3FB && c <= 0x1F3FF;
}

// Code points that never start a run of their own: they modify the one before.
bool JoinsPrevious(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D || IsSkinTone(c) || c == 0x20E3 ||
         (c >= 0xE0020 && c <= 0xE007F) ||  // tag sequences (subdivision flags)
         (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF);
}

tb::FaceId ChooseFace(const tb::FaceChain& chain, char32_t cp, char32_t next, char32_t next2) {
  const bool emojiPresentation = next == 0xFE0F || next == 0x20E3 || IsSkinTone(next) ||
                                 (next == 0xFE0F && next2 == 0x20E3) || IsRegionalIndicator(cp);
  // fontconfig's order would give a black-and-white symbol font first; a
  // variation selector 16 asks for the colour glyph.
  if (emojiPresentation && tb::Provides(chain.emoji, cp)) return chain.emoji;
  if (tb::Provides(chain.primary, cp)) return chain.primary;
  if (tb::Provides(chain.cjk, cp)) return chain.cjk;
  if (next != 0xFE0E && tb::Provides(chain.emoji, cp)) return chain.emoji;
  if (tb::Provides(chain.emoji, cp)) return chain.emoji;
  return chain.primary;  // draws the primary font's missing-glyph box
}

// Splits utf8 into S().runs[0 .. runCount).
void Segment(const FontEntry& font, std::string_view utf8) {
  State& s = S();
  Decode(utf8, s.codepoints, s.offsets);
  s.runCount = 0;
  const auto& cps = s.codepoints;
  bool afterJoiner = false;  // previous code point was a ZWJ
  bool openFlag = false;     // previous code point began a regional-indicator pair
  auto appendTo = [&](Run& run, size_t i) {
    if (cps[i] == 0xFFFD && s.offsets[i + 1] - s.offsets[i] == 1) {
      run.text += "\xEF\xBF\xBD";
    } else {
      run.text.append(utf8.substr(s.offsets[i], s.offsets[i + 1] - s.offsets[i]));
    }
  };
  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
    Run* current = s.runCount > 0 ? &s.runs[s.runCount - 1] : nullptr;
    const bool flagSecond = openFlag && IsRegionalIndicator(cp);
    if (current != nullptr && (JoinsPrevious(cp) || afterJoiner || flagSecond)) {
      appendTo(*current, i);
      afterJoiner = cp == 0x200D;
      openFlag = false;
      continue;
    }
    const char32_t next = i + 1 < cps.size() ? cps[i + 1] : 0;
    const char32_t next2 = i + 2 < cps.size() ? cps[i + 2] : 0;
    tb::FaceId face;
    // Spaces stay in the run they interrupt when its text face has one.
    if (current != nullptr && (cp == ' ' || cp == 0x3000) && current->face != font.chain.emoji &&
        tb::Provides(current->face, cp)) {
      face = current->face;
    } else {
      face = ChooseFace(font.chain, cp, next, next2);
    }
    if (current == nullptr || current->face != face) {
      if (s.runCount == s.runs.size()) s.runs.emplace_back();
      current = &s.runs[s.runCount++];
      current->face = face;
      current->text.clear();
    }
    appendTo(*current, i);
    afterJoiner = cp == 0x200D;
    openFlag = IsRegionalIndicator(cp);
  }
}

float ScaleOf(const FontEntry& font, tb::FaceId face) {
  return tb::Metrics(face).color ? font.emojiScale : 1.0f;
}

void MakeKey(FontId font, std::string_view utf8) {
  std::string& key = S().key;
  key.assign(reinterpret_cast<const char*>(&font), sizeof font);
  key.append(utf8);
}

void MakeRunKey(FontId font, const Run& run) {
  std::string& key = S().runKey;
  key.assign(reinterpret_cast<const char*>(&font), sizeof font);
  key.append(reinterpret_cast<const char*>(&run.face), sizeof run.face);
  key.append(run.text);
}

float MeasureRuns(FontId id, const FontEntry& font) {
  State& s = S();
  int width = 0;
  for (size_t r = 0; r < s.runCount; ++r) {
    const Run& run = s.runs[r];
    MakeRunKey(id, run);
    if (const RenderedRun* drawn = s.renderedRuns.Find(s.runKey)) {
      width += drawn->advance;
    } else {
      width += tb::Measure(run.face, ScaleOf(font, run.face), run.text);
    }
  }
  return static_cast<float>(width);
}

const RenderedRun& DrawRun(FontId id, const FontEntry& font, const Run& run) {
  State& s = S();
  MakeRunKey(id, run);
  if (const RenderedRun* drawn = s.renderedRuns.Find(s.runKey)) return *drawn;
  RenderedRun& drawn = s.renderedRuns.Insert(s.runKey);
  const float scale = ScaleOf(font, run.face);
  // Blank runs only move the pen: no texture to upload or draw.
  const bool blank =
      run.text.find_first_not_of(' ') == std::string::npos || run.text == "\xE3\x80\x80";
  if (!blank) drawn.texture = tb::Render(run.face, scale, run.text);
  drawn.advance = tb::Measure(run.face, scale, run.text);
  return drawn;
}

}  // namespace

FontId TextEngine::GetFont(std::string_view family, int pixelSize, bool bold) {
  State& s = S();
  pixelSize = std::max(pixelSize, 1);
  std::string key(family);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  key += '@' + std::to_string(pixelSize) + (bold ? "b" : "r");
  if (auto it = s.fontIds.find(key); it != s.fontIds.end()) return it->second;

  const ProbeTimer probe(FrameCause::Font);
  FontEntry entry;
  entry.chain = tb::OpenChain(family, pixelSize, bold);
  if (entry.chain.primary == tb::kNoFace && entry.chain.cjk == tb::kNoFace &&
      entry.chain.emoji == tb::kNoFace) {
    // No font file at all: remembered, so the search is not repeated.
    s.fontIds.emplace(std::move(key), kNoFont);
    return kNoFont;
  }
  const tb::FaceMetrics& primary = tb::Metrics(entry.chain.primary);
  const tb::FaceMetrics& cjk = tb::Metrics(entry.chain.cjk);
  const tb::FaceMetrics& emoji = tb::Metrics(entry.chain.emoji);
  // Emoji are drawn as tall as the primary font's capitals and ascenders.
  const float reference =
      entry.chain.primary != tb::kNoFace && !primary.color ? primary.ascent : 0.8f * pixelSize;
  if (emoji.color && emoji.ascent > 0) entry.emojiScale = reference / emoji.ascent;
  // Lines mix scripts freely, so line metrics cover the Chinese face too.
  entry.metrics.ascent = static_cast<float>(std::max(primary.ascent, cjk.ascent));
  entry.metrics.descent = static_cast<float>(std::max(primary.descent, cjk.descent));
  entry.metrics.lineHeight = static_cast<float>(std::max(primary.lineSkip, cjk.lineSkip));
  s.fonts.push_back(entry);
  FontId id = static_cast<FontId>(s.fonts.size());
  s.fontIds.emplace(std::move(key), id);
  return id;
}

void TextEngine::OpenFontFiles(std::string_view family) {
  // Any size opens the files; this one is the toolkit's default, used anyway.
  for (bool bold : {false, true}) GetFont(family, 16, bold);
}

size_t TextEngine::FontFilesOpened() {
  return tb::FilesOpened();
}

FontMetrics TextEngine::Metrics(FontId font) {
  const FontEntry* f = Entry(font);
  return f != nullptr ? f->metrics : FontMetrics{};
}

float TextEngine::MeasureWidth(FontId font, std::string_view utf8) {
  const FontEntry* f = Entry(font);
  if (f == nullptr || utf8.empty()) return 0;
  State& s = S();
  MakeKey(font, utf8);
  if (RenderedLine* line = s.lines.Find(s.key)) return line->width;
  if (MeasuredLine* m = s.widths.Find(s.key)) return m->width;
  Segment(*f, utf8);
  float width = MeasureRuns(font, *f);
  s.widths.Insert(s.key).width = width;
  return width;
}

const std::vector<TextPiece>& TextEngine::RenderLine(FontId font, std::string_view utf8) {
  static const std::vector<TextPiece> empty;
  const FontEntry* f = Entry(font);
  if (f == nullptr || utf8.empty()) return empty;
  State& s = S();
  MakeKey(font, utf8);
  if (RenderedLine* line = s.lines.Find(s.key)) return line->pieces;

  const ProbeTimer probe(FrameCause::Text);
  Segment(*f, utf8);
  RenderedLine& line = s.lines.Insert(s.key);
  line.pieces.reserve(s.runCount);
  int pen = 0;
  for (size_t r = 0; r < s.runCount; ++r) {
    const Run& run = s.runs[r];
    const RenderedRun& drawn = DrawRun(font, *f, run);
    if (drawn.texture != nullptr) {
      const tb::FaceMetrics& m = tb::Metrics(run.face);
      TextPiece piece;
      piece.x = static_cast<float>(pen);
      piece.width = static_cast<float>(drawn.texture->width());
      piece.height = static_cast<float>(drawn.texture->height());
      piece.top = static_cast<float>(m.ascent) * ScaleOf(*f, run.face);
      piece.colored = m.color;
      piece.texture = drawn.texture;
      line.pieces.push_back(std::move(piece));
    }
    pen += drawn.advance;
  }
  line.width = static_cast<float>(pen);
  return line.pieces;
}

bool TextEngine::HasGlyph(FontId font, char32_t codepoint) {
  const FontEntry* f = Entry(font);
  if (f == nullptr) return false;
  return tb::Provides(f->chain.primary, codepoint) || tb::Provides(f->chain.cjk, codepoint) ||
         tb::Provides(f->chain.emoji, codepoint);
}

TextEngine::FaceFiles TextEngine::FilesOf(FontId font) {
  const FontEntry* f = Entry(font);
  if (f == nullptr) return {};
  return {tb::FaceFile(f->chain.primary), tb::FaceFile(f->chain.cjk), tb::FaceFile(f->chain.emoji)};
}

size_t TextEngine::ClearCache() {
  S().lines.Clear();
  S().widths.Clear();
  size_t freed = 0;
  S().renderedRuns.ForEach([&](const RenderedRun& run) {
    if (run.texture && run.texture.use_count() == 1)
      freed += static_cast<size_t>(run.texture->width()) * static_cast<size_t>(run.texture->height()) * 4;
  });
  S().renderedRuns.Clear();
  return freed;
}

size_t TextEngine::CacheSize() {
  return S().lines.size();
}

size_t TextEngine::CacheCapacity() {
  return S().lines.capacity();
}

void TextEngine::SetCacheCapacity(size_t lines) {
  S().lines.SetCapacity(lines);
  S().renderedRuns.SetCapacity(2 * lines);  // room for the runs of the lines held
}

}  // namespace vd
