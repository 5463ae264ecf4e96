// EventSystem: routes pointer, touch, wheel and keyboard input to the UI.
//
// Every frame (its Update) the current event system lets its input module
// turn this frame's Input state into events: a press goes to the topmost
// raycast target under the pointer (highest canvas sort order, then the
// later-drawn element), bubbling up to the nearest handler. A click is a
// press and a release on the same element; once a pointer has moved
// pixelDragThreshold pixels from its press it no longer clicks, and the
// nearest drag handler gets begin/drag/end events. The selected object gets
// the keyboard (IUpdateSelectedHandler) until a press lands elsewhere.
//
// The world's own input handlers ask IsPointerOverGameObject() (the primary
// pointer) or IsPointerOverGameObject(fingerId) to ignore presses on the UI.
// Within one frame the answer for a pointer stays the same, whether asked
// before or after the UI handled the frame's events.
#pragma once

#include <array>
#include <cstdint>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/object.h"

namespace vd {

class EventSystem : public Component {
 public:
  int pixelDragThreshold = 10;

  // The most recently enabled event system, or null.
  static EventSystem* current();

  GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  void SetSelectedGameObject(GameObject* go);

  bool IsPointerOverGameObject() const;
  bool IsPointerOverGameObject(int pointerId) const;
  // The topmost raycast target under a screen point, or null.
  static GameObject* RaycastTop(Vector2 screenPoint);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Input-module side: records the raycast answer for a pointer this frame.
  void RememberPointerOver(int pointerId, bool over) const;

 private:
  bool CachedOver(int pointerId, bool& over) const;

  Ref<GameObject> selected_;
  struct OverEntry {
    int pointerId;
    bool over;
  };
  mutable std::array<OverEntry, 12> over_{};
  mutable size_t overCount_ = 0;
  mutable int64_t overFrame_ = -1;
};

}  // namespace vd
