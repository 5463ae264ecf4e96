// CameraRig: what a world visit builds of the interaction layer, on one
// long-lived object "CameraRig" of the main scene.
//
// It gives the main camera its UnifiedCameraController when a world starts
// (which brings the zoom and movement components, and removes what the
// surroundings generator made) and clears the tracking and selection when
// the world manager asks. The in-world managers of this layer are made with
// the others, in their order (ui/in_world_screens.h). Once a visit's
// controller is gone, the main screens get a fresh one on the next frame:
// their keys (Tab, Escape) and camera work after every visit as they do
// before the first.
#pragma once

#include "platform/component.h"
#include "worlds/world_services.h"

namespace vd {

class CameraRig : public Component, public WorldCameraRig {
 public:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void SetUpController(Camera& camera) override;
  void ClearTrackingState() override;
  // The HUD's exit: the controller goes, the zoom and movement stay.
  static void RemoveController();

  static CameraRig* CreateInScene();

 private:
  bool restoreController_ = false;
};

}  // namespace vd
