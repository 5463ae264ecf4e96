/*
 * Keeps an on/off state and fades the checkmark to match; clicks go through SetIsOn, which
 * notifies listeners only on a change.
 */
#include "platform/ui/toggle.h"

#include "platform/ui/control_feedback.h"
#include "platform/ui/graphic.h"

namespace vd {

void Toggle::ShowCheckmark(bool instant) {
  if (graphic) graphic->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowCheckmark(true);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) {
    ShowCheckmark(true);
    return;
  }
  // Stored before Invoke, so a listener reading isOn sees the new value.
  isOn_ = on;
  ShowCheckmark(false);
  onValueChanged.Invoke(on);
}

void Toggle::Start() { ShowCheckmark(true); }

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  ControlFeedback::Clicked(*this);
  SetIsOn(!isOn_);
}

}  // namespace vd
