// Text: a label or paragraph drawn with a Font.
//
// Layout: lines break at '\n'; with horizontalOverflow = Wrap they also
// break where the next word would pass the right edge. Latin words break at
// spaces (a word longer than the line is split between characters); Chinese,
// Japanese, Korean characters and emoji may break anywhere, except that
// closing punctuation (，。！？）) never starts a line. Lines advance by the
// font's height times lineSpacing. With verticalOverflow = Truncate, lines
// that would stick out below the rectangle by more than half their height
// are not drawn.
//
// With supportRichText, <b>, <i>, <color=...> and <size=N> tags style parts
// of the text (see rich_text.h); `text` always keeps the tags. Italic is
// accepted but drawn upright. Glyphs are rasterised at the canvas's scale so
// they stay sharp on any screen; layouts are cached and rebuilt only when the
// text, its style, its width or the scale changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_utility.h"
#include "platform/ui/ui_types.h"

namespace vd {

class Text : public Graphic, public ILayoutElement {
 public:
  std::string text;
  std::shared_ptr<Font> font;  // null: Font::Default()
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1;
  bool supportRichText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  // For input fields: the text moves left by this many canvas units, and
  // glyphs are cut at the element's rectangle.
  float scrollOffset = 0;
  bool clipToRect = false;

  void Populate(const UINode& node, std::vector<UIQuad>& out) override;

  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float minHeight() const override { return 0; }
  float preferredHeight() const override;

  // The lines the text breaks into at this width (canvas units), markup
  // removed; the width is ignored when horizontalOverflow is Overflow.
  std::vector<std::string> LinesForWidth(float width) const;
  // For one line of plain text: the caret's x before byte `byteIndex`, in
  // canvas units from the rectangle's left edge, alignment included and
  // scrollOffset not.
  float CaretX(size_t byteIndex) const;

  // How many times this text has been laid out: a label whose text and style
  // stay the same keeps this still from frame to frame.
  int layoutBuilds() const { return layoutBuilds_; }

 private:
  struct Glyph {
    std::shared_ptr<Texture2D> texture;
    float x, y, w, h;  // pixels from the block's top-left, y down
    Color color;
    bool hasColor;
    bool colored;
  };
  struct Line {
    float width = 0, baseline = 0, ascent = 0, descent = 0;
    size_t firstGlyph = 0, glyphCount = 0;
    std::string plain;
  };
  struct Layout {
    bool valid = false;
    std::string text;
    const Font* font = nullptr;
    int fontSize = 0;
    FontStyle style = FontStyle::Normal;
    float lineSpacing = 1;
    bool rich = true;
    float maxWidthPx = 0;  // <= 0: no wrapping
    float scale = 1;
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    float width = 0, height = 0;
  };

  const Layout& GetLayout(float maxWidthPx, float scale) const;
  void Build(Layout& l) const;
  float CurrentScale() const;
  float CurrentWidth() const;
  const Font& EffectiveFont() const;

  mutable Layout cache_[2];
  mutable int nextSlot_ = 0;
  mutable int layoutBuilds_ = 0;
};

}  // namespace vd
