// StandaloneInputModule: the event system's reading of mouse and touch.
//
// While any finger is down (or lifted this frame) every touch is its own
// pointer, keyed by finger id; otherwise the mouse is pointer -1 with its
// left button and wheel. The mouse hovers (highlighting controls) only once
// it has moved since the last touch, because phones report the lifted
// finger as the pointer's resting place.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/ui/pointer_events.h"

namespace vd {

class EventSystem;

class StandaloneInputModule : public Component {
 public:
  void Process(EventSystem& es);
  // Pointer data of a pointer now held or hovering (tests and tools).
  const PointerEventData* pointer(int pointerId) const;

 private:
  PointerEventData& Pointer(int id);
  void ReleasePointer(int id);
  void ProcessPointer(EventSystem& es, PointerEventData& p, Vector2 pos, bool pressed,
                      bool released, bool isTouch);
  void HandleEnterExit(PointerEventData& p, GameObject* target);
  void ProcessDrag(EventSystem& es, PointerEventData& p);

  std::vector<PointerEventData> pointers_;
  std::vector<GameObject*> chain_;  // scratch for enter/exit
  bool touchSeen_ = false;
  Vector2 touchRestPosition_;
};

}  // namespace vd
