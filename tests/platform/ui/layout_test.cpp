// Horizontal and vertical layout groups with size fitters.
#include <gtest/gtest.h>

#include "platform/ui/content_size_fitter.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/text.h"
#include "ui_test_support.h"

namespace vd {
namespace {

// Checks where layout groups and size fitters place and size their children, by comparing
// rectangles in canvas coordinates with sums worked out by hand. Row makes a container with its
// lower left corner at the canvas origin, so a child's canvasRect can be read as its position
// within the container. Tests add a group, fill it through Child, and then call Layout before
// reading results. Layout has to be called again after each change to the children or the text.
class LayoutTest : public test::UITest {
 protected:
  GameObject* Row(Vector2 size) {
    GameObject* go = UI::CreateObject("Row", canvas->gameObject());
    UI::SetAnchored(go, {0, 0}, {size.x / 2, size.y / 2}, size);  // from the origin
    return go;
  }
  // The size given is only the child's own; a group that controls an axis replaces it there.
  RectTransform* Child(GameObject* parent, Vector2 size) {
    GameObject* go = UI::CreateObject("Child", parent);
    auto* rt = RectTransform::Of(go);
    rt->sizeDelta = size;
    return rt;
  }
  // Runs the layout at once, without needing a frame.
  static void Layout() { Canvas::ForceUpdateCanvases(); }
};

TEST_F(LayoutTest, RowWithOwnWidthsForcedHeightAndCentredChildren) {
  // The main screen's bottom bar: 800x80, spacing 20, centred, heights forced.
  GameObject* row = Row({800, 80});
  auto* h = row->AddComponent<HorizontalLayoutGroup>();
  h->spacing = 20;
  h->childAlignment = TextAnchor::MiddleCenter;
  h->childControlWidth = false;
  h->childForceExpandWidth = false;
  h->childControlHeight = true;
  h->childForceExpandHeight = true;
  std::vector<RectTransform*> kids;
  // The height of 70 is there to be overridden: controlled and expanded, each child ends up as
  // high as the row, 80.
  for (int i = 0; i < 5; ++i) kids.push_back(Child(row, {120, 70}));
  Layout();
  // 5 x 120 + 4 x 20 = 680, centred in 800: starts at 60.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(kids[i]->canvasRect(), (Rect{60.0f + 140 * i, 0, 120, 80})) << i;
  }
}

// Flags and alignment for one row, with the expected left edge and width of each of its two
// children.
struct ExpandCase {
  bool control, expand;
  TextAnchor align;
  std::vector<float> xs, widths;
};

TEST_F(LayoutTest, ControlAndForceExpandShareTheRow) {
  // The row is 320 wide; padding of 10 on both sides and one gap of 10 leave 290. First case: 290
  // - 2 x 80 = 130 surplus, 65 each, so 145 wide. Second: 80 + 10 + 80 = 170, ending at 310,
  // starts at 140. Third: cells of 145 with a child of 50 centred, 10 + 47.5 = 57.5.
  const ExpandCase cases[] = {
      // Controlled with expand: the surplus is shared equally on top of preferred sizes.
      {true, true, TextAnchor::UpperLeft, {10, 165}, {145, 145}},
      // Controlled, no expand: preferred sizes (from LayoutElements), aligned right.
      {true, false, TextAnchor::UpperRight, {140, 230}, {80, 80}},
      // Not controlled, expand: cells share the row, children keep 50 and sit per alignment.
      {false, true, TextAnchor::UpperCenter, {57.5f, 212.5f}, {50, 50}},
  };
  for (const ExpandCase& c : cases) {
    GameObject* row = Row({320, 60});
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->padding = {10, 10, 5, 5};
    h->spacing = 10;
    h->childAlignment = c.align;
    h->childControlWidth = c.control;
    h->childForceExpandWidth = c.expand;
    h->childControlHeight = true;
    h->childForceExpandHeight = false;
    std::vector<RectTransform*> kids;
    for (int i = 0; i < 2; ++i) {
      RectTransform* k = Child(row, {50, 20});
      auto* le = k->gameObject()->AddComponent<LayoutElement>();
      // Differs from the child's own 50, so the resulting width tells which of the two sizes the
      // group used.
      le->preferredWidthValue = 80;
      le->preferredHeightValue = 30;
      kids.push_back(k);
    }
    Layout();
    for (int i = 0; i < 2; ++i) {
      Rect r = kids[i]->canvasRect();
      EXPECT_FLOAT_EQ(r.x, c.xs[i]) << c.control << c.expand << " child " << i;
      EXPECT_FLOAT_EQ(r.width, c.widths[i]) << c.control << c.expand << " child " << i;
      // The preferred height, not the 50 left between the paddings, because height is controlled
      // but not expanded.
      EXPECT_FLOAT_EQ(r.height, 30);
      EXPECT_FLOAT_EQ(r.y, 60 - 5 - 30) << "upper alignment below the top padding";
    }
    Destroy(row);
    // Removes the row now, so the next case starts without it.
    Engine::FlushDestroyed();
  }
}

TEST_F(LayoutTest, FittedVerticalListGrowsWithItsRowsAndSkipsInactiveOnes) {
  GameObject* frame = Row({600, 400});
  GameObject* list = UI::CreateObject("Content", frame);
  auto* rt = RectTransform::Of(list);
  // Pinned to the frame's top edge at y 400, so a change in height moves only the bottom edge and
  // the first row stays where it is.
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {0, 0};
  auto* v = list->AddComponent<VerticalLayoutGroup>();
  v->spacing = 10;
  v->padding = {10, 10, 10, 10};
  v->childControlHeight = false;
  v->childForceExpandHeight = false;
  list->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(Child(list, {0, 120}));
  Layout();
  EXPECT_FLOAT_EQ(rt->size().y, 10 + 3 * 120 + 2 * 10 + 10);
  EXPECT_EQ(rows[0]->canvasRect(), (Rect{10, 400 - 10 - 120, 580, 120})) << "stretched to the width";
  // 400 - 10 - 360 - 20 = 10, just above the bottom padding.
  EXPECT_EQ(rows[2]->canvasRect(), (Rect{10, 400 - 10 - 3 * 120 - 20, 580, 120}));
  rows[1]->gameObject()->SetActive(false);
  Layout();
  // The hidden row takes its gap with it: two rows and one gap make 270, and the last row moves up
  // from 10 to 140.
  EXPECT_FLOAT_EQ(rt->size().y, 10 + 2 * 120 + 10 + 10);
  EXPECT_EQ(rows[2]->canvasRect(), (Rect{10, 400 - 10 - 240 - 10, 580, 120}));
}

TEST_F(LayoutTest, LowerCentreStackKeepsTheNewestAtTheBottom) {
  GameObject* col = Row({600, 400});
  auto* v = col->AddComponent<VerticalLayoutGroup>();
  v->spacing = 5;
  v->childAlignment = TextAnchor::LowerCenter;
  v->childControlHeight = false;
  v->childForceExpandHeight = false;
  RectTransform* a = Child(col, {0, 30});
  RectTransform* b = Child(col, {0, 30});
  Layout();
  // The last child sits on the bottom edge and the earlier one above it, at 30 + 5 = 35.
  EXPECT_FLOAT_EQ(b->canvasRect().y, 0);
  EXPECT_FLOAT_EQ(a->canvasRect().y, 35);
  Destroy(b->gameObject());
  Engine::FlushDestroyed();
  Layout();
  EXPECT_FLOAT_EQ(a->canvasRect().y, 0) << "the gap closes";
}

TEST_F(LayoutTest, TextPreferredSizeDrivesAFitter) {
  GameObject* go = UI::CreateObject("Label", canvas->gameObject());
  // The 10 x 10 given here is a placeholder, since the fitter sets both axes.
  UI::SetAnchored(go, {0, 0}, {0, 0}, {10, 10});
  Text* t = UI::CreateSafeTextComponent(go, "短", 24);
  auto* f = go->AddComponent<ContentSizeFitter>();
  f->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  f->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  Layout();
  const Vector2 small = RectTransform::Of(go)->size();
  t->text = "长一些的标签文字";
  Layout();
  const Vector2 big = RectTransform::Of(go)->size();
  // Eight characters against one; asking for five times the width leaves slack for glyph and
  // spacing differences.
  EXPECT_GT(big.x, 5 * small.x);
  // Equal height shows that the longer text stays on one line, because the width grows with it.
  EXPECT_FLOAT_EQ(big.y, small.y);
  EXPECT_GT(small.y, 24);
}

}  // namespace
}  // namespace vd
