// Rectangles of anchored, stretched, pivoted and scaled elements on canvases
// of different match factors, at the reference size and at a phone size.
#include "platform/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "platform/ui/canvas_scaler.h"
#include "ui_test_support.h"

namespace vd {
namespace {

// Places UI elements by anchors, pivot, anchored position and size, and checks the rectangles that
// come out in canvas units and in screen pixels. A table drives one parameterised test in which
// one element sits directly on the canvas; separate tests then cover nested parents, safe-area
// insets, edge-based setters and local scale. They set properties and read the rectangles back
// without running a frame in between, so a stale cached rectangle would fail them. The last test
// feeds sizes straight to the scaler, with no canvas.
struct RectCase {
  const char* name;
  float match;
  // Where the two anchors coincide on an axis, sizeDelta is the size itself; where they differ, it
  // is added to the span between them. In "stretched with insets" the width is 1920 - 80 = 1840
  // and the height 1080 - 220 = 860.
  Vector2 anchorMin, anchorMax, pivot, pos, sizeDelta;
  int screenW, screenH;
  Rect expectCanvas;  // canvas units
  Rect expectScreen;  // pixels
};

// Screen 2400x1080 with match 0 scales by 1.25, match 1 by 1, match 0.5 by sqrt(1.25).
const RectCase kCases[] = {
    {"centred at reference", 1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {600, 400},
     1920, 1080, {660, 360, 600, 400}, {660, 360, 600, 400}},
    {"top-right corner button", 1, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-100, -60}, {120, 50}, 1920,
     1080, {1760, 995, 120, 50}, {1760, 995, 120, 50}},
    {"stretched with insets", 1, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -10}, {-80, -220}, 1920, 1080,
     {40, 100, 1840, 860}, {40, 100, 1840, 860}},
    {"top pivot bar", 1, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, 1920, 1080,
     {0, 1000, 1920, 80}, {0, 1000, 1920, 80}},
    {"match height on a wide phone", 1, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-100, -60}, {120, 50},
     2400, 1080, {2240, 995, 120, 50}, {2240, 995, 120, 50}},
    {"match width on a wide phone", 0, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-100, -60}, {120, 50}, 2400,
     1080, {1760, 779, 120, 50}, {2200, 973.75f, 150, 62.5f}},
    {"match width stretched", 0, {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, 60}, {0, 120}, 2400, 1080,
     {0, 0, 1920, 120}, {0, 0, 2400, 150}},
    {"half match, lower-left pivot", 0.5f, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {100, 100}, 2400,
     1080, {10, 10, 100, 100}, {11.1803f, 11.1803f, 111.803f, 111.803f}},
    {"small phone, match height", 1, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 120}, {800, 80},
     1280, 720, {560, 80, 800, 80}, {373.333f, 53.333f, 533.333f, 53.333f}},
};

class RectTransformTable : public test::UITest, public ::testing::WithParamInterface<RectCase> {};

// Compares within a hundredth because the table holds rounded values such as 373.333; the label
// tells which of the two rectangles failed.
void ExpectRectNear(const Rect& a, const Rect& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 0.01f) << what;
  EXPECT_NEAR(a.y, b.y, 0.01f) << what;
  EXPECT_NEAR(a.width, b.width, 0.01f) << what;
  EXPECT_NEAR(a.height, b.height, 0.01f) << what;
}

// For "match width on a wide phone" the scale is 2400 / 1920 = 1.25, so the canvas is 1920 by 864
// units. The top-right anchor plus (-100, -60) puts the pivot at (1820, 804); taking off half the
// size gives (1760, 779), and times 1.25 that is (2200, 973.75) on screen.
TEST_P(RectTransformTable, ComputesCanvasAndScreenRects) {
  const RectCase& c = GetParam();
  canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = c.match;
  Screen::SetSize(c.screenW, c.screenH);
  GameObject* go = UI::CreateObject("E", canvas->gameObject());
  auto* rt = RectTransform::Of(go);
  rt->anchorMin = c.anchorMin;
  rt->anchorMax = c.anchorMax;
  rt->pivot = c.pivot;
  rt->anchoredPosition = c.pos;
  rt->sizeDelta = c.sizeDelta;
  ExpectRectNear(rt->canvasRect(), c.expectCanvas, "canvas");
  ExpectRectNear(rt->screenRect(), c.expectScreen, "screen");
}

