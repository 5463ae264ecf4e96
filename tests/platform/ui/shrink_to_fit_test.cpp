// Shrinking a fixed text to its box: the size found is the one a descent one
// size at a time settles on (the largest that fits, or the smallest allowed),
// for texts that fit at once, need a few sizes less, or never fit.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui_test_support.h"

namespace vd {
namespace {

class ShrinkToFit : public test::UITest {};

// The reference: one size at a time from the top.
int DescentOneSizeAtATime(Text* text, int start, int minSize) {
  const float height = RectTransform::Of(text->gameObject())->rect().height;
  text->fontSize = start;
  while (text->fontSize > minSize && text->preferredHeight() > height + 0.5f) --text->fontSize;
  return text->fontSize;
}

TEST_F(ShrinkToFit, SettlesOnTheSizeADescentOneSizeAtATimeFinds) {
  const std::string dialog =
      "欢迎使用《Verdalis》！\n\n为了保障您的权益，请您阅读并同意我们的隐私政策。\n\n"
      "我们承诺保护您的个人信息安全。";
  struct Case {
    const char* what;
    std::string text;
    float width, height;
    int start, minSize;
  };
  const Case cases[] = {
      {"fits at once", "设置", 400, 200, 36, 20},
      {"the consent dialog's text", dialog, 720, 240, 36, 20},
      {"a taller box", dialog, 720, 330, 36, 20},
      {"never fits: the smallest size", dialog, 200, 40, 36, 20},
      {"one size above the smallest", dialog, 720, 240, 21, 20},
      {"already at the smallest", dialog, 200, 40, 20, 20},
      {"a long wrapped line", std::string(60, 'W') + " 世界 " + std::string(40, 'i'), 300, 120, 48,
       10},
      {"lines that never wrap: the height grows only as the size", "一\n二\n三\n四\n五\n六\n七\n八",
       720, 240, 48, 10},
      {"a box far too small for the first size", dialog, 720, 90, 60, 8},
  };
  int searched = 0;  // cases whose answer lies strictly inside the range
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* box = UI::CreateObject("Box", canvas->gameObject());
    UI::SetAnchored(box, {0.5f, 0.5f}, {0, 0}, {c.width, c.height});
    Text* text = UI::CreateSafeTextComponent(box, c.text, c.start, Color::black(),
                                             TextAnchor::MiddleCenter, FontStyle::Normal);
    ASSERT_NE(text, nullptr);
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    text->lineSpacing = 1.3f;
    const int expected = DescentOneSizeAtATime(text, c.start, c.minSize);
    text->fontSize = c.start;
    EXPECT_EQ(UI::ShrinkToFitHeight(text, c.minSize), expected);
    EXPECT_EQ(text->fontSize, expected);
    if (expected > c.minSize && expected < c.start) ++searched;
    Destroy(box);
    Frames(1);
  }
  EXPECT_GE(searched, 2) << "the table no longer exercises the search";
}

}  // namespace
}  // namespace vd
