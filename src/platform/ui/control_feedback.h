// ControlFeedback: what the player hears or feels when a control answers a
// press (a click sound, a buzz).
//
// Buttons and toggles report every click they act on, before their own
// listeners run, so a listener's own feedback (a purchase chime) follows the
// click's and may replace it. One provider at a time, tied to a component:
// once that component is destroyed nothing is told, so a provider never
// dangles. Main thread only.
#pragma once

namespace vd {

class Component;
class Selectable;

class ControlFeedback {
 public:
  virtual ~ControlFeedback() = default;
  virtual void OnControlClicked(const Selectable& control) = 0;

  static void Provide(const Component* owner, ControlFeedback* impl);
  // Only the current provider can withdraw itself.
  static void Withdraw(const Component* owner);
  // Null when there is none (or its owner is gone).
  static ControlFeedback* Current();
  // Tells the provider, if any.
  static void Clicked(const Selectable& control);
};

}  // namespace vd
