/*
 * Keeps one feedback provider in the engine context as an owner handle and a raw pointer, and
 * hands the pointer out only while the handle still resolves.
 */
#include "platform/ui/control_feedback.h"

#include "platform/component.h"
#include "platform/engine_context_internal.h"

namespace vd {
namespace {
engine_detail::ControlFeedbackSlot& Slot() { return engine_detail::Ctx().controlFeedback; }
}  // namespace

void ControlFeedback::Provide(const Component* owner, ControlFeedback* impl) {
  // A new owner replaces the current provider; a null owner empties the slot, whatever impl is.
  Slot() = owner ? engine_detail::ControlFeedbackSlot{owner->handle(), impl}
                 : engine_detail::ControlFeedbackSlot{};
}

void ControlFeedback::Withdraw(const Component* owner) {
  if (owner && Slot().owner == owner->handle()) Slot() = {};
}

ControlFeedback* ControlFeedback::Current() {
  const auto& slot = Slot();
  return ObjectTable::Resolve(slot.owner) ? slot.impl : nullptr;
}

void ControlFeedback::Clicked(const Selectable& control) {
  if (ControlFeedback* f = Current()) f->OnControlClicked(control);
}

}  // namespace vd
