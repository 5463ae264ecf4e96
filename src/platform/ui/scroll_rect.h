// ScrollRect: moves its content inside a viewport by drag and wheel.
//
// The content's anchoredPosition is what moves. Elastic movement lets the
// content be pulled past its edges with growing resistance and springs it
// back (elasticity = spring time in seconds); Clamped stops at the edges.
// A released drag keeps its velocity, decaying by decelerationRate per
// second. A wheel step moves scrollSensitivity canvas units. Content smaller
// than the viewport rests where its pivot puts it (a top pivot: at the top).
// Times are unscaled: a paused game still scrolls. Children clicked without
// moving still get their clicks; a drag over them scrolls instead.
// verticalNormalizedPosition is 1 at the top and 0 at the bottom.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_event.h"

namespace vd {

class RectTransform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;  // null: this element
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 40;
  Vector2 velocity;
  UIEvent<Vector2> onValueChanged;

  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float t);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float t);
  void StopMovement() { velocity = {}; }
  bool dragging() const { return dragging_; }

  void LateUpdate() override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

 private:
  RectTransform* View() const;
  // How far the content must move (canvas units) to be back in bounds
  // after moving it by delta.
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentPosition(Vector2 p);
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(int axis, float t);

  bool dragging_ = false;
  Vector2 pointerStart_, contentStart_, prevPosition_;
};

}  // namespace vd
