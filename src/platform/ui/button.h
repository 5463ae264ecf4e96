// Button: runs onClick when clicked (press and release on it) while
// interactable. Listeners may be added, replaced (SetListener) or cleared.
#pragma once

#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace vd {

class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  // Clicks it as a finger would (feedback, then the listeners), when it is
  // active and interactable; the back key presses a panel's close this way.
  void Press();
};

}  // namespace vd
