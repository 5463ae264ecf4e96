// ModalPanel: the root of a panel or dialog whose surround covers
// everything below it on its canvas.
//
// While it is active its branch of the canvas (the canvas child it sits in)
// draws above every branch that holds no open modal panel, and open modal
// panels draw in the order they were opened: a pop-up or toast made later
// still goes under it, and what it covers is dimmed by its surround alike.
// The canvas's children are restacked once a frame, after the updates, only
// when the order is wrong (checking it allocates nothing). A branch marked
// StaysOnTop (a toast column, a notice that saves fail) stays above even the
// open panels: what it says answers what is done in them.
//
// closeControl is the panel's own way out (its "×", a dialog's "取消");
// PressClose() presses it as a finger would, so the back key does exactly
// what that control does. A panel with none (a game-over cover) stays open.
#pragma once

#include <cstdint>

#include "platform/component.h"
#include "platform/object.h"

namespace vd {

class Button;
class GameObject;

class ModalPanel : public Component {
 public:
  Ref<Button> closeControl;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  uint64_t openedSerial() const { return openedSerial_; }
  // Presses closeControl; false when there is none or it is not
  // interactable.
  bool PressClose();

  // The open modal panel drawn on top of every other (root canvases by
  // their draw order, then the order above); null when none is open.
  static ModalPanel* Topmost();
  // The ModalPanel of `root` (added when missing), closed by `closeControl`.
  static ModalPanel* Mark(GameObject* root, Button* closeControl);

 private:
  uint64_t openedSerial_ = 0;
};

// Marks a canvas child that draws above open modal panels.
class StaysOnTop : public Component {};

}  // namespace vd