INSTANTIATE_TEST_SUITE_P(Cases, RectTransformTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest accepts just letters, digits and underscores in a
                           // parameter name, so spaces, commas and hyphens are replaced. Names
                           // that differ in punctuation alone would collide. The cast keeps a
                           // negative char from reaching isalnum, which is undefined behaviour.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

using RectTransformTest = test::UITest;

TEST_F(RectTransformTest, FollowsParentChangesAndScreenResizes) {
  canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1;
  GameObject* panel = UI::CreateObject("Panel", canvas->gameObject());
  UI::SetAnchored(panel, {0.5f, 0.5f}, {0, 0}, {900, 650});
  GameObject* close = UI::CreateObject("CloseButton", panel);
  UI::SetAnchored(close, {1, 1}, {-30, -30}, {60, 60});
  auto* rt = RectTransform::Of(close);
  // The panel spans x 510..1410 and y 215..865. Its top-right corner less 30 is the button's
  // centre, (1380, 835), and half of 60 less again gives (1350, 805).
  EXPECT_EQ(rt->canvasRect(), (Rect{1350, 805, 60, 60}));
  RectTransform::Of(panel)->sizeDelta = {1000, 700};
  EXPECT_EQ(rt->canvasRect(), (Rect{1400, 830, 60, 60}));
  RectTransform::Of(panel)->anchoredPosition = {100, 0};
  EXPECT_EQ(rt->canvasRect(), (Rect{1500, 830, 60, 60}));
  // A 4:3 screen at match-height keeps 1080 units of height and loses width.
  Screen::SetSize(1440, 1080);
  // The canvas centre moves from x 960 to 720: 720 + 100 + 500 - 30 - 30 = 1260.
  EXPECT_EQ(rt->canvasRect(), (Rect{1260, 830, 60, 60}));
  EXPECT_EQ(rt->screenRect(), (Rect{1260, 830, 60, 60}));
}

TEST_F(RectTransformTest, CanvasesKeepTheirElementsInsideTheSafeArea) {
  struct Restore {
    // The insets are static state of Screen and would carry over into later tests, so the
    // destructor clears them on leaving the test.
    ~Restore() { Screen::SetSafeInsets({}); }
  } restore;
  canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1;
  Screen::SetSize(2400, 1080);
  GameObject* bar = UI::CreateObject("Bar", canvas->gameObject());
  auto* barRt = UI::SetStretched(bar, 0, 0, 0, 0);
  GameObject* corner = UI::CreateObject("Corner", canvas->gameObject());
  // Centred 60 right of and 30 below the top-left corner, a 120 by 60 box lies flush with both
  // edges, so any shift of the safe area shows in its position.
  UI::SetAnchored(corner, {0, 1}, {60, -30}, {120, 60});
  auto* cornerRt = RectTransform::Of(corner);
  EXPECT_EQ(cornerRt->screenRect(), (Rect{0, 1020, 120, 60}));

  // A cut-out of 100 pixels on the left and 40 of rounded corner at the top.
  Screen::SetSafeInsets({100, 40, 0, 0});
  // The insets run left, top, right, bottom. With y counted from the bottom, the top inset
  // shortens the height and leaves y at 0.
  EXPECT_EQ(Screen::safeArea(), (Rect{100, 0, 2300, 1040}));
  EXPECT_EQ(barRt->screenRect(), (Rect{100, 0, 2300, 1040}));
  const Rect c = cornerRt->screenRect();
  EXPECT_NEAR(c.x, 100, 0.01f);
  EXPECT_NEAR(c.y + c.height, 1040, 0.01f);
  // The scale follows the safe height: 1040 of 1080 reference units.
  EXPECT_NEAR(c.width, 120 * 1040.0f / 1080, 0.01f);

  // Insets larger than the screen leave at least a pixel.
  Screen::SetSafeInsets({5000, 0, 5000, 0});
  EXPECT_EQ(Screen::safeArea().width, 1);
}

TEST_F(RectTransformTest, OffsetsAndEdgeInsetsAgreeWithTheRect) {
  GameObject* parent = UI::CreateObject("P", canvas->gameObject());
  UI::SetAnchored(parent, {0, 0}, {200, 150}, {400, 300});  // spans x 0..400, y 0..300
  GameObject* go = UI::CreateObject("C", parent);
  // The insets are left, right, bottom, top: inside 400 by 300 that leaves x 10..380 and y
  // 30..260. The right and top ones come back negated from offsetMax().
  auto* rt = UI::SetStretched(go, 10, 20, 30, 40);
  EXPECT_EQ(rt->canvasRect(), (Rect{10, 30, 370, 230}));
  EXPECT_EQ(rt->offsetMin(), (Vector2{10, 30}));
  EXPECT_EQ(rt->offsetMax(), (Vector2{-20, -40}));
  rt->pivot = {0, 1};
  // Measured down from the parent's top at 300, an inset of 50 and a height of 100 give y
  // 150..250, whatever the pivot.
  rt->SetInsetAndSizeFromParentEdge(RectEdge::Top, 50, 100);
  rt->SetInsetAndSizeFromParentEdge(RectEdge::Left, 5, 60);
  EXPECT_EQ(rt->canvasRect(), (Rect{5, 150, 60, 100}));
  rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, 120);
  EXPECT_EQ(rt->size(), (Vector2{60, 120}));
  // rect() is relative to the pivot.
  EXPECT_EQ(rt->rect(), (Rect{0, -120, 60, 120}));
}

