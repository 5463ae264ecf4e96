// AdaptiveMovement: pans the camera over the world plane.
//
// The camera glides towards `targetPosition` on a critically damped spring
// (smoothTime, scaled frame time). Keys (W A S D and the arrows, which
// are the input axes; both together count once) and a mouse drag move the
// target; a released drag or key keeps coasting on `inputVelocity`, which
// decays by inertiaDecay each frame. Every 2 s the target is nudged towards
// a creature that is near but not central. Pan speeds scale with the
// orthographic size, so panning feels the same at every zoom.
//
// One owner per input: the mouse drag is the desktop's; while fingers are on
// the screen the touch handler pans and this drag stays off. A press that
// lands on the UI starts no drag, and a drag lives from its press to its
// release wherever the pointer goes meanwhile.
//
// Everyone else moves the camera through this component's target (tracking,
// focus, reset). Panning by hand (keys, drag) ends the tracking of a
// creature; the selection stays (a new selection follows again). A
// position written straight onto the camera (the touch pan,
// the world's framing) is adopted: the target moves by the same amount, so
// the spring never pulls the camera back to where it was.
#pragma once

#include <array>

#include "platform/component.h"
#include "platform/input.h"
#include "platform/math.h"

namespace vd {

class Camera;
class GameObject;

class AdaptiveMovement : public Component {
 public:
  static constexpr float AUTO_FOCUS_INTERVAL = 2.0f;

  float baseMoveSpeed = 1;
  float zoomSpeedMultiplier = 1;
  float smoothTime = 0.2f;
  std::array<KeyCode, 4> moveKeys{KeyCode::W, KeyCode::A, KeyCode::S, KeyCode::D};
  bool enableMouseDrag = true;
  bool enableEdgeScrolling = false;
  float edgeScrollZone = 50;
  bool enableBounds = false;
  Vector2 boundsMin{-100, -100};
  Vector2 boundsMax{100, 100};
  bool enableInertia = true;
  float inertiaDecay = 0.9f;
  bool enableAutoFocus = true;

  Vector3 targetPosition;
  Vector3 currentVelocity;
  Vector3 inputVelocity;
  Vector3 dragStartPosition;
  Vector3 dragStartCameraPosition;
  bool isDragging = false;
  float lastAutoFocusTime = 0;

  float GetAdjustedMoveSpeed() const;
  void SetPosition(Vector3 position, bool immediate);
  void FocusOn(Vector3 position, float duration);
  void FocusOn(const GameObject* target, float duration);
  void SetBounds(Vector2 min, Vector2 max);
  void DisableBounds();
  // Keeps the target where it is but lets it coast at `velocity` (world
  // units per second) from now, as a flick of a finger does.
  void Coast(Vector3 velocity);

  void Start() override;
  void Update() override;

 private:
  Camera* TheCamera() const;
  float OrthographicSize() const;
  // The player moves the camera by hand: the following of a creature ends.
  void TakeOver();
  void AdoptOutsideMoves();
  void KeysAndInertia(float dt);
  void MouseDrag();
  void EdgeScrolling(float dt);
  void Glide(float dt);
  void AutoFocus(float dt);

  bool started_ = false;
  Vector3 lastWritten_;
};

}  // namespace vd
