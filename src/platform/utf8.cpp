/*
 * Decodes and encodes UTF-8, and finds the clusters and line-break classes that text layout and
 * cursor movement need. The scanning functions step through Next, which always advances at least
 * one byte, so their loops end even on malformed input.
 */
#include "platform/utf8.h"

namespace vd::utf8 {

// Needs i < s.size(). E4 B8 AD builds 4, 0x138, then 0x4E2D (中). Malformed input yields
// kReplacement and skips one byte only, so decoding picks up again at the next valid lead byte.
char32_t Next(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + static_cast<size_t>(len) > s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // min refuses overlong forms: C0 AF would decode to 0x2F, below the 0x80 that two bytes must
  // reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<size_t>(len);
  return cp;
}

void Append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t CountCodePoints(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) Next(s, i);
  return n;
}

// Stops at s.size() when n exceeds the number of code points.
size_t OffsetOfCodePoint(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) Next(s, i);
  return i;
}

// Each malformed byte that Next skips comes out as an encoded kReplacement, so the result can be
// longer than the input.
std::string Sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) Append(out, Next(s, i));
  return out;
}

namespace {
bool IsRegionalIndicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool IsExtender(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) ||    // combining diacritics
         (cp >= 0xFE00 && cp <= 0xFE0F) ||    // variation selectors
         (cp >= 0x1F3FB && cp <= 0x1F3FF) ||  // skin tones
         cp == 0x20E3 ||                      // keycap
         (cp >= 0xE0020 && cp <= 0xE007F);    // tag characters (subdivision flags)
}
}  // namespace

// Two regional indicators make one flag, so four in a row give two clusters. Extenders then
// attach, and a zero-width joiner (U+200D) also takes in the code point after it, whatever that
// is.
size_t ClusterEnd(std::string_view s, size_t i) {
  if (i >= s.size()) return s.size();
  char32_t first = Next(s, i);
  if (IsRegionalIndicator(first) && i < s.size()) {
    size_t j = i;
    if (IsRegionalIndicator(Next(s, j))) i = j;
  }
  while (i < s.size()) {
    size_t j = i;
    char32_t cp = Next(s, j);
    if (IsExtender(cp)) {
      i = j;
    } else if (cp == 0x200D) {
      i = j;
      if (i < s.size()) Next(s, i);  // the joined follower
    } else {
      break;
    }
  }
  return i;
}

// For "ab", i = 2 gives 1 and i = 0 gives 0. An i inside a cluster gives that cluster's start; one
// past the end gives s.size().
size_t PrevClusterStart(std::string_view s, size_t i) {
  // Clusters are defined forwards; walk from the start (fields are short).
  size_t start = 0;
  for (size_t p = 0; p < s.size() && p < i;) {
    size_t e = ClusterEnd(s, p);
    if (e >= i) return p;
    start = e;
    p = e;
  }
  return start;
}

// Includes full-width punctuation, so callers must test the two no-break sets first.
bool IsWideBreakable(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x2600 && cp <= 0x27BF) ||
         (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

bool IsNoBreakBefore(char32_t cp) {
  switch (cp) {
    case U'，': case U'。': case U'、': case U'；': case U'：': case U'！': case U'？':
    case U'）': case U'」': case U'』': case U'》': case U'】': case U'〉': case U'…':
    case U'～': case U'·':
      return true;
    default:
      return false;
  }
}

bool IsNoBreakAfter(char32_t cp) {
  switch (cp) {
    case U'（': case U'「': case U'『': case U'《': case U'【': case U'〈':
      return true;
    default:
      return false;
  }
}

}  // namespace vd::utf8
