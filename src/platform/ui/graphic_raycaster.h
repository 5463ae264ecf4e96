// GraphicRaycaster: lets the event system hit the graphics of its canvas.
//
// A canvas without one is drawn but never receives pointer events and never
// counts as "the pointer is over UI". Raycast finds the topmost graphic under
// a screen point: enabled, raycastTarget, on an active object, inside every
// clipping mask above it and not below a CanvasGroup that stops raycasts.
#pragma once

#include "platform/component.h"
#include "platform/math.h"

namespace vd {

class GameObject;
class Graphic;

struct RaycastHit {
  Graphic* graphic = nullptr;
  GameObject* gameObject = nullptr;
  int depth = -1;  // draw index inside the canvas
};

class GraphicRaycaster : public Component {
 public:
  // True when a graphic of this canvas lies under the point.
  bool Raycast(Vector2 screenPoint, RaycastHit& hit) const;
  // The topmost hit over every raycaster's canvas, highest canvas first.
  static bool RaycastAll(Vector2 screenPoint, RaycastHit& hit);
};

}  // namespace vd
