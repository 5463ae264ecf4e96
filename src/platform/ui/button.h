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
};

}  // namespace vd
