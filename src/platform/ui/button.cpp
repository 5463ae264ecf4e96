#include "platform/ui/button.h"

namespace vd {

void Button::OnPointerClick(PointerEventData&) {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  onClick.Invoke();
}

}  // namespace vd
