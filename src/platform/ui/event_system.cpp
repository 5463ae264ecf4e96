/*
 * Keeps the enabled event systems as a stack in the engine context and lets the topmost usable one
 * drive the UI. Its Update refreshes the canvases, runs the input module, then sends the selected
 * object its per-frame event, in that order. Pointer-over questions go through a small cache that
 * lasts one frame and is shared by the queries here and by RememberPointerOver.
 */
#include "platform/ui/event_system.h"

#include <vector>

#include "platform/engine_context_internal.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/standalone_input_module.h"

namespace vd {
namespace {
std::vector<Ref<EventSystem>>& Systems() { return engine_detail::Ctx().eventSystems; }
}  // namespace

EventSystem* EventSystem::current() {
  auto& s = Systems();
  while (!s.empty()) {
    // Destroyed or inactive systems on top are dropped as they are found; a dropped one gets back
    // in through OnEnable.
    if (EventSystem* es = s.back().Get(); es && es->isActiveAndEnabled()) return es;
    s.pop_back();
  }
  return nullptr;
}

void EventSystem::OnEnable() { Systems().push_back(this); }

void EventSystem::OnDisable() {
  std::erase_if(Systems(), [this](const Ref<EventSystem>& r) { return r == this || !r; });
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  GameObject* old = selected_.Get();
  if (old == go) return;
  // Stored before the events go out, so a handler that asks for the selection sees the new object,
  // and selecting that object again returns at once.
  selected_ = go;
  if (old) ExecuteEvents::Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  if (go) ExecuteEvents::Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

GameObject* EventSystem::RaycastTop(Vector2 p) {
  RaycastHit hit;
  return GraphicRaycaster::RaycastAll(p, hit) ? hit.gameObject : nullptr;
}

bool EventSystem::CachedOver(int pointerId, bool& over) const {
  if (overFrame_ != Time::frameCount()) return false;
  for (size_t i = 0; i < overCount_; ++i) {
    if (over_[i].pointerId == pointerId) {
      over = over_[i].over;
      return true;
    }
  }
  return false;
}

void EventSystem::RememberPointerOver(int pointerId, bool over) const {
  if (overFrame_ != Time::frameCount()) {
    overFrame_ = Time::frameCount();
    overCount_ = 0;
  }
  bool known;
  if (CachedOver(pointerId, known)) return;  // the first answer of the frame holds
  if (overCount_ < over_.size()) over_[overCount_++] = {pointerId, over};
}

bool EventSystem::IsPointerOverGameObject() const {
  bool over;
  // The primary pointer is cached under id -1; the overload below sends every negative id here.
  if (CachedOver(-1, over)) return over;
  over = RaycastTop(Input::mousePosition()) != nullptr;
  RememberPointerOver(-1, over);
  return over;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  if (pointerId < 0) return IsPointerOverGameObject();
  bool over;
  if (CachedOver(pointerId, over)) return over;
  for (const Touch& t : Input::touches()) {
    if (t.fingerId != pointerId) continue;
    over = RaycastTop(t.position) != nullptr;
    RememberPointerOver(pointerId, over);
    return over;
  }
  // A finger that is not among this frame's touches has no position to test, so it counts as not
  // over the UI, and that answer is not cached.
  return false;
}

void EventSystem::Update() {
  if (current() != this) return;
  Canvas::ForceUpdateCanvases();
  if (auto* module = GetComponent<StandaloneInputModule>(); module && module->enabled())
    module->Process(*this);
  // Read after the module has run, because processing a press can change the selection.
  if (GameObject* sel = selected_.Get())
    ExecuteEvents::Execute<IUpdateSelectedHandler>(
        sel, [](IUpdateSelectedHandler& h) { h.OnUpdateSelected(); });
}

}  // namespace vd
