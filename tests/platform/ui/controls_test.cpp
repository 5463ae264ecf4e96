// Toggle, slider, input field and scroll view driven through Input.
#include <gtest/gtest.h>

#include "platform/ui/content_size_fitter.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/mask.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/utf8.h"
#include "ui_test_support.h"

namespace vd {
namespace {

// Drives a toggle, a slider, an input field and a scroll view with fed touches, keys, text and
// wheel steps, then checks their state and the events they raise. The helpers build each control
// from plain objects at fixed canvas positions, so a touch position translates directly into an
// expected value or row. Fed input takes effect when a frame runs, which is why Key and Type end
// by running one. ScrollTest extends the same fixture with a list of ten clickable rows.
class ControlsTest : public test::UITest {
 protected:
  // Builds a slider whose handle travels between x 200 and 400, so a press at x stands for (x -
  // 200) / 200 of maxValue.
  Slider* MakeSlider(float maxValue, bool whole) {
    GameObject* go = UI::CreateObject("Slider", canvas->gameObject());
    UI::SetAnchored(go, {0, 0}, {300, 100}, {220, 30});  // x 190..410
    UI::AddImage(go, Color::gray());
    GameObject* fillArea = UI::CreateObject("Fill Area", go);
    UI::SetStretched(fillArea);
    GameObject* fill = UI::CreateObject("Fill", fillArea);
    UI::SetStretched(fill);
    UI::AddImage(fill, Color::green());
    GameObject* area = UI::CreateObject("Handle Slide Area", go);
    UI::SetStretched(area, 10, 10);  // x 200..400
    GameObject* handle = UI::CreateObject("Handle", area);
    auto* hrt = UI::SetStretched(handle);
    // Width adds to the span between the anchors, so the handle is 20 wide once its anchors meet
    // in one point.
    hrt->sizeDelta = {20, 0};
    UI::AddImage(handle, Color::white());
    auto* s = go->AddComponent<Slider>();
    s->fillRect = RectTransform::Of(fill);
    s->handleRect = hrt;
    s->wholeNumbers = whole;
    s->SetMaxValue(maxValue);
    return s;
  }
  // Covers x 100..500 and y 275..325, so a tap at (300, 300) focuses it. A limit of 0 means no
  // limit.
  InputField* MakeInput(int limit) {
    GameObject* go = Box("InputField", canvas->gameObject(), {0, 0}, {300, 300}, {400, 50});
    GameObject* t = UI::CreateObject("Text", go);
    UI::SetStretched(t, 10, 10);
    Text* text = UI::CreateSafeTextComponent(t, "", 24, Color::black(), TextAnchor::MiddleLeft);
    GameObject* p = UI::CreateObject("Placeholder", go);
    UI::SetStretched(p, 10, 10);
    Text* ph = UI::CreateSafeTextComponent(p, "请输入世界名称", 24, Color::gray());
    auto* f = go->AddComponent<InputField>();
    f->textComponent = text;
    f->placeholder = ph;
    f->characterLimit = limit;
    return f;
  }
  // Press and release get a frame each, so the control sees the key go down before it comes up.
  void Key(KeyCode k) {
    Input::FeedKey(k, true);
    Frames(1);
    Input::FeedKey(k, false);
    Frames(1);
  }
  // Delivers the whole string as one piece of text, as a paste would; the field must already be
  // focused to receive it.
  void Type(const std::string& s) {
    Input::FeedText(s);
    Frames(1);
  }
};

TEST_F(ControlsTest, ToggleFlipsOnClickShowsItsCheckmarkAndReportsChanges) {
  GameObject* go = Box("Toggle", canvas->gameObject(), {0, 0}, {100, 100}, {100, 50});
  GameObject* check = Box("Checkmark", go, {0.5f, 0.5f}, {0, 0}, {40, 40}, Color::green());
  auto* t = go->AddComponent<Toggle>();
  t->graphic = check->GetComponent<Image>();
  std::vector<bool> seen;
  t->onValueChanged.AddListener([&seen](bool v) { seen.push_back(v); });
  Frames(1);
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(t->graphic->currentFadeAlpha(), 1);
  // The checkmark covers the tapped point, so the click has to reach the toggle through its child.
  Tap({100, 100});
  EXPECT_FALSE(t->isOn());
  // The checkmark fades out rather than vanishing, so time must pass before its alpha is exactly
  // 0.
  Seconds(0.2);
  EXPECT_EQ(t->graphic->currentFadeAlpha(), 0);
  Tap({100, 100});
  // Neither call reports: the first is silent by design, and the second finds the toggle already
  // off. Only the two taps remain in seen, off and then on.
  t->SetIsOnWithoutNotify(false);
  t->SetIsOn(false);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(ControlsTest, SliderJumpsToThePressFollowsTheDragAndMovesItsFillAndHandle) {
  Slider* s = MakeSlider(20, true);
  std::vector<float> seen;
  s->onValueChanged.AddListener([&seen](float v) { seen.push_back(v); });
  Press({300, 100});  // the middle of the slide area
  // (300 - 200) / 200 = 0.5 of 20.
  EXPECT_EQ(s->value(), 10);
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 0.5f);
  EXPECT_FLOAT_EQ(s->handleRect->anchorMin.x, 0.5f);
  MoveTo({305, 100});  // within the click threshold, still moves: sliders follow at once
  MoveTo({390, 100});
  // (390 - 200) / 200 = 0.95 of 20.
  EXPECT_EQ(s->value(), 19);
  MoveTo({800, 100});
  EXPECT_EQ(s->value(), 20) << "clamped at the maximum";
  Release({800, 100});
  EXPECT_EQ(seen.back(), 20);
  s->SetValue(-5);
  EXPECT_EQ(s->value(), 0);
  s->SetValue(7.6f);
  EXPECT_EQ(s->value(), 8) << "whole numbers";
  s->SetInteractable(false);
  // The same press would give 10 on an enabled slider, so staying at 8 proves it was ignored.
  Press({300, 100});
  Release({300, 100});
  EXPECT_EQ(s->value(), 8);
}

TEST_F(ControlsTest, InputFieldTypesDeletesSubmitsAndHonoursTheLimitInCodePoints) {
  InputField* f = MakeInput(6);
  std::vector<std::string> ends, submits;
  f->onEndEdit.AddListener([&ends](const std::string& s) { ends.push_back(s); });
  f->onSubmit.AddListener([&submits](const std::string& s) { submits.push_back(s); });
  Frames(1);
  EXPECT_TRUE(f->placeholder->enabled());
  Tap({300, 300});
  ASSERT_TRUE(f->isFocused());
  EXPECT_TRUE(Input::textInputActive());
  Type("世界");
  Type("ab");
  EXPECT_EQ(f->text(), "世界ab");
  EXPECT_EQ(f->textComponent->text, "世界ab");
  EXPECT_FALSE(f->placeholder->enabled());
  Key(KeyCode::Backspace);
  EXPECT_EQ(f->text(), "世界a");
  // An over-long paste stops at the limit, before an emoji that would not fit whole.
  Type("c👨‍👩‍👧d");
  // Three code points are in and c makes four, leaving room for two. The family is three emoji and
  // two joiners. The d after it is dropped too, although it would fit by itself.
  EXPECT_EQ(f->text(), "世界ac") << "the 5-code-point family emoji does not fit in 2";
  Type("🌍");
  EXPECT_EQ(f->text(), "世界ac🌍");
  EXPECT_EQ(utf8::CountCodePoints(f->text()), 5u);
  // Five of six places are taken, so only x gets in.
  Type("xyz");
  EXPECT_EQ(f->text(), "世界ac🌍x");
  // The first backspace takes x, the second the globe with all four of its UTF-8 bytes.
  Key(KeyCode::Backspace);
  Key(KeyCode::Backspace);
  EXPECT_EQ(f->text(), "世界ac") << "backspace removes the emoji whole";
  // Return raises both onSubmit and onEndEdit, once each, and drops the focus.
  Key(KeyCode::Return);
  EXPECT_FALSE(f->isFocused());
  EXPECT_FALSE(Input::textInputActive());
  EXPECT_EQ(submits, (std::vector<std::string>{"世界ac"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"世界ac"}));
  // Escape restores the text from when editing began.
  Tap({300, 300});
  Type("zz");  // replaces the selection made on focus
  EXPECT_EQ(f->text(), "zz");
  Key(KeyCode::Escape);
  EXPECT_EQ(f->text(), "世界ac");
  // Invalid bytes and control characters never get in.
  f->characterLimit = 0;
  f->SetText("a\xff\n\tb");
  // The byte 0xFF cannot occur in UTF-8 and turns into one replacement character, while the
  // newline and tab are dropped.
  EXPECT_EQ(f->text(), "a\uFFFDb");
}

TEST_F(ControlsTest, PressingElsewhereEndsEditing) {
  InputField* f = MakeInput(0);
  std::vector<std::string> ends;
  f->onEndEdit.AddListener([&ends](const std::string& s) { ends.push_back(s); });
  Tap({300, 300});
  Type("abc");
  // Far outside the field, on no control at all; losing focus this way still reports the typed
  // text.
  Tap({1500, 900});
  EXPECT_FALSE(f->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"abc"}));
}

