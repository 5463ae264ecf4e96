/*
 * Breaks a string into lines of positioned glyphs and emits them as screen quads. Drawing and the
 * size queries ask GetLayout for a layout, which comes from a small cache or is made by Build.
 * Layouts are in pixels at the canvas scale with y running down from the top of the text; Populate
 * aligns them in the element's rectangle and converts to screen space with y up. CaretX measures
 * the string directly and uses no layout.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/frame_probe.h"
#include "platform/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rich_text.h"
#include "platform/utf8.h"

namespace vd {
namespace {

enum class AtomKind { Char, Space, Newline };

// The smallest piece line breaking handles. Its width is in pixels and measured on its own; it
// serves only to choose breaks, since the finished line is measured again by segments.
struct Atom {
  int span;
  size_t begin, end;  // bytes in the span's text
  float width;
  AtomKind kind;
  bool joinPrev;  // no line break allowed before this atom
};

struct SpanFont {
  FontId id;
  FontMetrics m;
};

bool IsClosingAscii(char32_t c) {
  return c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':' || c == ')' ||
         c == ']' || c == '}' || c == '%';
}

// The no-break rules come first and override the rest. After a wide character a break is allowed
// before 'a' but not before '!'; after a hyphen it is allowed unless another hyphen follows. Two
// ordinary letters stay together.
bool BreakAllowedBetween(char32_t prev, char32_t cur) {
  if (utf8::IsNoBreakBefore(cur) || utf8::IsNoBreakAfter(prev)) return false;
  if (utf8::IsWideBreakable(cur)) return true;
  if (utf8::IsWideBreakable(prev)) return !IsClosingAscii(cur);
  return prev == '-' && cur != '-';
}

bool ClipQuad(UIQuad& q, const Rect& clip) {
  float x0 = std::max(q.rect.xMin(), clip.xMin()), x1 = std::min(q.rect.xMax(), clip.xMax());
  float y0 = std::max(q.rect.yMin(), clip.yMin()), y1 = std::min(q.rect.yMax(), clip.yMax());
  if (x1 <= x0 || y1 <= y0) return false;
  if (q.rect.width > 0 && q.rect.height > 0) {
    // Cuts the texture rectangle in the same proportion as the quad, so the visible part is not
    // squeezed. If 4 of 10 pixels are cut on the left, u0 is 0.4: uv.x moves by 40% of its width
    // and 60% remains.
    float u0 = (x0 - q.rect.x) / q.rect.width, u1 = (x1 - q.rect.x) / q.rect.width;
    float v0 = (y0 - q.rect.y) / q.rect.height, v1 = (y1 - q.rect.y) / q.rect.height;
    q.uv = {q.uv.x + q.uv.width * u0, q.uv.y + q.uv.height * v0, q.uv.width * (u1 - u0),
            q.uv.height * (v1 - v0)};
  }
  q.rect = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

}  // namespace

const Font& Text::EffectiveFont() const { return font ? *font : *Font::Default(); }

float Text::CurrentScale() const {
  UINode n = RectTransform::Compute(transform());
  return n.canvas ? n.canvas->ComputeScaleFactor() : 1.0f;
}

float Text::CurrentWidth() const { return RectTransform::Compute(transform()).local.width; }

const Text::Layout& Text::GetLayout(float maxWidthPx, float scale) const {
  const Font* f = &EffectiveFont();
  const bool rich = supportRichText;
  // Whole pixels keep tiny width changes from missing the cache, and the 0.01 stops float error
  // from losing a pixel: 199.995 becomes 200. Zero means no wrapping; the callers here pass either
  // 0 or at least 1, so rounding down cannot turn wrapping off.
  if (maxWidthPx > 0) maxWidthPx = std::floor(maxWidthPx + 0.01f);
  for (Layout& l : cache_) {
    // The key must cover every input Build reads, or a stale layout is returned. The component's
    // colour and tint are absent because Populate applies them afterwards.
    if (l.valid && l.font == f && l.fontSize == fontSize && l.style == fontStyle &&
        l.lineSpacing == lineSpacing && l.rich == rich && l.maxWidthPx == maxWidthPx &&
        l.scale == scale && l.text == text)
      return l;
  }
  // The slots are filled in turn, so an unwrapped and a wrapped layout can stay cached side by
  // side. A returned reference holds only until a later miss refills its slot.
  Layout& l = cache_[nextSlot_];
  nextSlot_ = (nextSlot_ + 1) % 2;
  l.valid = true;
  l.text = text;
  l.font = f;
  l.fontSize = fontSize;
  l.style = fontStyle;
  l.lineSpacing = lineSpacing;
  l.rich = rich;
  l.maxWidthPx = maxWidthPx;
  l.scale = scale;
  Build(l);
  ++layoutBuilds_;
  return l;
}

void Text::Build(Layout& l) const {
  const ProbeTimer probe(FrameCause::Text);
  l.glyphs.clear();
  l.lines.clear();
  l.width = l.height = 0;

  std::vector<RichTextSpan> spans;
  if (l.rich) {
    ParseRichText(l.text, spans);
  } else if (!l.text.empty()) {
    spans.push_back({l.text, {}});
  }
  const bool baseBold = l.style == FontStyle::Bold || l.style == FontStyle::BoldAndItalic;
  auto fontFor = [&](float size, bool bold) {
    // Sizes are rounded to whole pixels with a minimum of 1: size 14 at scale 1.5 gives 21.
    int px = std::max(1, static_cast<int>(std::lround(size * l.scale)));
    FontId id = l.font->Resolve(px, bold);
    // Without a usable font the metrics stay at their defaults, and the span's characters get no
    // width and no glyphs.
    return SpanFont{id, id > 0 ? TextEngine::Metrics(id) : FontMetrics{}};
  };
  const SpanFont baseFont = fontFor(static_cast<float>(std::max(1, l.fontSize)), baseBold);
  std::vector<SpanFont> fonts;
  fonts.reserve(spans.size());
  for (auto& s : spans)
    fonts.push_back(fontFor(s.style.size > 0 ? s.style.size : static_cast<float>(l.fontSize),
                            baseBold || s.style.bold));

  // Atoms: one per visible character cluster.
  std::vector<Atom> atoms;
  // These two carry over from one span to the next, so a tag in the middle of a word does not
  // create a place to break.
  char32_t prevCp = 0;
  bool prevChar = false;
  for (size_t si = 0; si < spans.size(); ++si) {
    const std::string& st = spans[si].text;
    const SpanFont& sf = fonts[si];
    for (size_t i = 0; i < st.size();) {
      size_t end = utf8::ClusterEnd(st, i);
      size_t j = i;
      char32_t cp = utf8::Next(st, j);
      Atom a{static_cast<int>(si), i, end, 0, AtomKind::Char, false};
      if (cp == '\n') {
        a.kind = AtomKind::Newline;
      } else if (cp == '\r') {
        i = end;
        continue;
      } else if (cp == ' ' || cp == '\t' || cp == 0x3000) {
        a.kind = AtomKind::Space;
      }
      if (a.kind != AtomKind::Newline && sf.id > 0)
        a.width = TextEngine::MeasureWidth(sf.id, std::string_view(st).substr(i, end - i));
      a.joinPrev = a.kind == AtomKind::Char && prevChar && !BreakAllowedBetween(prevCp, cp);
      prevChar = a.kind == AtomKind::Char;
      // The last code point of the cluster decides what may follow.
      prevCp = cp;
      atoms.push_back(a);
      i = end;
    }
  }

  // Lines as atom ranges [first, last).
  struct Range {
    size_t first, last;
  };
  std::vector<Range> ranges;
  const bool wrap = l.maxWidthPx > 0;
  const float maxW = l.maxWidthPx;
  size_t lineStart = 0;
  float x = 0;
  bool lineHasChar = false, afterWrap = false;
  // Ends the current line before atom `last` and starts the next at `next`. Only a wrap trims the
  // spaces before it here; a newline passes k + 1 so that its own atom belongs to neither line.
  auto breakAt = [&](size_t last, size_t next, bool wrapped) {
    if (wrapped)
      while (last > lineStart && atoms[last - 1].kind == AtomKind::Space) --last;
    ranges.push_back({lineStart, last});
    lineStart = next;
    x = 0;
    lineHasChar = false;
    afterWrap = wrapped;
  };
  for (size_t k = 0; k < atoms.size();) {
    const Atom& a = atoms[k];
    if (a.kind == AtomKind::Newline) {
      breakAt(k, k + 1, false);
      ++k;
      continue;
    }
    if (a.kind == AtomKind::Space) {
      if (afterWrap && !lineHasChar) lineStart = k + 1;  // no space opens a wrapped line
      else x += a.width;
      ++k;
      continue;
    }
    // A unit: this character and the ones joined to it.
    size_t u = k + 1;
    float w = a.width;
    while (u < atoms.size() && atoms[u].kind == AtomKind::Char && atoms[u].joinPrev)
      w += atoms[u++].width;
    // The lineHasChar test guarantees progress: after the break it is false, so the same unit is
    // placed on the second pass instead of breaking forever. With maxW 100, x 80 and w 30 the unit
    // moves to the next line.
    if (wrap && lineHasChar && x + w > maxW) {
      breakAt(k, k, true);
      continue;
    }
    if (wrap && x + w > maxW) {
      // Longer than a line on its own: split between characters.
      for (size_t c = k; c < u; ++c) {
        // A character wider than the whole line still gets placed, because a line without a
        // character is never broken here.
        if (lineHasChar && x + atoms[c].width > maxW) breakAt(c, c, true);
        x += atoms[c].width;
        lineHasChar = true;
      }
    } else {
      x += w;
      lineHasChar = true;
    }
    k = u;
  }
  // The last line has no break of its own. Text ending in a newline gets an empty final line,
  // while empty text has no atoms and so no lines and no height.
  if (!atoms.empty()) ranges.push_back({lineStart, atoms.size()});

  // Segments, glyphs and vertical metrics.
  float baseline = 0;
  float prevDescent = 0;
  for (size_t li = 0; li < ranges.size(); ++li) {
    Range r = ranges[li];
    while (r.last > r.first && atoms[r.last - 1].kind == AtomKind::Space && wrap) --r.last;
    Line line;
    line.firstGlyph = l.glyphs.size();
    float asc = 0, desc = 0;
    float cx = 0;
    size_t a = r.first;
    while (a < r.last) {
      if (atoms[a].kind == AtomKind::Newline) {
        ++a;
        continue;
      }
      const int si = atoms[a].span;
      // Neighbouring atoms of one span are drawn as a single run, so the engine sees the whole
      // string and not separate characters.
      size_t b = a;
      while (b < r.last && atoms[b].span == si && atoms[b].kind != AtomKind::Newline) ++b;
      const SpanFont& sf = fonts[static_cast<size_t>(si)];
      std::string_view seg =
          std::string_view(spans[static_cast<size_t>(si)].text)
              .substr(atoms[a].begin, atoms[b - 1].end - atoms[a].begin);
      line.plain.append(seg);
      asc = std::max(asc, sf.m.ascent);
      desc = std::max(desc, sf.m.descent);
      if (sf.id > 0) {
        const RichTextStyle& style = spans[static_cast<size_t>(si)].style;
        for (const TextPiece& p : TextEngine::RenderLine(sf.id, seg)) {
          if (!p.texture) continue;
          // The y stored here is relative to the baseline, which is unknown until every segment
          // has contributed to the line's ascent; the loop below adds it.
          l.glyphs.push_back({p.texture, cx + p.x, -p.top, p.width, p.height, style.color,
                              style.hasColor, p.colored});
        }
        cx += TextEngine::MeasureWidth(sf.id, seg);
      }
      a = b;
    }
    // A line without measured text takes the base font's height, so blank lines still occupy
    // space.
    if (asc == 0 && desc == 0) {
      asc = baseFont.m.ascent;
      desc = baseFont.m.descent;
    }
    // The first baseline sits one ascent below the top whatever the spacing. After that, a
    // previous descent of 4, an ascent of 16 and a spacing of 1.5 advance it by 30. Negative
    // spacing counts as 0.
    baseline = li == 0 ? asc : baseline + (prevDescent + asc) * std::max(0.0f, l.lineSpacing);
    prevDescent = desc;
    line.baseline = baseline;
    line.ascent = asc;
    line.descent = desc;
    line.width = cx;
    line.glyphCount = l.glyphs.size() - line.firstGlyph;
    for (size_t g = line.firstGlyph; g < l.glyphs.size(); ++g) l.glyphs[g].y += baseline;
    l.width = std::max(l.width, cx);
    l.lines.push_back(std::move(line));
  }
  l.height = l.lines.empty() ? 0 : baseline + prevDescent;
}

void Text::Populate(const UINode& node, std::vector<UIQuad>& out) {
  const float s = node.canvas ? node.canvas->ComputeScaleFactor() : 1.0f;
  if (s <= 0) return;
  const Rect& r = node.local;
  const float wPx = r.width * s, hPx = r.height * s;
  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  // The minimum of 1 matters because a rectangle of zero width would otherwise ask for a layout
  // without wrapping.
  const Layout& l = GetLayout(wrap ? std::max(1.0f, wPx) : 0.0f, s);

  size_t visible = l.lines.size();
  if (verticalOverflow == VerticalWrapMode::Truncate) {
    visible = 0;
    for (const Line& line : l.lines) {
      float overhang = line.baseline + line.descent - hPx;
      // A line stays while no more than half of it hangs below the rectangle: with ascent 16 and
      // descent 4 it is dropped once the overhang exceeds 10. The first line that fails ends the
      // text.
      if (overhang > 0.5f * (line.ascent + line.descent)) break;
      ++visible;
    }
  }
  if (visible == 0) return;
  const Line& lastLine = l.lines[visible - 1];
  // Measured over the lines that are kept, not l.height, so that a truncated text is aligned by
  // what is drawn.
  const float blockH = lastLine.baseline + lastLine.descent;
  // Relies on the enumerators running row by row, three to a row: value 5 gives row 1 and column
  // 2, the middle right.
  const int row = static_cast<int>(alignment) / 3, col = static_cast<int>(alignment) % 3;
  const float yOff = row == 0 ? 0 : (row == 1 ? (hPx - blockH) / 2 : hPx - blockH);
  const Color base = color * currentTint();
  const Color tint = currentTint();
  // Scaling beyond the canvas scale, which is already in the glyph bitmaps. At canvas scale 2 and
  // an element scale of 1.5, toScreen.sx is 3 and fx is 1.5.
  const float fx = node.toScreen.sx / s, fy = node.toScreen.sy / s;
  const Rect screenRect = node.screen();

  for (size_t li = 0; li < visible; ++li) {
    const Line& line = l.lines[li];
    const float xOff = col == 0 ? 0 : (col == 1 ? (wPx - line.width) / 2 : wPx - line.width);
    for (size_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
      const Glyph& gl = l.glyphs[g];
      // Canvas-local position of the glyph's bottom-left corner.
      Vector2 local{r.x + (xOff + gl.x) / s - scrollOffset, r.yMax() - (yOff + gl.y + gl.h) / s};
      Vector2 p = node.toScreen.Apply(local);
      UIQuad q;
      q.rect = {p.x, p.y, gl.w * fx, gl.h * fy};
      // Unscaled glyphs map one texel to one pixel, so a whole-pixel origin keeps them sharp.
      // Scaled ones keep their fractional position.
      if (fx == 1 && fy == 1) {
        q.rect.x = std::round(q.rect.x);
        q.rect.y = std::round(q.rect.y);
      }
      q.texture = gl.texture.get();
      q.colored = gl.colored;
      // A colour tag replaces the component's colour, but the current tint still applies. Glyphs
      // with colours of their own take only the alpha from this.
      q.color = gl.hasColor ? gl.color * tint : base;
      if (gl.colored) q.color = {1, 1, 1, q.color.a};
      if (clipToRect && !ClipQuad(q, screenRect)) continue;
      out.push_back(q);
    }
  }
}

float Text::preferredWidth() const { return GetLayout(0, CurrentScale()).width / CurrentScale(); }

// When wrapping, the result depends on the element's current width, so set the width before asking
// for the height.
float Text::preferredHeight() const {
  const float s = CurrentScale();
  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  return GetLayout(wrap ? std::max(1.0f, CurrentWidth() * s) : 0.0f, s).height / s;
}

std::vector<std::string> Text::LinesForWidth(float width) const {
  const float s = CurrentScale();
  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  const Layout& l = GetLayout(wrap ? std::max(1.0f, width * s) : 0.0f, s);
  std::vector<std::string> out;
  for (const Line& line : l.lines) out.push_back(line.plain);
  return out;
}

// Treats the text as one unwrapped line and measures it as typed, markup included; scrollOffset is
// not subtracted. Centred, with a width of 200 pixels, a text of 80 and a prefix of 30, the caret
// is at 60 + 30 = 90 pixels, or 45 units at scale 2.
float Text::CaretX(size_t byteIndex) const {
  const float s = CurrentScale();
  const Font& f = EffectiveFont();
  const bool bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
  FontId id = f.Resolve(std::max(1, static_cast<int>(std::lround(fontSize * s))), bold);
  if (id <= 0) return 0;
  // An index past the end means the end of the text. The prefix is cut by bytes, so the index
  // should lie on a character boundary.
  byteIndex = std::min(byteIndex, text.size());
  const float full = TextEngine::MeasureWidth(id, text);
  const float prefix = TextEngine::MeasureWidth(id, std::string_view(text).substr(0, byteIndex));
  const float wPx = CurrentWidth() * s;
  const int col = static_cast<int>(alignment) % 3;
  const float xOff = col == 0 ? 0 : (col == 1 ? (wPx - full) / 2 : wPx - full);
  return (xOff + prefix) / s;
}

}  // namespace vd
