/*
 * Splits text with bold, italic, colour and size tags into spans that each have one style. Tags
 * are first located and parsed, then paired like brackets, and only paired ones are removed and
 * affect the style; whatever is unknown, malformed or unmatched comes out as written. The span
 * builder walks the paired tags with a stack whose top is the style in force. Stripping uses the
 * same parser, so it agrees with the styled result on what is markup.
 */
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vd {
namespace {

enum class TagKind { B, I, Color, Size };

// The offsets count from the start of the whole text, and color and size are filled in only for
// opening tags of the matching kind.
struct Tag {
  size_t begin = 0, end = 0;  // byte range of "<...>"
  TagKind kind = TagKind::B;
  bool closing = false;
  Color color;
  float size = 0;
  bool markup = false;  // paired with its partner
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, which plain char can
           // yield for non-ASCII bytes, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Unquote(std::string_view v) {
  // The length check stops a lone quote from serving as both the opening and the closing one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Parses the inside of "<...>"; false when it is not a tag we know.
bool ParseTag(std::string_view body, Tag& tag) {
  if (!body.empty() && body[0] == '/') {
    tag.closing = true;
    body.remove_prefix(1);
  }
  std::string_view name = body, value;
  if (auto eq = body.find('='); eq != std::string_view::npos) {
    name = body.substr(0, eq);
    value = Unquote(body.substr(eq + 1));
  }
  if (EqualsNoCase(name, "b") || EqualsNoCase(name, "i")) {
    // Bold and italic take no value, so "<b=1>" remains text.
    if (body.find('=') != std::string_view::npos) return false;
    tag.kind = EqualsNoCase(name, "b") ? TagKind::B : TagKind::I;
    return true;
  }
  if (EqualsNoCase(name, "color")) {
    tag.kind = TagKind::Color;
    if (tag.closing) return body.find('=') == std::string_view::npos;
    // A colour tag without a value reaches this with an empty string, which matches no colour, so
    // the tag is rejected.
    return ParseRichTextColor(value, tag.color);
  }
  if (EqualsNoCase(name, "size")) {
    tag.kind = TagKind::Size;
    if (tag.closing) return body.find('=') == std::string_view::npos;
    if (value.empty()) return false;
    float v = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The number must use up the whole value, so "12px" is rejected. The negated comparison also
    // turns away NaN, which from_chars can produce.
    if (ec != std::errc() || p != value.data() + value.size() || !(v >= 1)) return false;
    tag.size = std::min(v, 400.0f);  // a typo must not ask for a screen-sized glyph
    return true;
  }
  return false;
}

void FindTags(std::string_view text, std::vector<Tag>& tags) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    // Stops at another '<' as well, so in "a < <b>" the first bracket is left as text and the scan
    // goes on to find the real tag.
    size_t close = text.find_first_of("<>", i + 1);
    if (close == std::string_view::npos || text[close] != '>') continue;
    Tag tag;
    tag.begin = i;
    tag.end = close + 1;
    if (ParseTag(text.substr(i + 1, close - i - 1), tag)) {
      tags.push_back(tag);
      i = close;
    }
  }
  // Pair opening and closing tags like brackets; the rest stays text.
  std::vector<size_t> open;
  // A closing tag is compared only with the innermost open one. In "<b><i>x</b></i>" the "</b>"
  // meets an open italic and stays text, then "</i>" pairs with "<i>", and "<b>" is left unpaired.
  for (size_t k = 0; k < tags.size(); ++k) {
    if (!tags[k].closing) {
      open.push_back(k);
    } else if (!open.empty() && tags[open.back()].kind == tags[k].kind) {
      tags[open.back()].markup = true;
      tags[k].markup = true;
      open.pop_back();
    }
  }
}

}  // namespace

// Accepts a '#' form or a colour name, quoted or not. The output is written only on success, so a
// failed call leaves it as it was.
bool ParseRichTextColor(std::string_view v, Color& out) {
  v = Unquote(v);
  if (!v.empty() && v[0] == '#') {
    if (v.size() != 7 && v.size() != 9) return false;
    // Alpha starts at 1 for the six-digit form. "#FF8000" gives 1, 128 / 255 = about 0.502, 0 and
    // 1.
    float ch[4] = {0, 0, 0, 1};
    for (size_t k = 0; 1 + 2 * k < v.size(); ++k) {
      int hi = HexDigit(v[1 + 2 * k]), lo = HexDigit(v[2 + 2 * k]);
      if (hi < 0 || lo < 0) return false;
      ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  struct Named {
    const char* name;
    uint32_t rgb;
  };
  static constexpr Named kNames[] = {
      {"aqua", 0x00FFFF},     {"black", 0x000000},  {"blue", 0x0000FF},   {"brown", 0xA52A2A},
      {"cyan", 0x00FFFF},     {"darkblue", 0x0000A0}, {"fuchsia", 0xFF00FF}, {"green", 0x008000},
      {"grey", 0x808080},     {"gray", 0x808080},   {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
      {"magenta", 0xFF00FF},  {"maroon", 0x800000}, {"navy", 0x000080},   {"olive", 0x808000},
      {"orange", 0xFFA500},   {"purple", 0x800080}, {"red", 0xFF0000},    {"silver", 0xC0C0C0},
      {"teal", 0x008080},     {"white", 0xFFFFFF},  {"yellow", 0xFFFF00},
  };
  for (const Named& n : kNames) {
    if (EqualsNoCase(v, n.name)) {
      out = {static_cast<float>((n.rgb >> 16) & 0xFF) / 255.0f,
             static_cast<float>((n.rgb >> 8) & 0xFF) / 255.0f,
             static_cast<float>(n.rgb & 0xFF) / 255.0f, 1};
      return true;
    }
  }
  return false;
}

void ParseRichText(std::string_view text, std::vector<RichTextSpan>& out) {
  std::vector<Tag> tags;
  FindTags(text, tags);
  std::vector<RichTextStyle> stack{RichTextStyle{}};
  // Spans are appended to whatever the caller already has; this mark prevents merging new text
  // into an earlier span.
  const size_t first = out.size();
  auto emit = [&](std::string_view piece) {
    if (piece.empty()) return;
    // Neighbouring pieces of equal style are joined, so "a<b></b>c" gives the single span "ac".
    if (out.size() > first && out.back().style == stack.back())
      out.back().text.append(piece);
    else
      out.push_back({std::string(piece), stack.back()});
  };
  size_t pos = 0;
  for (const Tag& t : tags) {
    if (!t.markup) continue;
    emit(text.substr(pos, t.begin - pos));
    pos = t.end;
    if (t.closing) {
      // Pairing guarantees that each closing tag here follows its own opening tag, so the default
      // style at the bottom is never popped.
      stack.pop_back();
      continue;
    }
    // Starts from a copy of the enclosing style, so nested tags add up, while an inner size or
    // colour replaces the outer one until it closes.
    RichTextStyle s = stack.back();
    switch (t.kind) {
      case TagKind::B: s.bold = true; break;
      case TagKind::I: s.italic = true; break;
      case TagKind::Color: s.hasColor = true, s.color = t.color; break;
      case TagKind::Size: s.size = t.size; break;
    }
    stack.push_back(s);
  }
  // Emits the text after the last paired tag, or the whole text when there was none.
  emit(text.substr(pos));
}

std::string StripRichText(std::string_view text) {
  std::vector<RichTextSpan> spans;
  ParseRichText(text, spans);
  std::string s;
  for (auto& sp : spans) s += sp.text;
  return s;
}

}  // namespace vd
