// What canvases put on the screen: order over the world and between
// canvases, group opacity, masks, hidden mask graphics and shadows.
#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/mask.h"
#include "platform/ui/shadow.h"
#include "ui_test_support.h"

namespace vd {
namespace {

// Renders small canvas scenes headless and compares single pixels of the captured frame with
// expected colours. SetUp opens a display and adds a camera that clears to black, so a pixel no
// graphic covers reads as opaque black. Each test builds boxes at known positions, then reads the
// screen through At, which captures one frame and keeps it. After a scene change, Redraw has to
// come before the next At, or the old frame is read again.
class CanvasDrawTest : public test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    AppConfig c;
    c.headless = true;
    ASSERT_TRUE(Display::Open(c));
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->backgroundColor = Color::black();
  }
  // Coordinates count from the bottom left with y upwards, like the canvas positions used here,
  // and must lie inside the captured frame.
  Color32 At(int x, int y) {
    if (pixels.empty()) {
      int w = 0, h = 0;
      EXPECT_TRUE(Graphics::CaptureFrame(pixels, w, h));
      width = w;
    }
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  // Renders nothing itself: emptying the cache makes the next At capture again.
  void Redraw() { pixels.clear(); }
  std::vector<Color32> pixels;
  int width = 0;
};

TEST_F(CanvasDrawTest, HigherSortOrderDrawsOnTopAndGroupAlphaMultiplies) {
  Box("Red", canvas->gameObject(), {0, 0}, {100, 100}, {100, 100}, Color::red());
  Canvas* top = UI::CreateCanvas("Top", 5, 0.5f);
  GameObject* blue = Box("Blue", top->gameObject(), {0, 0}, {150, 100}, {100, 100}, Color::blue());
  // Red covers x 50..150 and blue 100..200, so 75 is red alone, 125 is the overlap and 300 is bare
  // background.
  EXPECT_EQ(At(75, 100), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(125, 100), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(At(300, 300), (Color32{0, 0, 0, 255}));
  // Half opacity twice over: a quarter of blue over red.
  blue->AddComponent<CanvasGroup>()->alpha = 0.5f;
  top->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Redraw();
  // The box's group and the canvas's group multiply: 0.5 x 0.5 = 0.25, giving red 255 x 0.75 = 191
  // and blue 255 x 0.25 = 64.
  Color32 p = At(125, 100);
  EXPECT_NEAR(p.r, 191, 3);
  EXPECT_NEAR(p.b, 64, 3);
  EXPECT_EQ(p.a, 255) << "the screen stays opaque under translucent layers";
  // The game-over screen's dimming: 80 % black over everything.
  Box("Dim", UI::CreateCanvas("Dim", 9, 0)->gameObject(), {0, 0}, {70, 100}, {20, 20},
      Color(0, 0, 0, 0.8f));
  Redraw();
  EXPECT_NEAR(At(70, 100).r, 51, 2) << "a fifth of the red shows through";
  EXPECT_EQ(At(70, 100).a, 255);
  EXPECT_EQ(At(125, 100).a, 255);
  top->sortingOrder = -1;
  Redraw();
  EXPECT_EQ(At(125, 100), (Color32{255, 0, 0, 255})) << "below the red canvas now";
}

TEST_F(CanvasDrawTest, MaskClipsChildrenAndMayHideItsOwnGraphic) {
  GameObject* view = Box("Viewport", canvas->gameObject(), {0, 0}, {200, 200}, {100, 100},
                         Color::white());
  auto* mask = view->AddComponent<Mask>();
  // The child spans x 50..350 and y 180..220 but the viewport only 150..250 both ways, so (270,
  // 200) is inside the child yet clipped, and (200, 240) shows the viewport alone.
  Box("Child", view, {0.5f, 0.5f}, {0, 0}, {300, 40}, Color::green());
  EXPECT_EQ(At(200, 200), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(At(270, 200), (Color32{0, 0, 0, 255})) << "outside the mask";
  EXPECT_EQ(At(200, 240), (Color32{255, 255, 255, 255})) << "the mask's own graphic";
  mask->showMaskGraphic = false;
  Redraw();
  EXPECT_EQ(At(200, 240), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(At(200, 200), (Color32{0, 255, 0, 255}));
}

TEST_F(CanvasDrawTest, ShadowDrawsAnOffsetCopyBehind) {
  GameObject* card = Box("Card", canvas->gameObject(), {0, 0}, {200, 200}, {100, 100},
                         Color::white());
  // The card covers 150..250 both ways and its shadow x 160..260, y 140..240, so (255, 145) hits
  // only the shadow and (145, 255) neither.
  UI::AddShadow(card, {1, 0, 0, 1}, {10, -10});
  EXPECT_EQ(At(200, 200), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(At(255, 145), (Color32{255, 0, 0, 255})) << "below-right of the card";
  EXPECT_EQ(At(145, 255), (Color32{0, 0, 0, 255}));
}

TEST_F(CanvasDrawTest, TextDrawsGlyphsInItsColourInsideItsRect) {
  GameObject* go = UI::CreateObject("Label", canvas->gameObject());
  UI::SetAnchored(go, {0, 0}, {300, 300}, {400, 100});
  UI::CreateSafeTextComponent(go, "选择世界 🌍", 48, Color::white(), TextAnchor::MiddleCenter,
                              FontStyle::Bold);
  int lit = 0, outside = 0;
  // The label's rect is x 100..500, y 250..350; scanning 50 pixels further on each side catches
  // glyphs that spill out.
  for (int y = 200; y < 400; ++y)
    for (int x = 50; x < 550; ++x) {
      Color32 p = At(x, y);
      if (p.r > 128 || p.g > 128) (x >= 100 && x < 500 && y >= 250 && y < 350 ? lit : outside)++;
    }
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace vd
