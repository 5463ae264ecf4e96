// CreatureSelector: tap a creature to follow it.
//
// A short tap (under 10 pixels of travel and 0.5 s, judged at its release)
// picks the nearest creature within the pick radius (creature_picker.h): it
// gets a pulsing yellow disc under it (a tenth of the view's half height
// across, breathing between 0.8 and 1.2 of that), a status bar along the top
// of the in-world canvas (health, satiety, remaining lifespan), the camera
// zooms at once to its size and follows it, and the info panel
// (InteractionManager) selects it too, with its ring and its panel. The
// release is the one road to a selection, so a drag never selects and both
// selections happen once. Tapping the selected creature again changes
// nothing here (no zoom, no log, the following as it is) and only shows its
// info panel again. A tap on empty ground or the creature's death ends the
// selection (Escape is the camera controller's, which calls
// DeselectCreature). Presses that start on the UI, and presses during which
// a second finger came down (a pinch), are never taps. Times are on the
// real clock: on the game clock a paused world would take every press,
// however long, for a tap.
//
// Created per world visit on "CreatureSelector"; the first instance wins.
#pragma once

#include "platform/object.h"
#include "platform/singleton.h"
#include "platform/math.h"

namespace vd {

class Creature;
class GameObject;
class Slider;
class SpriteRenderer;
class Text;
class UnifiedCameraController;

class SelectionIndicatorAnimation : public Component {
 public:
  float pulseSpeed = 2;
  float minScale = 0.8f;
  float maxScale = 1.2f;
  float time = 0;
  // The selector's zoom-dependent size, which the pulse multiplies.
  float baseScale = 1;
  void Update() override;
};

class CreatureSelector : public Manager<CreatureSelector> {
 public:
  static constexpr float CACHE_UPDATE_INTERVAL = 0.5f;
  static constexpr float DRAG_THRESHOLD = 10;
  static constexpr float CLICK_MAX_TIME = 0.5f;

  Ref<GameObject> statusBarParent;
  Ref<Creature> selectedCreature;
  Ref<GameObject> selectionIndicator;
  Ref<GameObject> statusBar;
  Ref<Slider> healthSlider, hungerSlider, lifespanSlider;
  Ref<Text> creatureNameText, healthValueText, hungerValueText, lifespanValueText;
  Ref<UnifiedCameraController> cameraController;
  bool isDragging = false;
  Vector2 mouseDownPosition;
  double mouseDownTime = 0;

  bool hasSelection() const { return hasSelection_; }
  void SelectCreature(Creature* creature);
  void DeselectCreature();
  void ClearAllStates();
  // Zoom the camera gets for a creature: 8 diameters over the aspect, 1..10.
  static float TrackingSize(const Creature& creature, float aspect);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Input();
  void RefreshStatusBar();
  void PlaceDisc();
  void BuildStatusBar();
  void ShowDisc();
  void StartTracking(Creature& creature);

  bool pressLive_ = false;     // a press that may still become a tap
  bool hasSelection_ = false;  // set while a creature is selected, even once it is gone
};

}  // namespace vd
