// Walks a canvas's tree in draw order with each element's geometry, the
// opacity and interactivity of the groups above it and the clip rectangle
// of the masks above it. Shared by drawing, raycasting and the UI dump.
//
// enter(const UIVisit&) returns whether to visit the children; leave(...) is
// called after the children. Inactive objects are skipped with their
// subtrees.
#pragma once

#include <algorithm>

#include "platform/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"

namespace vd {

struct UIVisit {
  GameObject* go = nullptr;
  UINode node;
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool clipped = false;  // `clip` applies to this element
  Rect clip;
  bool masksChildren = false;
  int depth = 0;  // nesting depth below the canvas
};

inline Rect IntersectRects(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), x1 = std::min(a.xMax(), b.xMax());
  float y0 = std::max(a.yMin(), b.yMin()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace detail {
template <typename Enter, typename Leave>
void WalkUINode(UIVisit& v, Enter& enter, Leave& leave) {
  for (auto& c : v.go->components()) {
    if (c->destroyPending() || !c->enabled()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) {
      if (g->ignoreParentGroups) {
        v.alpha = g->alpha;
        v.interactable = g->interactable;
        v.blocksRaycasts = g->blocksRaycasts;
      } else {
        v.alpha *= g->alpha;
        v.interactable = v.interactable && g->interactable;
        v.blocksRaycasts = v.blocksRaycasts && g->blocksRaycasts;
      }
    } else if (dynamic_cast<Mask*>(c.get())) {
      v.masksChildren = true;
    }
  }
  if (!enter(static_cast<const UIVisit&>(v))) {
    leave(static_cast<const UIVisit&>(v));
    return;
  }
  Rect childClip = v.clip;
  bool childClipped = v.clipped;
  if (v.masksChildren) {
    Rect own = v.node.screen();
    childClip = v.clipped ? IntersectRects(v.clip, own) : own;
    childClipped = true;
  }
  for (Transform* ct : v.go->transform().children()) {
    GameObject* cg = ct->gameObject();
    if (!cg->activeInHierarchy() || cg->destroyPending()) continue;
    UIVisit cv;
    cv.go = cg;
    cv.node = RectTransform::ComputeChild(v.node, *ct);
    cv.alpha = v.alpha;
    cv.interactable = v.interactable;
    cv.blocksRaycasts = v.blocksRaycasts;
    cv.clipped = childClipped;
    cv.clip = childClip;
    cv.depth = v.depth + 1;
    WalkUINode(cv, enter, leave);
  }
  leave(static_cast<const UIVisit&>(v));
}
}  // namespace detail

template <typename Enter, typename Leave>
void WalkCanvas(Canvas* canvas, Enter&& enter, Leave&& leave) {
  GameObject* go = canvas->gameObject();
  if (!go->activeInHierarchy()) return;
  UIVisit v;
  v.go = go;
  v.node = RectTransform::Compute(go->transform());
  detail::WalkUINode(v, enter, leave);
}

}  // namespace vd
