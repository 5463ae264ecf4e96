// Rich-text markup of UI texts: <b>, <i>, <color=...>, <size=N> and their
// closing tags, nested in any depth.
//
// Colours are #RRGGBB, #RRGGBBAA or a name (red, green, cyan, ...), with or
// without quotes. A tag that is not understood, not closed, or closed out of
// order is not markup: it is shown as typed, so a malformed text never loses
// characters and never fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace vd {

struct RichTextStyle {
  bool hasColor = false;
  Color color;
  float size = 0;  // 0: the text's own font size
  bool bold = false;
  bool italic = false;
  bool operator==(const RichTextStyle&) const = default;
};

struct RichTextSpan {
  std::string text;
  RichTextStyle style;
};

// Appends the spans of `text` to `out`; neighbouring spans differ in style.
void ParseRichText(std::string_view text, std::vector<RichTextSpan>& out);
// The text without its markup (malformed tags stay).
std::string StripRichText(std::string_view text);
// "#RRGGBB", "#RRGGBBAA" or a colour name.
bool ParseRichTextColor(std::string_view value, Color& out);

}  // namespace vd
