/*
 * Turns drags, wheel steps and the passing of frames into changes of the content's
 * anchoredPosition. A press stops the content, OnBeginDrag records where pointer and content
 * started, OnDrag places the content relative to that start, and after OnEndDrag LateUpdate takes
 * over with spring or inertia. These paths share CalculateOffset to measure how far a planned move
 * leaves the bounds, and SetContentPosition to write the result and tell listeners.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/time.h"
#include "platform/ui/rect_transform.h"

namespace vd {
namespace {
float& At(Vector2& v, int axis) { return axis ? v.y : v.x; }
float At(const Vector2& v, int axis) { return axis ? v.y : v.x; }
float Min(const Rect& r, int axis) { return axis ? r.yMin() : r.xMin(); }
float Max(const Rect& r, int axis) { return axis ? r.yMax() : r.xMax(); }

// Damps an overshoot so that it approaches viewSize but does not reach it: 100 units over in a
// view of 200 give (1 - 1 / 1.275) * 200, about 43. The sign of the overshoot is kept.
float RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * Mathf::Sign(over);
}
}  // namespace

RectTransform* ScrollRect::View() const {
  return viewport ? viewport : GetComponent<RectTransform>();
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (!content || movementType == MovementType::Unrestricted) return offset;
  RectTransform* view = View();
  if (!view) return offset;
  const Rect v = view->canvasRect(), c = content->canvasRect();
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis ? vertical : horizontal)) continue;
    float cMin = Min(c, axis) + At(delta, axis), cMax = Max(c, axis) + At(delta, axis);
    const float excess = (Max(v, axis) - Min(v, axis)) - (cMax - cMin);
    // Content smaller than the view is treated as if it filled it, with the spare room shared out
    // by the pivot. With a view of 0..100, content at 30..90 and pivot 1, the range becomes
    // -10..90, so the offset is +10 and the content ends at the top.
    if (excess > 0) {
      const float p = At(content->pivot, axis);
      cMin -= excess * p;
      cMax += excess * (1 - p);
    }
    // The range is now at least as long as the view, so a gap can be open at one end only.
    if (cMax < Max(v, axis))
      At(offset, axis) = Max(v, axis) - cMax;
    else if (cMin > Min(v, axis))
      At(offset, axis) = Min(v, axis) - cMin;
  }
  return offset;
}

// Callers must have checked content. An unchanged position returns early, so listeners hear real
// moves only.
void ScrollRect::SetContentPosition(Vector2 p) {
  if (!horizontal) p.x = content->anchoredPosition.x;
  if (!vertical) p.y = content->anchoredPosition.y;
  if (p == content->anchoredPosition) return;
  content->anchoredPosition = p;
  onValueChanged.Invoke({horizontalNormalizedPosition(), verticalNormalizedPosition()});
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  const float dt = Time::unscaledDeltaTime();
  const Vector2 offset = CalculateOffset({});
  // While a drag is on, OnDrag alone places the content; springing back here would fight the
  // pointer.
  if (!dragging_ && (offset != Vector2{} || velocity != Vector2{})) {
    Vector2 pos = content->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      float& v = At(velocity, axis);
      if (!(axis ? vertical : horizontal)) {
        v = 0;
        continue;
      }
      if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
        float p = At(pos, axis);
        // SmoothDamp takes v by reference, so the spring starts with the release speed and carries
        // it from frame to frame.
        At(pos, axis) = Mathf::SmoothDamp(p, p + At(offset, axis), v, elasticity,
                                          Mathf::Infinity, dt);
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // The power of dt makes the decay independent of the frame rate: at 0.135, a speed of 1000
        // is 135 after one second, however many frames that took.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        At(pos, axis) += v * dt;
      } else {
        v = 0;
      }
    }
    // The offset taken at the top is from before this frame's step, so the new position is
    // measured again.
    if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - content->anchoredPosition);
    SetContentPosition(pos);
  }
  if (dragging_ && inertia) {
    const Vector2 now = (content->anchoredPosition - prevPosition_) / dt;
    // Blending evens out jerky pointer input: a frame of 0.02 s moves velocity 20% of the way to
    // the newest speed. The result is what inertia continues with after release.
    velocity = Vector2::Lerp(velocity, now, dt * 10);
  }
  // Recorded outside drags too, so the first frame of a drag does not count older movement as
  // speed.
  prevPosition_ = content->anchoredPosition;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* view = View();
  if (!view || !content) return;
  // Measured from the press and not from the current position, so the distance used up by the drag
  // threshold is made good by the OnDrag call below.
  pointerStart_ = view->ScreenToLocal(e.pressPosition);
  contentStart_ = content->anchoredPosition;
  dragging_ = true;
  OnDrag(e);
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* view = View();
  if (!dragging_ || !view || !content) return;
  // The total movement since the start is used, not a sum of steps, so the damping below is
  // applied once to the raw position and does not build up.
  const Vector2 delta = view->ScreenToLocal(e.position) - pointerStart_;
  Vector2 pos = contentStart_ + delta;
  if (!horizontal) pos.x = content->anchoredPosition.x;
  if (!vertical) pos.y = content->anchoredPosition.y;
  const Vector2 offset = CalculateOffset(pos - content->anchoredPosition);
  pos += offset;
  if (movementType == MovementType::Elastic) {
    const Rect v = view->canvasRect();
    // pos is at the edge after adding offset; taking away the damped offset puts it back past the
    // edge by the reduced amount.
    if (offset.x != 0) pos.x -= RubberDelta(offset.x, v.width);
    if (offset.y != 0) pos.y -= RubberDelta(offset.y, v.height);
  }
  SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!content) return;
  Vector2 d = e.scrollDelta;
  d.y = -d.y;  // a wheel turned away from the user shows what is above
  // With one axis enabled, the stronger wheel component drives it, so a sideways wheel can still
  // scroll a vertical list.
  if (vertical && !horizontal) {
    if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    d.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
    d.y = 0;
  }
  Vector2 pos = content->anchoredPosition + d * scrollSensitivity;
  // Elastic content may be pushed past its edge here; LateUpdate then springs it back.
  if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - content->anchoredPosition);
  SetContentPosition(pos);
}

float ScrollRect::NormalizedPosition(int axis) const {
  RectTransform* view = View();
  if (!content || !view) return 0;
  const Rect v = view->canvasRect(), c = content->canvasRect();
  const float hidden = (Max(c, axis) - Min(c, axis)) - (Max(v, axis) - Min(v, axis));
  if (hidden <= 0) return Min(v, axis) > Min(c, axis) ? 1.0f : 0.0f;
  // With a view of 0..100 and content at -50..250, 200 units are hidden and the result is 50 / 200
  // = 0.25.
  return (Min(v, axis) - Min(c, axis)) / hidden;
}

void ScrollRect::SetNormalizedPosition(int axis, float t) {
  RectTransform* view = View();
  if (!content || !view) return;
  const Rect v = view->canvasRect(), c = content->canvasRect();
  const float hidden = (Max(c, axis) - Min(c, axis)) - (Max(v, axis) - Min(v, axis));
  const float newMin = Min(v, axis) - Mathf::Clamp01(t) * std::max(0.0f, hidden);
  Vector2 p = content->anchoredPosition;
  At(p, axis) += newMin - Min(c, axis);
  // Written directly, so this raises no onValueChanged and also works on an axis that is closed to
  // the user.
  content->anchoredPosition = p;
  velocity = {};
}

float ScrollRect::verticalNormalizedPosition() const { return NormalizedPosition(1); }
void ScrollRect::SetVerticalNormalizedPosition(float t) { SetNormalizedPosition(1, t); }
float ScrollRect::horizontalNormalizedPosition() const { return NormalizedPosition(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float t) { SetNormalizedPosition(0, t); }

}  // namespace vd
