// Pointer events of the UI: the data the event system hands to handlers and
// the handler interfaces components implement to receive them.
//
// An event goes to the components of one object: for presses, clicks, drags
// and scrolls, the nearest object, from the raycast hit upwards, that has a
// handler of that kind ("bubbling"); enter and exit go to every object from
// the hit up to the first one shared with the previous hit.
#pragma once

#include <vector>

#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/object.h"

namespace vd {

struct PointerEventData {
  int pointerId = -1;  // -1: the mouse; otherwise the finger id
  Vector2 position;    // screen pixels, origin bottom-left
  Vector2 delta;       // since the last frame
  Vector2 pressPosition;
  Vector2 scrollDelta;  // wheel steps, +y away from the user
  Ref<GameObject> pointerEnter;     // the object under the pointer
  Ref<GameObject> pointerPress;     // receives up and click
  Ref<GameObject> rawPointerPress;  // what was hit on the press
  Ref<GameObject> pointerDrag;      // receives the drag events
  bool pressed = false;             // button or finger held
  bool eligibleForClick = false;
  bool dragging = false;
  bool movedPastThreshold = false;
  // A drag handler may clear it (on initialize-potential-drag) to start
  // dragging on the first move; the press then no longer clicks once moved.
  bool useDragThreshold = true;
  std::vector<Ref<GameObject>> hovered;  // objects that got an enter
};

struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IScrollHandler {
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
struct ISelectHandler {
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
struct IDeselectHandler {
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};
// Called every frame on the selected object (keyboard and text input).
struct IUpdateSelectedHandler {
  virtual ~IUpdateSelectedHandler() = default;
  virtual void OnUpdateSelected() = 0;
};

namespace ExecuteEvents {

// Calls f on every enabled handler of type H on `go`; true if there was one.
template <typename H, typename F>
bool Execute(GameObject* go, F&& f) {
  if (!go || !go->activeInHierarchy() || go->destroyPending()) return false;
  bool any = false;
  // Index loop: a handler may add components to its object.
  for (size_t i = 0; i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (c->destroyPending() || !c->enabled()) continue;
    if (auto* h = dynamic_cast<H*>(c)) {
      f(*h);
      any = true;
    }
  }
  return any;
}

template <typename H>
bool HasHandler(const GameObject* go) {
  for (auto& c : go->components())
    if (!c->destroyPending() && c->enabled() && dynamic_cast<H*>(c.get())) return true;
  return false;
}

// The first object from `go` upwards with a handler of type H, or null.
template <typename H>
GameObject* GetEventHandler(GameObject* go) {
  for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
    GameObject* o = t->gameObject();
    if (o->activeInHierarchy() && !o->destroyPending() && HasHandler<H>(o)) return o;
  }
  return nullptr;
}

// Bubbles from `go` up to the first handler and runs it there; returns that object.
template <typename H, typename F>
GameObject* ExecuteHierarchy(GameObject* go, F&& f) {
  GameObject* target = GetEventHandler<H>(go);
  if (target) Execute<H>(target, f);
  return target;
}

}  // namespace ExecuteEvents
}  // namespace vd
