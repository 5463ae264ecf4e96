/*
 * Finds the topmost graphic under a point. Within a canvas the walk goes on after a hit and each
 * later hit overwrites the earlier one, so the last drawn wins; across canvases the search runs
 * backwards through the draw order and stops at the first canvas with a hit.
 */
#include "platform/ui/graphic_raycaster.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_walk.h"

namespace vd {

bool GraphicRaycaster::Raycast(Vector2 p, RaycastHit& hit) const {
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas || !canvas->enabled()) return false;
  int depth = 0;
  bool found = false;
  WalkCanvas(
      canvas,
      [&](const UIVisit& v) {
        const int d = depth++;
        if (v.clipped && !v.clip.Contains(p)) return false;  // children are clipped too
        Graphic* g = v.go->GetComponent<Graphic>();
        if (g && g->enabled() && g->raycastTarget && v.blocksRaycasts && g->HitTest(v.node, p)) {
          hit.graphic = g;
          hit.gameObject = v.go;
          hit.depth = d;
          found = true;
        }
        // Outside a mask's rectangle its children cannot be hit, so they are skipped.
        return !(v.masksChildren && !v.node.screen().Contains(p));
      },
      [](const UIVisit&) {});
  return found;
}

bool GraphicRaycaster::RaycastAll(Vector2 p, RaycastHit& hit) {
  const auto& canvases = Canvas::RootCanvasesInDrawOrder();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    auto* rc = (*it)->GetComponent<GraphicRaycaster>();
    if (rc && rc->enabled() && rc->Raycast(p, hit)) return true;
  }
  return false;
}

}  // namespace vd
