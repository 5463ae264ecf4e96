// Selectable: the base of the controls (Button, Toggle, Slider, InputField).
//
// A control is in one visual state at a time, by priority: Disabled (not
// interactable, or a CanvasGroup above forbids interaction), Pressed (a
// pointer went down on it and is still held), Selected (it has the event
// system's selection), Highlighted (a pointer is over it), Normal. With the
// ColorTint transition the state's colour times colorMultiplier tints the
// target graphic (multiplied over the graphic's own colour), fading over
// fadeDuration seconds of unscaled time.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ui/pointer_events.h"

namespace vd {

class Graphic;

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None, ColorTint };
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Graphic* targetGraphic = nullptr;  // defaults to the graphic on this object

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // Interactable and allowed by every CanvasGroup above.
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;
  // Shows a state regardless of input, for galleries and screenshots.
  void PreviewState(SelectionState s) { preview_ = s, hasPreview_ = true; }
  void ClearPreview() { hasPreview_ = false; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;

 protected:
  bool hasSelection() const { return hasSelection_; }
  void UpdateVisual(bool instant);

 private:
  Graphic* Target() const;
  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
  bool hasPreview_ = false;
  SelectionState preview_ = SelectionState::Normal;
  SelectionState shown_ = SelectionState::Normal;
  bool shownOnce_ = false;
  const Graphic* tinted_ = nullptr;
  Color shownColor_;
};

}  // namespace vd
