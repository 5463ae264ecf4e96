// Toggle: an on/off switch. A click flips isOn; the checkmark graphic shows
// while on (faded in and out over 0.1 s of unscaled time). onValueChanged
// hears every change of isOn, not SetIsOnWithoutNotify.
#pragma once

#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace vd {

class Graphic;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Graphic* graphic = nullptr;  // the checkmark
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Start() override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  void ShowCheckmark(bool instant);
  bool isOn_ = true;
};

}  // namespace vd
