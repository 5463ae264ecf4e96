/*
 * Keeps the input flags of a control and turns them into one tint on its target graphic. The
 * pointer and selection handlers set a flag and call UpdateVisual, which asks
 * currentSelectionState for the winning state and starts a fade only if something visible has
 * changed. LateUpdate repeats that call to pick up changes that arrive without an event.
 */
#include "platform/ui/selectable.h"

#include "platform/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace vd {

void Selectable::SetInteractable(bool on) {
  // Set before the selection is dropped, so a redraw caused by that already sees the control as
  // disabled.
  interactable_ = on;
  if (!on) {
    pointerDown_ = false;
    if (EventSystem* es = EventSystem::current();
        es && es->currentSelectedGameObject() == gameObject())
      es->SetSelectedGameObject(nullptr);
  }
  UpdateVisual(false);
}

bool Selectable::IsInteractable() const {
  return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

// The order of the tests is the priority, and a preview beats even Disabled.
SelectionState Selectable::currentSelectionState() const {
  if (hasPreview_) return preview_;
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

Graphic* Selectable::Target() const {
  if (targetGraphic) return targetGraphic;
  return GetComponent<Graphic>();
}

void Selectable::UpdateVisual(bool instant) {
  Graphic* g = Target();
  if (!g || transition != Transition::ColorTint) return;
  const SelectionState s = currentSelectionState();
  Color c;
  switch (s) {
    case SelectionState::Normal: c = colors.normalColor; break;
    case SelectionState::Highlighted: c = colors.highlightedColor; break;
    case SelectionState::Pressed: c = colors.pressedColor; break;
    case SelectionState::Selected: c = colors.selectedColor; break;
    case SelectionState::Disabled: c = colors.disabledColor; break;
  }
  c = c * colors.colorMultiplier;
  // Colours set after the control was made (the usual way to build one)
  // take effect too, not only at the next change of state.
  if (shownOnce_ && s == shown_ && g == tinted_ && c == shownColor_ && !instant) return;
  // Remembering what was last requested lets LateUpdate call in here each frame without asking for
  // the same fade again.
  shown_ = s;
  tinted_ = g;
  shownColor_ = c;
  shownOnce_ = true;
  g->CrossFadeColor(c, instant ? 0 : colors.fadeDuration);
}

void Selectable::Awake() { UpdateVisual(true); }
void Selectable::OnEnable() { UpdateVisual(true); }

// The pointer flags are cleared because the matching exit or release may not reach a disabled
// control; hasSelection_ is kept.
void Selectable::OnDisable() {
  pointerDown_ = pointerInside_ = false;
  // Hidden controls come back in their resting state.
  if (Graphic* g = Target(); g && transition == Transition::ColorTint)
    g->CrossFadeColor(colors.normalColor * colors.colorMultiplier, 0);
  // Makes the next UpdateVisual apply its colour even if state, graphic and colour equal the
  // remembered ones.
  shownOnce_ = false;
}

// A CanvasGroup above may change interactivity at any time.
void Selectable::LateUpdate() { UpdateVisual(false); }

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  UpdateVisual(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  UpdateVisual(false);
}
void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  // Set before selecting, so a redraw from OnSelect already shows Pressed, which ranks above
  // Selected.
  pointerDown_ = true;
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
  UpdateVisual(false);
}
void Selectable::OnPointerUp(PointerEventData&) {
  // Not tied to IsInteractable, so a control that a CanvasGroup blocks in mid-press does not stay
  // pressed.
  pointerDown_ = false;
  UpdateVisual(false);
}
void Selectable::OnSelect() {
  hasSelection_ = true;
  UpdateVisual(false);
}
void Selectable::OnDeselect() {
  hasSelection_ = false;
  UpdateVisual(false);
}

}  // namespace vd
