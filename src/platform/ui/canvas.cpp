/*
 * Keeps the enabled canvases of the current engine context and draws the root ones as one overlay.
 * The first canvas to be enabled registers DrawAll with Graphics, and disabling the last one
 * removes it. Each draw first rebuilds the layouts, then walks the root canvases bottom first: a
 * graphic fills a shared quad buffer, its shadow effects work on it, and the quads go out with
 * group and fade opacity applied. PrepareAll populates the graphics the same way without drawing.
 */
#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/engine_context_internal.h"
#include "platform/game_object.h"
#include "platform/graphics.h"
#include "platform/screen.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_utility.h"
#include "platform/ui/shadow.h"
#include "platform/ui/ui_walk.h"

namespace vd {
namespace {
// Enabled canvases and their drawing buffers.
struct Registry : engine_detail::SourcePart {
  std::vector<Canvas*> enabled;
  std::vector<Canvas*> sorted;
  int drawer = -1;
  uint64_t nextSerial = 0;
  // Refilled for one graphic at a time, so quads must be drawn before the next Populate.
  std::vector<UIQuad> quads, scratch;
};
Registry& R() { return engine_detail::PartOf<Registry>(engine_detail::Ctx().canvases); }

void DrawCanvas(Canvas* canvas) {
  Registry& r = R();
  const float scale = canvas->ComputeScaleFactor();
  WalkCanvas(
      canvas,
      [&](const UIVisit& v) {
        Graphic* g = v.go->GetComponent<Graphic>();
        Mask* mask = v.go->GetComponent<Mask>();
        const bool hideOwn = mask && mask->enabled() && !mask->showMaskGraphic;
        if (g && g->enabled() && !hideOwn && v.alpha > 0) {
          r.quads.clear();
          g->Populate(v.node, r.quads);
          for (auto& c : v.go->components()) {
            auto* fx = dynamic_cast<Shadow*>(c.get());
            if (fx && fx->enabled() && !c->destroyPending())
              fx->Apply(r.quads, 0, scale, r.scratch);
          }
          const float a = v.alpha * g->currentFadeAlpha();
          if (v.clipped) Graphics::PushClip(v.clip);
          for (const UIQuad& q : r.quads) {
            // Opacities multiply: a quad of 0.5 in a group at 0.5 with its fade at 0.4 draws at
            // 0.1.
            Color c = q.color;
            c.a *= a;
            if (c.a <= 0.001f) continue;
            Graphics::DrawQuad(q.rect, q.texture, q.uv, c);
          }
          if (v.clipped) Graphics::PopClip();
        }
        if (v.masksChildren) Graphics::PushClip(v.node.screen());
        return true;
      },
      [&](const UIVisit& v) {
        // Closes the clip pushed before the children, so an overlay is not cut by its own
        // element's mask.
        if (v.masksChildren) Graphics::PopClip();
        for (auto& c : v.go->components()) {
          auto* o = dynamic_cast<IUIOverlay*>(c.get());
          if (!o || !c->enabled() || c->destroyPending() || v.alpha <= 0) continue;
          r.quads.clear();
          o->PopulateOverlay(v.node, r.quads);
          if (v.clipped) Graphics::PushClip(v.clip);
          for (const UIQuad& q : r.quads) {
            Color col = q.color;
            col.a *= v.alpha;
            Graphics::DrawQuad(q.rect, q.texture, q.uv, col);
          }
          if (v.clipped) Graphics::PopClip();
        }
      });
}
}  // namespace

float Canvas::ComputeScaleFactor() const {
  if (auto* s = GetComponent<CanvasScaler>(); s && s->enabled())
    return s->ComputeScaleFactor(static_cast<int>(Screen::safeArea().width),
                                 static_cast<int>(Screen::safeArea().height));
  return scaleFactor > 0 ? scaleFactor : 1.0f;
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

// Taken here, not in OnEnable, so a canvas switched off and on keeps its place among equals.
void Canvas::Awake() { serial_ = ++R().nextSerial; }

void Canvas::OnEnable() {
  Registry& r = R();
  r.enabled.push_back(this);
  if (r.drawer < 0) r.drawer = Graphics::AddOverlayDrawer(&Canvas::DrawAll);
}

void Canvas::OnDisable() {
  Registry& r = R();
  std::erase(r.enabled, this);
  // Callers hold a reference to this list, so the canvas leaves it at once instead of at the next
  // refill.
  std::erase(r.sorted, this);
  if (r.enabled.empty() && r.drawer >= 0) {
    Graphics::RemoveOverlayDrawer(r.drawer);
    r.drawer = -1;
  }
}

void Canvas::LateUpdate() {
  if (isRootCanvas()) LayoutUtility::Rebuild(transform());
}

const std::vector<Canvas*>& Canvas::RootCanvasesInDrawOrder() {
  Registry& r = R();
  // One list is refilled on each call, so a reference from an earlier call changes with it.
  r.sorted.clear();
  for (Canvas* c : r.enabled)
    if (c->gameObject()->activeInHierarchy() && c->isRootCanvas()) r.sorted.push_back(c);
  // std::sort may swap equals, hence the serial: (order 0, serial 3), (5, 1), (0, 2) come out as
  // serials 2, 3, 1.
  std::sort(r.sorted.begin(), r.sorted.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->serial_ < b->serial_;
  });
  return r.sorted;
}

void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : RootCanvasesInDrawOrder()) LayoutUtility::Rebuild(c->transform());
}

void Canvas::DrawAll() {
  ForceUpdateCanvases();
  for (Canvas* c : RootCanvasesInDrawOrder()) DrawCanvas(c);
}

void Canvas::PrepareAll() {
  ForceUpdateCanvases();
  Registry& r = R();
  for (Canvas* c : RootCanvasesInDrawOrder()) {
    WalkCanvas(
        c,
        [&](const UIVisit& v) {
          Graphic* g = v.go->GetComponent<Graphic>();
          // Visibility is tested as in DrawCanvas, except that a graphic its mask hides is
          // populated too.
          if (g && g->enabled() && v.alpha > 0) {
            r.quads.clear();
            g->Populate(v.node, r.quads);
          }
          return true;
        },
        [](const UIVisit&) {});
  }
  r.quads.clear();
}

}  // namespace vd
