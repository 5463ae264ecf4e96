// RectTransform: the rectangle of a UI element inside its parent's.
//
// The element's anchors are two points of the parent's rectangle in
// fractions ((0, 0) bottom-left, (1, 1) top-right). With both anchors on one
// point the element has its own size (sizeDelta) and its pivot sits
// anchoredPosition away from that point; with anchors apart it stretches and
// sizeDelta is how much larger than the anchor span it is (negative insets
// make it smaller). Units are canvas units: reference pixels on a canvas
// that scales from a reference resolution.
//
// Rectangles are never stored: each query derives them from the current
// values of the element and its ancestors and the current screen size, so
// they follow parent changes and screen resizes at once. An object without a
// RectTransform inside a canvas spans its parent's rectangle. The object's
// Transform supplies the hierarchy and a scale about the pivot; its position
// and rotation are not used by the UI.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/texture.h"

namespace vd {

class Canvas;
class GameObject;

// Canvas-local units -> screen pixels: p' = p * scale + offset, per axis.
struct UIAffine {
  float sx = 1, sy = 1, tx = 0, ty = 0;
  Vector2 Apply(Vector2 p) const { return {p.x * sx + tx, p.y * sy + ty}; }
  Vector2 Inverse(Vector2 p) const {
    return {sx != 0 ? (p.x - tx) / sx : 0, sy != 0 ? (p.y - ty) / sy : 0};
  }
  Rect Apply(const Rect& r) const {
    Vector2 a = Apply(Vector2{r.x, r.y});
    return {a.x, a.y, r.width * sx, r.height * sy};
  }
};

// Where an element lies: its rectangle in its parent's frame, and the map
// from that frame to screen pixels. Children are placed inside `local`.
struct UINode {
  Rect local;
  UIAffine toScreen;
  Canvas* canvas = nullptr;  // the root canvas above, null outside canvases
  Rect screen() const { return toScreen.Apply(local); }
};

enum class RectAxis { Horizontal = 0, Vertical = 1 };
enum class RectEdge { Left, Right, Bottom, Top };

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};

  // Lower-left and upper-right corners relative to the anchors.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Both anchors on one point.
  void SetAnchor(Vector2 anchor) { anchorMin = anchorMax = anchor; }
  // Anchored at a point, size w x h, centre `position` away from the point.
  void SetAnchored(Vector2 anchor, Vector2 position, Vector2 size);
  // Spans anchorMin..anchorMax of the parent less the insets.
  void SetStretched(float left, float right, float bottom, float top,
                    Vector2 aMin = {0, 0}, Vector2 aMax = {1, 1});
  void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);

  // The rectangle in its own frame, relative to the pivot (x = -pivot.x * w).
  Rect rect() const;
  Vector2 size() const;
  // In the root canvas's units, origin at the canvas's bottom-left.
  Rect canvasRect() const;
  // In screen pixels, origin bottom-left.
  Rect screenRect() const;
  // A screen point in the frame of rect() (relative to the pivot).
  Vector2 ScreenToLocal(Vector2 screenPoint) const;
  Canvas* rootCanvas() const;

  // The element's RectTransform, added when it has none.
  static RectTransform* Of(GameObject* go);
  // The rectangle of an element with these values inside `parent`.
  static Rect Place(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                    Vector2 anchoredPosition, Vector2 sizeDelta);
  // Geometry of any object in a UI tree (see UINode).
  static UINode Compute(const Transform& t);
  static UINode ComputeChild(const UINode& parent, const Transform& child);
};

}  // namespace vd
