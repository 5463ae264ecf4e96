/*
 * Holds a number within a range and shows it through the anchors of a fill and a handle. Pointer
 * positions become a fraction in UpdateDrag, then a value in SetNormalizedValue; the setters end
 * in Set, which clamps, stores, redraws and then notifies.
 */
#include "platform/ui/slider.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/ui/rect_transform.h"

namespace vd {

int Slider::axis() const {
  return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
}
bool Slider::reversed() const {
  return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
}

float Slider::Clamp(float v) const {
  // NaN and infinities fall back to min_; the clamp accepts limits given in either order.
  if (!std::isfinite(v)) v = min_;
  v = Mathf::Clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (wholeNumbers) v = std::nearbyint(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  v = Clamp(v);
  const bool changed = v != value_;
  value_ = v;
  // Value and anchors are updated before listeners run, so a listener reading the slider sees the
  // new state.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::SetMinValue(float v) {
  min_ = v;
  // Fits the value into the new range, which can raise onValueChanged: lowering the maximum to 5
  // turns a value of 8 into 5.
  Set(value_, true);
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
}
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  if (min_ == max_) return 0;
  return Mathf::InverseLerp(min_, max_, value_);
}

void Slider::SetNormalizedValue(float t) { SetValue(Mathf::Lerp(min_, max_, t)); }

void Slider::UpdateVisuals() {
  // From right to left, a normalized value of 0.25 gives t = 0.75: the fill spans 0.75 to 1 and
  // the handle sits at 0.75.
  const float t = reversed() ? 1 - normalizedValue() : normalizedValue();
  const int a = axis();
  if (fillRect) {
    Vector2 mn{0, 0}, mx{1, 1};
    if (reversed())
      (a ? mn.y : mn.x) = t;
    else
      (a ? mx.y : mx.x) = t;
    fillRect->anchorMin = mn;
    fillRect->anchorMax = mx;
  }
  if (handleRect) {
    Vector2 mn{0, 0}, mx{1, 1};
    (a ? mn.y : mn.x) = t;
    (a ? mx.y : mx.x) = t;
    handleRect->anchorMin = mn;
    handleRect->anchorMax = mx;
  }
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Lines the anchors up with the current settings without telling listeners.
  Set(value_, false);
}

void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* area = nullptr;
  if (handleRect && handleRect->transform().parent())
    area = handleRect->transform().parent()->gameObject()->GetComponent<RectTransform>();
  if (!area && fillRect && fillRect->transform().parent())
    area = fillRect->transform().parent()->gameObject()->GetComponent<RectTransform>();
  if (!area) area = GetComponent<RectTransform>();
  if (!area) return;
  const Rect r = area->rect();
  // Subtracting the grab offset gives where the handle's centre should go: grabbed 5 units right
  // of centre, it stays 5 units left of the pointer.
  const Vector2 local = area->ScreenToLocal(e.position) - grabOffset_;
  float t = axis() ? Mathf::InverseLerp(r.yMin(), r.yMax(), local.y)
                   : Mathf::InverseLerp(r.xMin(), r.xMax(), local.x);
  if (reversed()) t = 1 - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // Cleared at each press, or an earlier grab on the handle would shift a press on the track.
  grabOffset_ = {};
  if (handleRect && handleRect->screenRect().Contains(e.position)) {
    // Grabbing the handle keeps it where the finger took it.
    grabOffset_ = handleRect->ScreenToLocal(e.position) -
                  Vector2{handleRect->rect().center().x, handleRect->rect().center().y};
  } else {
    UpdateDrag(e);
  }
}

void Slider::OnDrag(PointerEventData& e) {
  // Checked on each move, since the control can be disabled during a drag.
  if (!IsInteractable()) return;
  UpdateDrag(e);
}

// The value follows the finger from the first pixel, not after the drag threshold.
void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

}  // namespace vd
