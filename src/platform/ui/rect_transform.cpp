/*
 * Turns anchors, pivot, offsets and size into rectangles, and maps those to and from screen
 * pixels. The setters only write the element's fields. The queries go through Compute, which
 * climbs to the top of the hierarchy and then places one object after another on the way back
 * down. Each query therefore costs a walk over the whole ancestor chain, and a caller that already
 * holds the parent's UINode can use ComputeChild for a single step.
 */
#include "platform/ui/rect_transform.h"

#include "platform/game_object.h"
#include "platform/screen.h"
#include "platform/ui/canvas.h"

namespace vd {

Vector2 RectTransform::offsetMin() const {
  return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
  return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x),
          anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

// Moves the lower-left corner and leaves the upper-right one where it is. With pivot 0.5, position
// 0 and width 100, offsetMin.x is -50; setting -30 gives d = 20, width 80 and position 10, so
// offsetMax.x is still 50.
void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 d = v - offsetMin();
  sizeDelta -= d;
  anchoredPosition += Vector2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 d = v - offsetMax();
  sizeDelta += d;
  anchoredPosition += Vector2{d.x * pivot.x, d.y * pivot.y};
}

void RectTransform::SetAnchored(Vector2 anchor, Vector2 position, Vector2 size) {
  anchorMin = anchorMax = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::SetStretched(float left, float right, float bottom, float top, Vector2 aMin,
                                 Vector2 aMax) {
  anchorMin = aMin;
  anchorMax = aMax;
  // Each setter keeps the opposite corner, so these two calls do not disturb each other. Right and
  // top are negated because an inset points inward while offsetMax grows outward: insets of 10 on
  // both sides end as sizeDelta.x = -20.
  SetOffsetMin({left, bottom});
  SetOffsetMax({-right, -top});
}

// Pins both anchors of one axis to the chosen edge and leaves the other axis alone. For Right with
// inset 10, size 40 and pivot 0.5 the position is -10 - 20 = -30, which puts the right side at
// -10.
void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
  const int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
  const bool end = edge == RectEdge::Top || edge == RectEdge::Right;
  const float a = end ? 1.0f : 0.0f;
  float& aMin = axis ? anchorMin.y : anchorMin.x;
  float& aMax = axis ? anchorMax.y : anchorMax.x;
  aMin = aMax = a;
  (axis ? sizeDelta.y : sizeDelta.x) = size;
  const float p = axis ? pivot.y : pivot.x;
  (axis ? anchoredPosition.y : anchoredPosition.x) = end ? -inset - size * (1 - p) : inset + size * p;
}

// Solves Place for sizeDelta using the parent's size at this moment: in a parent 300 wide with
// anchors 0 and 1, size 200 stores -100. With anchors apart, a later resize of the parent changes
// the result again.
void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  UINode parent;
  if (Transform* p = transform().parent()) parent = Compute(*p);
  if (axis == RectAxis::Horizontal)
    sizeDelta.x = size - parent.local.width * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - parent.local.height * (anchorMax.y - anchorMin.y);
}

Rect RectTransform::Place(const Rect& parent, Vector2 aMin, Vector2 aMax, Vector2 pivot,
                          Vector2 pos, Vector2 sizeDelta) {
  const float x0 = parent.x + aMin.x * parent.width, x1 = parent.x + aMax.x * parent.width;
  const float y0 = parent.y + aMin.y * parent.height, y1 = parent.y + aMax.y * parent.height;
  const float w = x1 - x0 + sizeDelta.x, h = y1 - y0 + sizeDelta.y;
  // The pivot's rest point lies at the pivot's fraction of the anchor span. In a parent 200 wide
  // from x = 0, with anchors 0 and 1, sizeDelta -20, pivot 0.5 and position 0, w is 180, px is 100
  // and the left side is 10.
  const float px = x0 + (x1 - x0) * pivot.x + pos.x, py = y0 + (y1 - y0) * pivot.y + pos.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

namespace {
// A root canvas spans the safe area: what is anchored to an edge stays clear
// of a cut-out.
UINode CanvasRoot(Canvas* c) {
  const float s = c->ComputeScaleFactor();
  const Rect safe = Screen::safeArea();
  UINode n;
  n.canvas = c;
  n.local = {0, 0, safe.width / s, safe.height / s};
  n.toScreen = {s, s, safe.x, safe.y};
  return n;
}
}  // namespace

UINode RectTransform::ComputeChild(const UINode& parent, const Transform& child) {
  UINode n = parent;
  const RectTransform* rt = child.gameObject()->GetComponent<RectTransform>();
  // An object without a RectTransform passes the parent's node on unchanged, so its localScale has
  // no effect either.
  if (!rt) return n;
  n.local = Place(parent.local, rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition,
                  rt->sizeDelta);
  const Vector3 ls = child.localScale();
  if (ls.x != 1 || ls.y != 1) {
    // Scale about the pivot: p -> P + l (p - P), then the parent's map.
    const Vector2 P{n.local.x + n.local.width * rt->pivot.x,
                    n.local.y + n.local.height * rt->pivot.y};
    const UIAffine& a = parent.toScreen;
    // With P.x = 100, a scale of 2 and an identity parent map, tx is -100: 100 stays at 100 and
    // 110 goes to 120. The scale goes only into toScreen, so n.local stays unscaled and children
    // inherit the scale through the map.
    n.toScreen = {a.sx * ls.x, a.sy * ls.y, a.sx * (P.x - ls.x * P.x) + a.tx,
                  a.sy * (P.y - ls.y * P.y) + a.ty};
  }
  return n;
}

UINode RectTransform::Compute(const Transform& t) {
  Canvas* own = t.gameObject()->GetComponent<Canvas>();
  if (!t.parent()) {
    if (own) return CanvasRoot(own);
    return ComputeChild(UINode{}, t);
  }
  UINode parent = Compute(*t.parent());
  // Only the topmost canvas acts as a root and drops what its ancestors computed. A canvas below
  // another one is placed like an ordinary child.
  if (!parent.canvas && own) return CanvasRoot(own);
  return ComputeChild(parent, t);
}

Rect RectTransform::rect() const {
  Rect r = Compute(transform()).local;
  return {-pivot.x * r.width, -pivot.y * r.height, r.width, r.height};
}

Vector2 RectTransform::size() const {
  Rect r = Compute(transform()).local;
  return {r.width, r.height};
}

Rect RectTransform::canvasRect() const {
  UINode n = Compute(transform());
  Rect s = n.screen();
  if (!n.canvas) return s;
  const float k = n.canvas->ComputeScaleFactor();
  return {s.x / k, s.y / k, s.width / k, s.height / k};
}

Rect RectTransform::screenRect() const { return Compute(transform()).screen(); }

Vector2 RectTransform::ScreenToLocal(Vector2 screenPoint) const {
  UINode n = Compute(transform());
  // Undoes the screen map first, which gives a point in the parent's frame, and then measures it
  // from the pivot. On an axis scaled to 0 Inverse yields 0.
  Vector2 p = n.toScreen.Inverse(screenPoint);
  return {p.x - (n.local.x + n.local.width * pivot.x), p.y - (n.local.y + n.local.height * pivot.y)};
}

Canvas* RectTransform::rootCanvas() const { return Compute(transform()).canvas; }

RectTransform* RectTransform::Of(GameObject* go) {
  if (auto* rt = go->GetComponent<RectTransform>()) return rt;
  return go->AddComponent<RectTransform>();
}

}  // namespace vd