// A 400 x 400 view over ten rows of 90 with gaps of 10. Unscrolled, row i has its top edge at y =
// 700 - 100 * i, and anchoredPosition.y of the content grows from 0 as the list scrolls down.
class ScrollTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    area = Box("ScrollArea", canvas->gameObject(), {0, 0}, {500, 500}, {400, 400});  // y 300..700
    GameObject* viewport = UI::CreateObject("Viewport", area);
    UI::SetStretched(viewport);
    UI::AddImage(viewport, {1, 1, 1, 0.01f});
    viewport->AddComponent<Mask>()->showMaskGraphic = false;
    GameObject* content = UI::CreateObject("Content", viewport);
    crt = RectTransform::Of(content);
    // Anchors and pivot at the top edge keep the content's top in place while the fitter changes
    // its height, so it grows downwards.
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, 0};
    auto* v = content->AddComponent<VerticalLayoutGroup>();
    v->spacing = 10;
    // Rows keep their own height of 90 instead of being resized by the group.
    v->childControlHeight = false;
    v->childForceExpandHeight = false;
    content->AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 10; ++i) {
      GameObject* row = Box("Row" + std::to_string(i), content, {0, 0}, {0, 0}, {0, 90});
      auto* b = row->AddComponent<Button>();
      b->onClick.AddListener([this, i] { clicked = i; });
    }
    scroll = area->AddComponent<ScrollRect>();
    scroll->content = crt;
    scroll->viewport = RectTransform::Of(viewport);
    // Lets the layout run, so the tests start with fitted content.
    Frames(1);
  }
  GameObject* area = nullptr;
  RectTransform* crt = nullptr;
  ScrollRect* scroll = nullptr;
  // Index of the last row clicked; -1 until a row is clicked.
  int clicked = -1;
};

