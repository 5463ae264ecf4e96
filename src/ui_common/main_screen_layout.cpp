/*
 * Builds the common parts of overlay screens: placed boxes, text, a masked panel with a title bar,
 * a close button and a scrolling text body. CreateOverlayPanel returns a root and its content box;
 * the box then goes to AddCloseButton, which marks the box's parent as the modal root.
 * CreateScrollingText attaches a ScrollHint, which watches the scroll area each frame and shows or
 * hides the hint below it. KeepClearOf works apart from these, as a layout step that shifts its
 * object along one axis away from another.
 */
#include "ui_common/main_screen_layout.h"

#include "platform/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "ui_common/ui_common.h"

namespace vd {

void ScrollHint::LateUpdate() {
  ScrollRect* s = scroll.Get();
  GameObject* h = hint.Get();
  if (!s || !h || !s->content || !s->viewport) return;
  // Needs more than one unit of overflow, so rounding does not raise the hint: in a 400 high
  // viewport a 401 high text shows none, a 402 high one does. The position falls to 0 at the end
  // of the text.
  const bool more = s->content->rect().height > s->viewport->rect().height + 1 &&
                    s->verticalNormalizedPosition() > 0.01f;
  if (h->activeSelf() != more) h->SetActive(more);
}

}  // namespace vd

namespace vd::MainScreenLayout {

namespace {
constexpr Color kHintColour{0.4f, 0.4f, 0.4f, 1};
}  // namespace

GameObject* Box(GameObject* parent, std::string name, Vector2 anchor, Vector2 position,
                Vector2 size) {
  GameObject* go = UI::CreateObject(std::move(name), parent);
  UI::SetAnchored(go, anchor, position, size);
  return go;
}

Text* AddText(GameObject* go, std::string_view text, int size, Color color, TextAnchor alignment,
              FontStyle style) {
  return UI::CreateSafeTextComponent(go, text, size, color, alignment, style);
}

OverlayPanel CreateOverlayPanel(GameObject* canvas, std::string name, std::string_view title,
                                Vector2 size, const std::function<void()>& close) {
  OverlayPanel p;
  p.root = UI::CreateObject(std::move(name), canvas);
  UI::SetStretched(p.root);
  // Left hidden, so the caller can finish filling the panel and must activate the root to show it.
  p.root->SetActive(false);

  GameObject* mask = UI::CreateObject("Mask", p.root);
  UI::SetStretched(mask);
  UI::AddImage(mask, UIColors::Mask);
  mask->AddComponent<Button>()->onClick.AddListener(close);

  p.content = Box(p.root, "ContentPanel", {0.5f, 0.5f}, {0, 0}, size);
  UI::AddImage(p.content, UIColors::ContentPanel);
  UI::AddShadow(p.content, {0, 0, 0, 0.15f}, {4, -4});

  GameObject* bar = UI::CreateObject("TitleBar", p.content);
  UI::SetTopBar(bar, 80, 40);
  UI::AddImage(bar, UIColors::TitleBar);
  UI::CreateLabel(bar, "Title", title, 36, UIColors::Title, TextAnchor::MiddleCenter,
                  FontStyle::Bold);
  return p;
}

Button* AddCloseButton(GameObject* content, const std::function<void()>& close,
                       std::string labelName) {
  GameObject* go = Box(content, "CloseButton", {1, 1}, {-30, -30}, {60, 60});
  UI::AddImage(go, UIColors::CloseButton);
  auto* b = go->AddComponent<Button>();
  b->onClick.AddListener(close);
  UI::CreateLabel(go, std::move(labelName), "×", 36, Color::white());
  // The panel's root, whose surround covers the screen; back presses this.
  if (Transform* root = content->transform().parent()) ModalPanel::Mark(root->gameObject(), b);
  return b;
}

Text* CreateScrollingText(GameObject* parent, std::string name, std::string_view text, float left,
                          float right, float bottom, float top) {
  GameObject* area = UI::CreateObject(std::move(name), parent);
  UI::SetStretched(area, left, right, bottom, top);
  // Invisible but hit by a finger, so a drag anywhere on the body scrolls.
  UI::AddImage(area, {1, 1, 1, 0.01f});
  area->AddComponent<Mask>()->showMaskGraphic = false;

  GameObject* body = UI::CreateObject("Text", area);
  auto* rt = RectTransform::Of(body);
  // Pinned to the area's top edge at full width with the pivot on top, so the text grows downwards
  // as the fitter below sets its height.
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 1};
  rt->anchoredPosition = {0, 0};
  rt->sizeDelta = {0, 0};
  Text* t = UI::CreateSafeTextComponent(body, text, 18, UIColors::BodyText, TextAnchor::UpperLeft);
  t->lineSpacing = 1.3f;
  t->supportRichText = true;
  body->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;

  auto* scroll = area->AddComponent<ScrollRect>();
  scroll->content = rt;
  scroll->viewport = RectTransform::Of(area);
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->movementType = ScrollRect::MovementType::Clamped;

  // A text longer than its area says so, under it, until it is read to
  // the end.
  GameObject* hint = UI::CreateObject("ScrollHint", parent);
  // Centred in the strip under the area: a bottom of 60 gives y 30 and height 54, while a bottom
  // of 20 would leave 14 and is held at 20.
  UI::SetAnchored(hint, {0.5f, 0}, {0, bottom / 2}, {600, std::max(bottom - 6, 20.0f)});
  UI::CreateSafeTextComponent(hint, "▼ 向下滑动查看更多", 16, kHintColour)->raycastTarget = false;
  // Sits on the area and not on the hint, because it switches the hint off and could not wake
  // itself on an inactive object.
  auto* watch = area->AddComponent<ScrollHint>();
  watch->scroll = scroll;
  watch->hint = hint;
  hint->SetActive(false);
  return t;
}

}  // namespace vd::MainScreenLayout

namespace vd {

// Exactly one of the two layout passes moves the object, chosen by `vertical`.
void KeepClearOf::SetLayoutHorizontal() {
  if (!vertical) Place(0);
}
void KeepClearOf::SetLayoutVertical() {
  if (vertical) Place(1);
}

void KeepClearOf::Place(int axis) {
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Vector2 p = rt->anchoredPosition;
  float& along = axis == 0 ? p.x : p.y;
  // Goes back to the home position before measuring, so shifts from earlier passes do not add up
  // and the object returns once there is room.
  along = at;
  rt->anchoredPosition = p;  // where its anchors put it
  GameObject* o = other.Get();
  if (!o || !o->activeInHierarchy()) return;
  // Less than this is rounding, not a screen too narrow.
  constexpr float kSlack = 0.5f;
  const Rect b = o->GetComponent<RectTransform>()->canvasRect();
  const Rect a = rt->canvasRect();
  const float aLow = axis == 0 ? a.x : a.y, aSize = axis == 0 ? a.width : a.height;
  const float bLow = axis == 0 ? b.x : b.y, bSize = axis == 0 ? b.width : b.height;
  // The free space left after the gap, negative when too close. With side below 0, an own far edge
  // at 310, the other starting at 300 and a gap of 10, room is -20 and the object moves 20 down
  // the axis; otherwise it moves up by the shortfall.
  const float room = side < 0 ? bLow - gap - (aLow + aSize) : aLow - (bLow + bSize + gap);
  if (room < -kSlack) {
    along = side < 0 ? at + room : at - room;
    rt->anchoredPosition = p;
  }
}

}  // namespace vd
