// UTF-8 helpers for text fields and text layout.
//
// Decoding never fails: an invalid or truncated sequence decodes as U+FFFD
// and consumes one byte, so a loop over any byte string always ends. A
// "cluster" is what a player sees as one character: a code point together
// with its combining marks, variation selectors, skin-tone modifiers, keycap
// marks, tag characters and zero-width-joined followers; two regional
// indicators make one flag.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vd::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at byte i and moves i past it.
char32_t Next(std::string_view s, size_t& i);
void Append(std::string& out, char32_t cp);
size_t CountCodePoints(std::string_view s);
// Byte offset of the n-th code point (s.size() when n is past the end).
size_t OffsetOfCodePoint(std::string_view s, size_t n);
// Valid UTF-8, invalid sequences replaced by U+FFFD.
std::string Sanitize(std::string_view s);

// Byte offset just past the cluster that starts at byte i.
size_t ClusterEnd(std::string_view s, size_t i);
// Byte offset of the cluster that ends at byte i (i > 0).
size_t PrevClusterStart(std::string_view s, size_t i);

// Characters after which (and before which) a line may break without a
// space: CJK ideographs, kana, Hangul, full-width forms and emoji.
bool IsWideBreakable(char32_t cp);
// Full-width closing punctuation that must not start a line.
bool IsNoBreakBefore(char32_t cp);
// Full-width opening brackets that must not end a line.
bool IsNoBreakAfter(char32_t cp);

}  // namespace vd::utf8
