// MobileInputHandler: the phone gestures of a running world.
//
// One finger drags the camera (past a 5 pixel dead zone; the first step past
// it only arms the drag), and a flick keeps coasting on the movement's
// inertia. Two fingers pinch the zoom through the camera controller (clamped
// and smoothed there). A lift within 0.2 s that never dragged is a tap: it
// tells the tapped creature's health and hunger in a toast (the selection
// itself, with its info panel, is the creature selector's, from the same
// release); a second tap within 0.3 s and 50 pixels is a double tap and is
// swallowed. A lift after 0.5 s or more without leaving the dead zone is a
// long press: it opens the info panel of the creature under the finger where
// it lifts, with the longer description.
//
// Gestures are judged whole: a touch that goes down on the UI is ignored
// until it lifts, wherever it goes; once a second finger came down, the
// remaining finger does nothing until every finger is up (no tap, no pan
// from a stale point); a third finger pauses the pinch, and whenever the
// two pinching fingers change the pinch starts again from the current
// distance and size, so nothing jumps. Gesture times are on the real clock,
// so taps work the same paused and at 4x.
//
// A gesture hint box shows for 5 s after the world starts, then fades.
#pragma once

#include "platform/object.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/singleton.h"

namespace vd {

class Camera;
class Creature;
class GameObject;

class MobileInputHandler : public Manager<MobileInputHandler, true> {
 public:
  float doubleTapTime = 0.3f;
  float longPressTime = 0.5f;
  float tapMaxTime = 0.2f;
  float pinchSpeedMultiplier = 0.01f;
  float dragDeadZone = 5;
  float doubleTapDistance = 50;

  Ref<Camera> mainCamera;
  double lastTapTime = -1;
  Vector2 lastTapPosition;
  bool isLongPressing = false;
  double touchStartTime = 0;
  Vector2 touchStartPosition;
  float initialPinchDistance = 0;
  float initialCameraSize = 0;
  bool isDragging = false;
  Vector2 lastTouchPosition;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void OneTouch();
  void TwoTouches();
  void HandleTap(Vector2 screen);
  void HandleLongPress(Vector2 screen);
  void Pan(Vector2 from, Vector2 to);
  Routine Hints();

  bool ignoreUntilLift_ = false;  // the gesture began on the UI or became multi-finger
  int pinchFingers_[2] = {-1, -1};
  Vector3 lastPanVelocity_;
};

}  // namespace vd
