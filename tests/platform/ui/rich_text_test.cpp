// Rich-text markup and text layout: tags, malformed tags, wrapping rules.
#include "platform/ui/rich_text.h"

#include <gtest/gtest.h>

#include "platform/ui/text.h"
#include "platform/utf8.h"
#include "ui_test_support.h"

namespace vd {
namespace {

// Markup goes through ParseRichText, and the spans that come back are compared in order with a
// table of expected text and style. The UTF-8 helpers are checked on their own for cluster ends,
// code-point counts and the repair of broken bytes. The layout tests put a Text on the fixture's
// canvas and read its wrapped lines and preferred size; where a line should break, the width is
// derived from measured text, so the expectations don't hang on one font's metrics.
struct SpanExpect {
  std::string text;
  bool bold;
  // Zero stands for no size tag in force.
  float size;
  // When false, the colour below is not compared.
  bool hasColor;
  Color color;
};

struct RichCase {
  const char* input;
  std::vector<SpanExpect> spans;
};

const Color kBlue{0x2A / 255.0f, 0x54 / 255.0f, 0x90 / 255.0f, 1};

// Nested tags add up, so an inner span keeps the outer style, and text outside any pair returns to
// the defaults. A tag without a valid partner stays in the text and joins the plain characters
// next to it, as "</b>x" does in a single span.
const RichCase kRich[] = {
    {"plain", {{"plain", false, 0, false, {}}}},
    {"<b>粗</b>体", {{"粗", true, 0, false, {}}, {"体", false, 0, false, {}}}},
    {"<color=#2A5490><size=24><b>钻石</b></size></color>\n",
     {{"钻石", true, 24, true, kBlue}, {"\n", false, 0, false, {}}}},
    {"<color=#FF000080>a</color>", {{"a", false, 0, true, {1, 0, 0, 128 / 255.0f}}}},
    {"<color=yellow>y</color><color=\"green\">g</color>",
     {{"y", false, 0, true, {1, 1, 0, 1}}, {"g", false, 0, true, {0, 128 / 255.0f, 0, 1}}}},
    // Malformed: shown as typed.
    {"</b>x", {{"</b>x", false, 0, false, {}}}},
    {"<b>never closed", {{"<b>never closed", false, 0, false, {}}}},
    {"<color=#12>x</color>", {{"<color=#12>x</color>", false, 0, false, {}}}},
    {"<size=abc>x</size>", {{"<size=abc>x</size>", false, 0, false, {}}}},
    {"<blink>x</blink>", {{"<blink>x</blink>", false, 0, false, {}}}},
    {"a < b > c", {{"a < b > c", false, 0, false, {}}}},
    {"<b", {{"<b", false, 0, false, {}}}},
    // Crossed tags: the inner pair is markup, the outer one text.
    {"<b><color=red>x</b></color>",
     {{"<b>", false, 0, false, {}}, {"x</b>", false, 0, true, {1, 0, 0, 1}}}},
    {"<b>a<i>b</i></b>", {{"a", true, 0, false, {}}, {"b", true, 0, false, {}}}},
};

TEST(RichTextTest, ParsesTagsAndShowsMalformedOnesAsText) {
  for (const RichCase& c : kRich) {
    std::vector<RichTextSpan> spans;
    ParseRichText(c.input, spans);
    // This has to stop the test on a mismatch, because the loop indexes the expected spans by the
    // parsed count.
    ASSERT_EQ(spans.size(), c.spans.size()) << c.input;
    for (size_t i = 0; i < spans.size(); ++i) {
      const SpanExpect& e = c.spans[i];
      EXPECT_EQ(spans[i].text, e.text) << c.input;
      EXPECT_EQ(spans[i].style.bold, e.bold) << c.input;
      EXPECT_EQ(spans[i].style.size, e.size) << c.input;
      EXPECT_EQ(spans[i].style.hasColor, e.hasColor) << c.input;
      if (e.hasColor) {
        EXPECT_NEAR(spans[i].style.color.r, e.color.r, 1e-4f) << c.input;
        EXPECT_NEAR(spans[i].style.color.g, e.color.g, 1e-4f) << c.input;
        EXPECT_NEAR(spans[i].style.color.b, e.color.b, 1e-4f) << c.input;
        EXPECT_NEAR(spans[i].style.color.a, e.color.a, 1e-4f) << c.input;
      }
    }
  }
  // The closing tag without an opening one survives stripping, just as it does in parsing.
  EXPECT_EQ(StripRichText("<b>a</b><color=red>b</color></i>"), "ab</i>");
}

TEST(RichTextTest, NeverFailsOnArbitraryBytes) {
  std::string s;
  // The literal has 19 bytes and 7919 shares no factor with 19, so the index visits each byte once
  // before the pattern repeats. The last two bytes are not valid UTF-8 here.
  for (int i = 0; i < 2000; ++i) s += "<>/=#b color size\xff\xc3"[i * 7919 % 19];
  std::vector<RichTextSpan> spans;
  ParseRichText(s, spans);
  size_t total = 0;
  for (auto& sp : spans) total += sp.text.size();
  // Parsing may drop tags but must not add or repeat bytes.
  EXPECT_LE(total, s.size());
}

TEST(Utf8Test, ClustersKeepEmojiSequencesWhole) {
  const std::string family = "👨‍👩‍👧";  // joined by ZWJ
  EXPECT_EQ(utf8::ClusterEnd(family, 0), family.size());
  const std::string gear = "⚙️x";  // with VS16
  // The gear and its variation selector take three bytes each, so the cluster ends at 6, just
  // before the "x".
  EXPECT_EQ(utf8::ClusterEnd(gear, 0), gear.size() - 1);
  const std::string flag = "🇨🇳🇯🇵";
  // A flag is a pair of regional indicators of four bytes each. Four in a row must split into two
  // pairs, in both directions.
  EXPECT_EQ(utf8::ClusterEnd(flag, 0), 8u);
  EXPECT_EQ(utf8::PrevClusterStart(flag, flag.size()), 8u);
  EXPECT_EQ(utf8::CountCodePoints("a世🌍"), 3u);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(utf8::Sanitize("a\xff" "b"), "a\uFFFD" "b");
  // Each byte of the cut-off sequence gets its own replacement character.
  EXPECT_EQ(utf8::Sanitize("\xe4\xb8"), "\uFFFD\uFFFD");  // truncated sequence
}

using TextLayoutTest = test::UITest;

TEST_F(TextLayoutTest, WrapsChineseAnywhereLatinAtSpacesAndKeepsPunctuationOffLineStarts) {
  GameObject* go = UI::CreateObject("T", canvas->gameObject());
  UI::SetAnchored(go, {0.5f, 0.5f}, {0, 0}, {2000, 200});
  Text* t = UI::CreateSafeTextComponent(go, "", 20);
  // Measured at the component's own size and weight, so multiples of it predict how many
  // characters fit.
  const float cjk = TextEngine::MeasureWidth(Font::Default()->Resolve(20, false), "世");
  ASSERT_GT(cjk, 0);

  t->text = "一二三四五六七八九十";
  auto lines = t->LinesForWidth(cjk * 4.5f);
  EXPECT_EQ(lines, (std::vector<std::string>{"一二三四", "五六七八", "九十"}));

  t->text = "hello wonderful world";
  const float w = t->preferredWidth();
  // Four fifths of the full width holds the first two words but not the third.
  lines = t->LinesForWidth(w * 0.8f);
  EXPECT_EQ(lines, (std::vector<std::string>{"hello wonderful", "world"}));

  // "。" may not open a line: it goes with the character before it.
  t->text = "一二三四。五";
  // Four characters would fit, but then the full stop would open the second line, so "四" moves
  // down with it.
  lines = t->LinesForWidth(cjk * 4.2f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "一二三");
  EXPECT_EQ(lines[1], "四。五");

  // A word longer than the line is cut between characters; tags stay out.
  t->text = "<b>abcdefghijklmnopqrstuvwxyz</b>";
  // A width of 1/2.5 of the whole needs at least three lines. Joining them shows that no letter is
  // lost and no tag is left in.
  lines = t->LinesForWidth(t->preferredWidth() / 2.5f);
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  for (auto& l : lines) joined += l;
  EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");

  t->text = "第一行\n\n第三行";
  // The empty line between the two breaks counts as a line.
  EXPECT_EQ(t->LinesForWidth(1000).size(), 3u);
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  t->text = "一二三四五六七八九十";
  // Overflow switches wrapping off, even at the width of one character.
  EXPECT_EQ(t->LinesForWidth(cjk).size(), 1u);
}

TEST_F(TextLayoutTest, PreferredSizeFollowsFontSizeRichSizeAndLineSpacing) {
  GameObject* go = UI::CreateObject("T", canvas->gameObject());
  UI::SetAnchored(go, {0.5f, 0.5f}, {0, 0}, {1000, 200});
  Text* t = UI::CreateSafeTextComponent(go, "世界", 20);
  const float h1 = t->preferredHeight();
  t->text = "世界\n世界";
  const float h2 = t->preferredHeight();
  t->lineSpacing = 1.5f;
  const float h3 = t->preferredHeight();
  // The second line should about double the height; 1.8 leaves room for font metrics. The same
  // margin serves for size 40 against 20 below.
  EXPECT_GT(h2, 1.8f * h1);
  EXPECT_GT(h3, h2);
  t->lineSpacing = 1;
  t->text = "<size=40>世界</size>";
  EXPECT_GT(t->preferredWidth(), 1.8f * UI::CreateSafeTextComponent(
                                            UI::CreateObject("U", canvas->gameObject()), "世界", 20)
                                            ->preferredWidth());
}

}  // namespace
}  // namespace vd
