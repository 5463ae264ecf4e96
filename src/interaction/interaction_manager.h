// InteractionManager: the selected creature's ring and info panel.
//
// The creature selector owns the tap that selects (so the status bar, the
// disc, the ring and this panel always name the same creature) and hands
// every selection and deselection on to this manager. A selection shows the
// ring (yellow, radius 1.5 and line 0.1 in world units, turning 90 degrees a
// second) and opens the info panel at the canvas centre, over the creature
// the camera follows; the panel's text is a snapshot, refreshed only when it
// is shown again (a new selection, the same creature tapped again, a long
// press, Space). Its "×" hides the panel and keeps the selection.
//
// Created per world visit on "InteractionManager"; the newest instance is
// Instance(). The panel lives on the in-world canvas ("GameCanvas"); with
// none in the scene, on a canvas of its own, "InfoCanvas" (sort order 100,
// scaled from 1920x1080), which goes with the manager.
#pragma once

#include "platform/object.h"
#include "platform/singleton.h"

namespace vd {

class Camera;
class Creature;
class GameObject;
class Image;
class Text;

class InteractionManager : public Manager<InteractionManager, true> {
 public:
  static constexpr float kRingRadius = 1.5f;
  static constexpr float kRingWidth = 0.1f;
  static constexpr float kRingTurnDegreesPerSecond = 90;
  static constexpr const char* kFallbackCanvasName = "InfoCanvas";

  Ref<Camera> mainCamera;
  Ref<Creature> selectedCreature;
  Ref<GameObject> selectionIndicator;
  Ref<GameObject> infoPanel;
  Ref<Text> infoTitle;
  Ref<Image> infoSwatch, infoMark;  // the colour-vision patch by the title
  Ref<Text> infoText;

  void SelectCreature(Creature* creature);
  void DeselectCreature();
  void ShowDetailedCreatureInfo(Creature* creature);
  // Opens the panel with the selected creature's values now.
  void ShowCreatureInfo();
  void HideInfoPanel();
  // The ring's line width in world units before the creature's scale: 0.1,
  // or wider when that would be under a pixel on screen.
  float ringLineWidth() const { return ringLineWidth_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void BuildRing();
  void BuildPanel();
  // Redraws the ring's line wider (or back) so it keeps a screen pixel.
  void FitRingLine(GameObject& ring);

  Ref<GameObject> ownCanvas_;  // the fallback canvas, when this manager made one
  float ringLineWidth_ = kRingWidth;
};

}  // namespace vd
