// Building blocks the main-scene screens share: an anchored box, a text on an
// object, the overlay panel every main-scene panel is made from, and a body
// of fixed text that scrolls when it is longer than its box.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui/layout_utility.h"
#include "platform/ui/ui_types.h"

namespace vd {

class Button;
class GameObject;
class ScrollRect;
class Text;

namespace MainScreenLayout {

// A new object `name` under `parent`, anchored at a point, centre `position`
// from it, w x h.
GameObject* Box(GameObject* parent, std::string name, Vector2 anchor, Vector2 position,
                Vector2 size);

// A text on `go` itself through the font chain.
Text* AddText(GameObject* go, std::string_view text, int size, Color color,
              TextAnchor alignment = TextAnchor::MiddleCenter, FontStyle style = FontStyle::Normal);

// A panel root `name`, full-screen under `canvas` and hidden, with its dark
// "Mask" (a press closes), its "ContentPanel" of `size`, and the content's
// "TitleBar" with `title`. The red "CloseButton" goes on last, by
// AddCloseButton, so it draws above the body.
struct OverlayPanel {
  GameObject* root = nullptr;
  GameObject* content = nullptr;
};
OverlayPanel CreateOverlayPanel(GameObject* canvas, std::string name, std::string_view title,
                                Vector2 size, const std::function<void()>& close);
// "CloseButton" at the content's top-right corner, its label object named
// `labelName`.
Button* AddCloseButton(GameObject* content, const std::function<void()>& close,
                       std::string labelName = "Text");

// A fixed rich-text body `name` stretched over `parent` less the insets:
// 18, body colour, upper-left, line spacing 1.3. The text sits in a child
// "Text" as tall as it needs, and the body scrolls it vertically, clipped to
// the body's box, so a text longer than its box is never cut off.
Text* CreateScrollingText(GameObject* parent, std::string name, std::string_view text, float left,
                          float right, float bottom, float top);

}  // namespace MainScreenLayout

// Shows `hint` while the scrolled text has more below what is on show.
class ScrollHint : public Component {
 public:
  Ref<ScrollRect> scroll;
  Ref<GameObject> hint;
  void LateUpdate() override;
};

// Keeps its box on the `side` of another box `other` on the same canvas with
// at least `gap` between them: along x (`vertical` false) -1 is left and +1
// right, along y -1 is below and +1 above. The box stays on its own anchors,
// `at` from them along that axis, while the screen leaves that much room,
// and moves away only when the screen's shape would bring the two too close
// (the card's arrows on a 4:3 screen, the toasts over the HUD's buttons on a
// wide one). A hidden `other` takes no room. Runs in the layout pass, so it
// follows every change of the screen's shape and of `other`.
class KeepClearOf : public Component, public ILayoutController {
 public:
  Ref<GameObject> other;
  float gap = 0;
  int side = -1;
  bool vertical = false;
  float at = 0;

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  bool controlsSelf() const override { return true; }

 private:
  void Place(int axis);
};

}  // namespace vd