TEST_F(RectTransformTest, LocalScaleScalesAboutThePivotAndCarriesToChildren) {
  GameObject* parent = UI::CreateObject("P", canvas->gameObject());
  UI::SetAnchored(parent, {0, 0}, {100, 100}, {100, 100});
  parent->transform().SetLocalScale({2, 2, 1});
  GameObject* child = UI::CreateObject("C", parent);
  UI::SetStretched(child, 10, 10, 10, 10);
  // Unscaled, the parent covers 50..150 on both axes; doubling about its pivot at (100, 100) gives
  // 0..200. The child's 60..140 becomes 20..180 about that same point, not about its own corner.
  EXPECT_EQ(RectTransform::Of(parent)->screenRect(), (Rect{0, 0, 200, 200}));
  EXPECT_EQ(RectTransform::Of(child)->screenRect(), (Rect{20, 20, 160, 160}));
  EXPECT_EQ(RectTransform::Of(child)->ScreenToLocal({100, 100}), (Vector2{0, 0}));
}

// The expected factors rest on the scaler's default reference of 1920 by 1080. A plain average of
// the ratios 2 and 1 would give 1.5 rather than 1.414, so the first check tells the two blends
// apart.
TEST(CanvasScalerTest, BlendsWidthAndHeightRatiosInLogSpace) {
  CanvasScaler s;
  s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  s.matchWidthOrHeight = 0.5f;
  // Twice as wide, equally high: between 2 and 1 in log space is sqrt(2).
  EXPECT_NEAR(s.ComputeScaleFactor(3840, 1080), std::sqrt(2.0f), 1e-5f);
  s.matchWidthOrHeight = 0;
  EXPECT_NEAR(s.ComputeScaleFactor(3840, 1080), 2.0f, 1e-5f);
  s.matchWidthOrHeight = 1;
  EXPECT_NEAR(s.ComputeScaleFactor(3840, 1080), 1.0f, 1e-5f);
  // In this mode the screen size plays no part: scaleFactor comes back unchanged, hence the exact
  // comparison.
  s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  s.scaleFactor = 1.5f;
  EXPECT_EQ(s.ComputeScaleFactor(100, 100), 1.5f);
}

}  // namespace
}  // namespace vd
