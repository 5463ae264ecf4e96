// Slider: a value between minValue and maxValue set by dragging.
//
// The fill rectangle's anchors span from the start to the value and the
// handle's anchors sit at the value (both along the slider's direction,
// spanning the other axis), so the fill and the handle follow the value the
// moment it changes. A press on the slider moves the value to the pointer
// (a press on the handle keeps the grab offset instead), and dragging moves
// it along; positions map over the handle's parent (or the fill's parent
// when there is no handle). wholeNumbers rounds values to integers.
// onValueChanged hears every change of the value, not SetValueWithoutNotify.
#pragma once

#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace vd {

class RectTransform;

class Slider : public Selectable,
               public IDragHandler,
               public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;
  Direction direction = Direction::LeftToRight;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t);
  // Brings the fill and handle anchors in line with the value.
  void UpdateVisuals();

  void OnEnable() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;

 private:
  float Clamp(float v) const;
  void Set(float v, bool notify);
  void UpdateDrag(const PointerEventData& e);
  int axis() const;
  bool reversed() const;

  float min_ = 0, max_ = 1, value_ = 0;
  Vector2 grabOffset_;
};

}  // namespace vd
