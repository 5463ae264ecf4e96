/*
 * Turns a click or a direct Press into feedback first, then the onClick listeners.
 */
#include "platform/ui/button.h"

#include "platform/ui/control_feedback.h"

namespace vd {

void Button::OnPointerClick(PointerEventData&) {
  Press();
}

void Button::Press() {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  ControlFeedback::Clicked(*this);
  onClick.Invoke();
}

}  // namespace vd
