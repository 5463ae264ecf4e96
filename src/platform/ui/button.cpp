/*
 * Gives click feedback before running the listeners, and neither while disabled or not
 * interactable.
 */
#include "platform/ui/button.h"

#include "platform/ui/control_feedback.h"

namespace vd {

void Button::OnPointerClick(PointerEventData&) {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  ControlFeedback::Clicked(*this);
  onClick.Invoke();
}

}  // namespace vd
