// UnifiedCameraController: the in-world camera's owner.
//
// Its first start sets the frame pacing and creates the surroundings
// generator (worlds/infinite_world_generator.h), which stays in the scene.
// A change of the zoom level sets the physics step.
// It takes (or adds) the LogarithmicZoom and AdaptiveMovement on its own
// object, follows a tracked creature and offers the reset, focus and zoom
// operations and the desktop shortcuts: R resets, F focuses the nearest
// creature, Tab hides or shows the UI, a double press of the primary pointer
// (the mouse, or the first finger) glides to the pressed point (while a
// creature is followed, the following holds the camera) and the right
// button glides to the centre.
//
// Tracking and the glide share one target: while a creature is tracked, the
// movement's target is the creature (with a short smoothing time), so when
// tracking starts the camera accelerates smoothly and when it stops the
// camera settles where the creature last was; nothing springs back.
//
// Input owners: Space and the digits are the speed controller's (Shift with
// 1..4 are the zoom snaps); Escape is this controller's and goes to the back
// handler (interaction/back_navigation.h): the topmost panel closes, else the
// selection ends, else the game quits with its saves written. A press on the
// UI neither counts towards a double press nor focuses.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"

namespace vd {

class AdaptiveMovement;
class GameObject;
class LogarithmicZoom;
class Transform;

class UnifiedCameraController : public Component {
 public:
  static constexpr float kDoublePressGap = 0.3f;
  // Smoothing of the glide while it follows a creature.
  static constexpr float kTrackingSmoothTime = 0.15f;
  // Without a zoom component, sizes are held within these.
  static constexpr float kPlainMinSize = 5;
  static constexpr float kPlainMaxSize = 20;

  KeyCode resetKey = KeyCode::R;
  KeyCode focusKey = KeyCode::F;
  KeyCode toggleUIKey = KeyCode::Tab;
  // Frame pacing, set on the first frame: with the display's refresh, or at
  // targetFrameRate frames a second.
  bool enableVSync = true;
  int targetFrameRate = 60;
  // The physics step by zoom level: the closest level (index 0) steps
  // twice as often.
  static constexpr double kCloseUpPhysicsStep = 0.01;
  static constexpr double kPhysicsStep = 0.02;
  bool showUI = true;
  Vector3 initialPosition;
  float initialZoom = 0;
  Ref<GameObject> trackingTarget;  // the followed creature's object
  bool isTracking = false;
  Vector3 lastTargetPosition;
  double lastClickTime = -1;

  LogarithmicZoom* zoomSystem() const;
  AdaptiveMovement* moveSystem() const;

  void SetTrackingTarget(Transform* target);
  void StopTracking();
  void SetZoom(float targetSize);
  // The world's centre at the default zoom (size 10), at once; it ends the
  // following of a creature as panning by hand does.
  void ResetToDefault();
  void ResetCamera();
  void FocusOnNearestObject();
  void ToggleUI();
  // The view ResetCamera returns to: the camera as it is now.
  void CaptureInitialView();

  // From the zoom component.
  void OnZoomChanged(float size);
  void OnZoomLevelChanged(int index);

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Shortcuts();
  void Pointer();
  void Track();
};

}  // namespace vd
