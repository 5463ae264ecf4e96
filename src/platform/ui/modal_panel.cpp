/*
 * Keeps a list of the enabled modal panels and sorts a root canvas's children so that the panels'
 * branches lie over plain ones. Enabling a panel gives it a new serial and a place in the list;
 * disabling or destroying it takes it out. LateUpdate then sorts by keys made from those serials,
 * and Topmost searches the same list.
 */
#include "platform/ui/modal_panel.h"

#include <algorithm>
#include <vector>

#include "platform/engine_context_internal.h"
#include "platform/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"

namespace vd {
namespace {

// The open modal panels in the order they opened, and the opening count.
struct ModalRegistry : engine_detail::SourcePart {
  std::vector<ModalPanel*> open;
  uint64_t nextSerial = 0;
};
ModalRegistry& R() {
  return engine_detail::PartOf<ModalRegistry>(engine_detail::Ctx().modalPanels);
}

std::vector<ModalPanel*>& Open() { return R().open; }

void Forget(ModalPanel* p) {
  std::erase(Open(), p);
}

// The canvas object above `t` and the child of it whose branch holds `t`.
bool BranchOf(Transform* t, Transform** canvas, Transform** branch) {
  Transform* child = nullptr;
  // `child` trails `cur` by one step, so at the root canvas it is the canvas child on the path.
  // Nested canvases are passed through; `t` being the root canvas itself gives false.
  for (Transform* cur = t; cur; child = cur, cur = cur->parent()) {
    auto* c = cur->gameObject()->GetComponent<Canvas>();
    if (c && c->isRootCanvas()) {
      *canvas = cur;
      *branch = child;
      return child != nullptr;
    }
  }
  return false;
}

// The place a canvas child should have: 0 for plain branches, then open
// modal panels by their latest opening, then what stays on top.
uint64_t StackKey(Transform* canvas, Transform* child) {
  // The largest key there is, so no serial can sort above it.
  if (child->gameObject()->GetComponent<StaysOnTop>()) return ~uint64_t{0};
  uint64_t key = 0;
  for (ModalPanel* p : Open()) {
    Transform *cv = nullptr, *branch = nullptr;
    // A branch holding several open panels takes the latest: serials 2 and 5 give key 5.
    if (BranchOf(&p->transform(), &cv, &branch) && cv == canvas && branch == child)
      key = std::max(key, p->openedSerial());
  }
  return key;
}

void Restack(Transform* canvas) {
  const std::vector<Transform*>& children = canvas->children();
  bool sorted = true;
  uint64_t last = 0;
  for (Transform* c : children) {
    const uint64_t k = StackKey(canvas, c);
    // Keys 0, 3, 0 stop here at the third child; sorting then gives 0, 0, 3.
    if (k < last) {
      sorted = false;
      break;
    }
    last = k;
  }
  if (sorted) return;
  std::vector<std::pair<uint64_t, Transform*>> wanted;
  wanted.reserve(children.size());
  for (Transform* c : children) wanted.push_back({StackKey(canvas, c), c});
  // Stable, so branches with equal keys, such as all the plain ones, keep their order among
  // themselves.
  std::stable_sort(wanted.begin(), wanted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < wanted.size(); ++i) wanted[i].second->SetSiblingIndex(static_cast<int>(i));
}

}  // namespace

void ModalPanel::OnEnable() {
  // Counts from 1, leaving 0 to plain branches. Enabling a panel again gives it a new serial, so
  // it moves above those already open.
  openedSerial_ = ++R().nextSerial;
  Forget(this);
  Open().push_back(this);
}

void ModalPanel::OnDisable() {
  Forget(this);
}
void ModalPanel::OnDestroy() {
  Forget(this);
}

void ModalPanel::LateUpdate() {
  // One restack a canvas a frame: by the latest opened panel on it.
  Transform *canvas = nullptr, *branch = nullptr;
  if (!BranchOf(&transform(), &canvas, &branch)) return;
  for (ModalPanel* p : Open()) {
    if (p == this || p->openedSerial_ < openedSerial_) continue;
    Transform *cv = nullptr, *b = nullptr;
    if (BranchOf(&p->transform(), &cv, &b) && cv == canvas) return;
  }
  Restack(canvas);
}

bool ModalPanel::PressClose() {
  Button* b = closeControl.Get();
  if (!b || !b->isActiveAndEnabled() || !b->IsInteractable()) return false;
  b->Press();
  return true;
}

ModalPanel* ModalPanel::Mark(GameObject* root, Button* closeControl) {
  ModalPanel* m = root->GetComponent<ModalPanel>();
  if (!m) m = root->AddComponent<ModalPanel>();
  m->closeControl = closeControl;
  return m;
}

ModalPanel* ModalPanel::Topmost() {
  ModalPanel* best = nullptr;
  int bestCanvas = -1;
  const std::vector<Canvas*>& order = Canvas::RootCanvasesInDrawOrder();
  for (ModalPanel* p : Open()) {
    if (p->destroyPending() || !p->gameObject()->activeInHierarchy()) continue;
    Transform *cv = nullptr, *branch = nullptr;
    if (!BranchOf(&p->transform(), &cv, &branch)) continue;
    auto it = std::find(order.begin(), order.end(), cv->gameObject()->GetComponent<Canvas>());
    if (it == order.end()) continue;  // a hidden canvas shows nothing to close
    const int index = static_cast<int>(it - order.begin());
    // The canvas decides first and the serial only breaks ties. `best` is set by the time a tie
    // can occur, since bestCanvas starts at -1 and no index is negative.
    if (index > bestCanvas || (index == bestCanvas && p->openedSerial_ > best->openedSerial_)) {
      best = p;
      bestCanvas = index;
    }
  }
  return best;
}

}  // namespace vd
