/*
 * Translates touches, or the mouse when there are none, into pointer events on UI objects. Process
 * keeps one record per finger, plus id -1 for the mouse, and passes each through ProcessPointer,
 * which handles press, then drag, then release. The record carries the press target, drag target
 * and hovered objects from frame to frame. HandleEnterExit keeps the hover list in step with what
 * lies under the pointer.
 */
#include "platform/ui/standalone_input_module.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/ui/event_system.h"

namespace vd {

// Creates the record on first use; the const lookup below returns null instead.
PointerEventData& StandaloneInputModule::Pointer(int id) {
  for (auto& p : pointers_)
    if (p.pointerId == id) return p;
  pointers_.emplace_back();
  pointers_.back().pointerId = id;
  return pointers_.back();
}

const PointerEventData* StandaloneInputModule::pointer(int id) const {
  for (auto& p : pointers_)
    if (p.pointerId == id) return &p;
  return nullptr;
}

void StandaloneInputModule::ReleasePointer(int id) {
  std::erase_if(pointers_, [id](const PointerEventData& p) { return p.pointerId == id; });
}

void StandaloneInputModule::Process(EventSystem& es) {
  const auto& touches = Input::touches();
  if (!touches.empty()) {
    touchSeen_ = true;
    touchRestPosition_ = Input::mousePosition();
    // The mouse pointer stops hovering while fingers are in charge.
    if (PointerEventData* m = const_cast<PointerEventData*>(pointer(-1))) {
      // Sends the exits while the record still exists; dropping it first would leave controls
      // highlighted.
      HandleEnterExit(*m, nullptr);
      ReleasePointer(-1);
    }
    for (const Touch& t : touches) {
      const bool pressed = t.phase == TouchPhase::Began;
      const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      PointerEventData& p = Pointer(t.fingerId);
      if (pressed) p.position = t.position;
      ProcessPointer(es, p, t.position, pressed, released, true);
      // Released only after the up, click and end-drag events have used the record.
      if (released) ReleasePointer(t.fingerId);
    }
    return;
  }
  const Vector2 pos = Input::mousePosition();
  const bool pressed = Input::GetMouseButtonDown(0);
  const bool released = Input::GetMouseButtonUp(0);
  if (touchSeen_) {
    // After touches, the mouse is ignored until it moves from its remembered position or its
    // button changes, so a resting cursor does not start hovering.
    if (!pressed && !released && pos == touchRestPosition_) return;
    touchSeen_ = false;
  }
  PointerEventData& p = Pointer(-1);
  ProcessPointer(es, p, pos, pressed, released, false);
  const float wheel = Input::mouseScrollDelta();
  if (wheel != 0) {
    p.scrollDelta = {0, wheel};
    // Comes after ProcessPointer so that pointerEnter is this frame's hovered object.
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(
        p.pointerEnter.Get(), [&p](IScrollHandler& h) { h.OnScroll(p); });
    p.scrollDelta = {};
  }
}

void StandaloneInputModule::ProcessPointer(EventSystem& es, PointerEventData& p, Vector2 pos,
                                           bool pressed, bool released, bool isTouch) {
  GameObject* target = EventSystem::RaycastTop(pos);
  es.RememberPointerOver(p.pointerId, target != nullptr);
  // Must be taken before position is overwritten.
  p.delta = pos - p.position;
  p.position = pos;

  if (pressed) {
    p.pressed = true;
    p.eligibleForClick = true;
    p.dragging = false;
    p.movedPastThreshold = false;
    // Restored before OnInitializePotentialDrag below, where a handler such as Slider may turn it
    // off for this press.
    p.useDragThreshold = true;
    p.delta = {};
    p.pressPosition = pos;
    HandleEnterExit(p, target);
    // A press elsewhere takes the selection away.
    if (ExecuteEvents::GetEventHandler<ISelectHandler>(target) != es.currentSelectedGameObject())
      es.SetSelectedGameObject(nullptr);
    GameObject* press = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        target, [&p](IPointerDownHandler& h) { h.OnPointerDown(p); });
    // An object that handles clicks but not presses still has to be remembered, or the release
    // could not match it.
    if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(target);
    p.pointerPress = press;
    p.rawPointerPress = target;
    // Looked up separately from the press target, so a button inside a scroll area can own the
    // press while the area owns the drag.
    p.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(target);
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(
        p.pointerDrag.Get(),
        [&p](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
  }

  if (!released) {
    // A press has already updated the hover above.
    if (!pressed) HandleEnterExit(p, target);
    ProcessDrag(es, p);
    return;
  }

  // Released: the moves up to the release count towards the drag first.
  ProcessDrag(es, p);
  GameObject* press = p.pointerPress.Get();
  // Goes to the object that took the press, wherever the pointer is now, so its pressed state
  // ends.
  ExecuteEvents::Execute<IPointerUpHandler>(press, [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
  GameObject* click = ExecuteEvents::GetEventHandler<IPointerClickHandler>(target);
  // A click needs the release over the same handler as the press, and no move past the threshold
  // in between.
  if (press && press == click && p.eligibleForClick)
    ExecuteEvents::Execute<IPointerClickHandler>(
        press, [&p](IPointerClickHandler& h) { h.OnPointerClick(p); });
  if (p.dragging)
    ExecuteEvents::Execute<IEndDragHandler>(p.pointerDrag.Get(),
                                            [&p](IEndDragHandler& h) { h.OnEndDrag(p); });
  p.pressed = false;
  p.eligibleForClick = false;
  p.dragging = false;
  p.pointerPress = nullptr;
  p.rawPointerPress = nullptr;
  p.pointerDrag = nullptr;
  // A lifted finger hovers over nothing, while the mouse stays where it is.
  HandleEnterExit(p, isTouch ? nullptr : target);
}

void StandaloneInputModule::ProcessDrag(EventSystem& es, PointerEventData& p) {
  if (!p.pressed) return;
  if (!p.movedPastThreshold) {
    const float t = p.useDragThreshold ? static_cast<float>(es.pixelDragThreshold) : 0.0f;
    const float moved = (p.position - p.pressPosition).sqrMagnitude();
    // Squared lengths avoid a root: with a threshold of 10, a move of (6, 8) gives 100 and starts
    // the drag. The test for 0 keeps a still pointer from starting one when the threshold is off.
    if (moved == 0 || moved < t * t) return;
    p.movedPastThreshold = true;
    // Moving this far cancels the click even if nothing handles the drag.
    p.eligibleForClick = false;
    if (GameObject* drag = p.pointerDrag.Get()) {
      ExecuteEvents::Execute<IBeginDragHandler>(drag,
                                                [&p](IBeginDragHandler& h) { h.OnBeginDrag(p); });
      p.dragging = true;
      // The drag takes over: a pressed button under it lets go.
      if (GameObject* press = p.pointerPress.Get(); press && press != drag) {
        ExecuteEvents::Execute<IPointerUpHandler>(press,
                                                  [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
        // Cleared so the release sends neither a second up nor a click. An object that is both
        // press and drag target, like a slider, keeps its press.
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
      }
    }
  }
  if (p.dragging && p.delta.sqrMagnitude() > 0)
    ExecuteEvents::Execute<IDragHandler>(p.pointerDrag.Get(),
                                         [&p](IDragHandler& h) { h.OnDrag(p); });
}

void StandaloneInputModule::HandleEnterExit(PointerEventData& p, GameObject* target) {
  // Builds the path from the target up to its root. Moving between two children of one panel
  // therefore exits the first and enters the second, while the panel hears nothing.
  chain_.clear();
  for (Transform* t = target ? &target->transform() : nullptr; t; t = t->parent())
    chain_.push_back(t->gameObject());
  // Exit the objects no longer under the pointer, deepest first.
  for (size_t i = p.hovered.size(); i-- > 0;) {
    GameObject* go = p.hovered[i].Get();
    if (go && std::find(chain_.begin(), chain_.end(), go) != chain_.end()) continue;
    // hovered is filled outermost first, so walking backwards visits the deepest first and erasing
    // does not shift entries still to be visited.
    p.hovered.erase(p.hovered.begin() + static_cast<std::ptrdiff_t>(i));
    ExecuteEvents::Execute<IPointerExitHandler>(go,
                                                [&p](IPointerExitHandler& h) { h.OnPointerExit(p); });
  }
  // Enter the new ones, outermost first.
  for (size_t i = chain_.size(); i-- > 0;) {
    GameObject* go = chain_[i];
    bool known = false;
    for (auto& h : p.hovered) known = known || h.Get() == go;
    if (known) continue;
    // Added in the same outermost-first order that the exit loop relies on.
    p.hovered.push_back(go);
    ExecuteEvents::Execute<IPointerEnterHandler>(
        go, [&p](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
  }
  // Set last, so enter and exit handlers still see the previous target here.
  p.pointerEnter = target;
}

}  // namespace vd
