/*
 * Gives the main camera its controller for a world visit and a fresh one afterwards. World code
 * reaches the rig through the WorldCameraRig service, registered in Awake and withdrawn in
 * OnDestroy. RemoveController only marks the rig; Update adds the new controller once the old one
 * is gone.
 */
#include "interaction/camera_rig.h"

#include "interaction/creature_selector.h"
#include "interaction/unified_camera_controller.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "worlds/infinite_world_generator.h"

namespace vd {

void CameraRig::Awake() { Service<WorldCameraRig>::Provide(this, this); }
void CameraRig::OnDestroy() { Service<WorldCameraRig>::Withdraw(this); }

CameraRig* CameraRig::CreateInScene() {
  GameObject* go = GameObject::Create("CameraRig");
  DontDestroyOnLoad(go);
  return go->AddComponent<CameraRig>();
}

void CameraRig::SetUpController(Camera& camera) {
  // A world starts: the generated surroundings go before its population comes.
  if (auto* generator = FindObjectOfType<InfiniteWorldGenerator>()) generator->RemoveAll();
  if (auto* controller = camera.GetComponent<UnifiedCameraController>())
    controller->CaptureInitialView();  // one from the main screens: reset comes back here
  else
    camera.gameObject()->AddComponent<UnifiedCameraController>();
}

void CameraRig::ClearTrackingState() {
  if (CreatureSelector* selector = CreatureSelector::Instance()) selector->ClearAllStates();
  // Also ends a following that had no selection behind it, which the selector would leave alone.
  if (Camera* cam = Camera::main())
    if (auto* controller = cam->GetComponent<UnifiedCameraController>())
      controller->SetTrackingTarget(nullptr);
}

void CameraRig::RemoveController() {
  if (Camera* cam = Camera::main())
    if (auto* controller = cam->GetComponent<UnifiedCameraController>()) Destroy(controller);
  // The cast yields null when no rig is registered, and then no new controller follows.
  if (auto* rig = dynamic_cast<CameraRig*>(Service<WorldCameraRig>::Get()))
    rig->restoreController_ = true;
}

void CameraRig::Update() {
  if (!restoreController_) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  auto* old = cam->GetComponent<UnifiedCameraController>();
  // The request stays set while the old controller is pending or no camera exists. If a live
  // controller is already there, the request is dropped without adding a second.
  if (old && old->destroyPending()) return;  // gone at the end of this frame
  restoreController_ = false;
  if (!old) cam->gameObject()->AddComponent<UnifiedCameraController>();
}

}  // namespace vd
