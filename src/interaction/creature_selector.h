// CreatureSelector: tap a creature to follow it.
//
// A short tap (under 10 pixels of travel and 0.5 s) picks the nearest
// creature within a fingertip's reach (creature_picker.h): it gets a pulsing
// yellow disc under it, a status bar along the top of the in-world canvas
// (health, satiety, remaining lifespan), and the camera glides to it, zooms
// to its size and follows it. A tap on empty ground or the creature's death
// ends the selection (Escape is the camera controller's, which calls
// DeselectCreature). Presses that start on the UI, and presses during which
// a second finger came down (a pinch), are never taps.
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