TEST_F(ScrollTest, ContentIsFittedAndRowsClickWithoutDragging) {
  // 990 in all, which leaves 590 to scroll in a view of 400.
  EXPECT_FLOAT_EQ(crt->size().y, 10 * 90 + 9 * 10);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
  Tap({500, 650});  // row 0 spans y 610..700
  EXPECT_EQ(clicked, 0);
  Tap({500, 500});  // row 2: y 410..500 -- 500 is its top edge
  EXPECT_EQ(clicked, 2);
  Tap({500, 250});  // below the viewport: row 4 is clipped away there
  EXPECT_EQ(clicked, 2);
}

TEST_F(ScrollTest, DragScrollsWithoutClickingAndSpringsBackPastTheEnds) {
  Drag({500, 400}, {500, 600}, 10);
  EXPECT_EQ(clicked, -1) << "a drag over a row scrolls instead of clicking";
  EXPECT_NEAR(crt->anchoredPosition.y, 200, 40);  // minus any inertia already applied
  // Pulled down past the top: rubber band, then back to the top.
  scroll->SetVerticalNormalizedPosition(1);
  Frames(1);
  Drag({500, 600}, {500, 300}, 10);
  EXPECT_LT(crt->anchoredPosition.y, 0);
  // The finger moves down by 300; without resistance the content would follow all the way to -300.
  EXPECT_GT(crt->anchoredPosition.y, -300) << "resistance past the edge";
  Seconds(1);
  EXPECT_NEAR(crt->anchoredPosition.y, 0, 1);
}

TEST_F(ScrollTest, ReleasedDragCoastsAndSlowsDown) {
  Press({500, 400});
  for (int i = 1; i <= 5; ++i) MoveTo({500, 400.0f + 30 * i});
  // Released where the last move ended, so the release adds no movement of its own. The 150
  // dragged leave room below to coast.
  Release({500, 550});
  const float atRelease = crt->anchoredPosition.y;
  Frames(5);
  const float later = crt->anchoredPosition.y;
  EXPECT_GT(later, atRelease) << "inertia keeps it moving";
  Seconds(3);
  const float settled = crt->anchoredPosition.y;
  Frames(30);
  // Exact equality on purpose: the speed has to reach zero, not just keep shrinking.
  EXPECT_EQ(crt->anchoredPosition.y, settled) << "and it stops";
}

TEST_F(ScrollTest, WheelScrollsByTheSensitivity) {
  // The pointer must be over the list before the wheel turns, since that decides what scrolls.
  Input::FeedMousePosition({500, 500});
  Frames(1);
  Input::FeedScroll(-2);  // towards the user: show what is below
  Frames(1);
  EXPECT_FLOAT_EQ(crt->anchoredPosition.y, 2 * scroll->scrollSensitivity);
}

}  // namespace
}  // namespace vd
