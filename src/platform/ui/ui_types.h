// Small value types shared by the UI toolkit's components.
#pragma once

namespace vd {

// Nine alignments, rows from the top: also the child alignment of layout
// groups. The value's column (value % 3) is left/centre/right, its row
// (value / 3) upper/middle/lower.
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// Insets of a layout group's content, in canvas units.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  constexpr int horizontal() const { return left + right; }
  constexpr int vertical() const { return top + bottom; }
};

}  // namespace vd
