/*
 * Moves the camera in two stages each frame: the inputs shift targetPosition, then Glide springs
 * the camera after it. Update first adopts position changes written by others, because later steps
 * measure from the camera's place. Keys or coasting come next, then the drag, which overwrites
 * their target, then edge scrolling, which adds to it. Auto focus runs after the glide, so its
 * nudge takes effect from the next frame. Both places that write the transform also record the
 * position in lastWritten_, which is how outside moves are told apart.
 */
#include "interaction/adaptive_movement.h"

#include <cmath>
#include <limits>

#include "interaction/unified_camera_controller.h"
#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui/event_system.h"
#include "simulation/creature.h"
#include "simulation/object_cache.h"

namespace vd {
namespace {

constexpr float kArrived = 0.01f;
constexpr float kKeyDeadZone = 0.01f;
constexpr float kCoastStop = 0.01f;
constexpr float kDragReleaseFactor = -0.1f;
constexpr float kEdgeSpeedFactor = 0.5f;
constexpr float kAutoFocusStill = 0.1f;
constexpr float kAutoFocusReach = 2;     // in orthographic sizes
constexpr float kAutoFocusCentral = 0.8f;  // in orthographic sizes
constexpr float kAutoFocusNudge = 0.1f;

float AxisOf(KeyCode negative, KeyCode positive) {
  return (Input::GetKey(positive) ? 1.0f : 0.0f) - (Input::GetKey(negative) ? 1.0f : 0.0f);
}

bool PointerOverUi() {
  EventSystem* es = EventSystem::current();
  return es && es->IsPointerOverGameObject();
}

}  // namespace

// The main camera wins even when this component sits on another camera's object. With neither, the
// result is null and OrthographicSize answers 1, so speeds and the drag's division still work.
Camera* AdaptiveMovement::TheCamera() const {
  if (Camera* main = Camera::main()) return main;
  return GetComponent<Camera>();
}

float AdaptiveMovement::OrthographicSize() const {
  Camera* cam = TheCamera();
  return cam ? cam->orthographicSize : 1;
}

// Size to the power zoomSpeedMultiplier: with base speed 1 at size 5, a multiplier of 1 gives 5
// units per second, 0.5 gives about 2.24, and 0 ignores the zoom.
float AdaptiveMovement::GetAdjustedMoveSpeed() const {
  return baseMoveSpeed * std::pow(OrthographicSize(), zoomSpeedMultiplier);
}

// An immediate move clears both velocities, or the spring and a running coast would carry the
// camera on past the new place. Recording lastWritten_ keeps the next Update from adopting the
// jump as an outside move.
void AdaptiveMovement::SetPosition(Vector3 position, bool immediate) {
  targetPosition = position;
  if (!immediate) return;
  transform().SetPosition(position);
  lastWritten_ = position;
  currentVelocity = {};
  inputVelocity = {};
}

void AdaptiveMovement::FocusOn(Vector3 position, float duration) {
  targetPosition = position;
  smoothTime = duration;
}

void AdaptiveMovement::FocusOn(const GameObject* target, float duration) {
  if (!target) return;
  FocusOn(target->transform().position(), duration);
}

void AdaptiveMovement::SetBounds(Vector2 min, Vector2 max) {
  boundsMin = min;
  boundsMax = max;
  enableBounds = true;
}

void AdaptiveMovement::DisableBounds() { enableBounds = false; }

void AdaptiveMovement::Coast(Vector3 velocity) {
  if (enableInertia) inputVelocity = {velocity.x, velocity.y, 0};
}

// Called on every frame of a hand pan; the isTracking test limits StopTracking to frames that find
// a creature being followed.
void AdaptiveMovement::TakeOver() {
  if (auto* controller = GetComponent<UnifiedCameraController>())
    if (controller->isTracking) controller->StopTracking();
}

// Update does nothing until this has run. A target set earlier is replaced here by the camera's
// own position.
void AdaptiveMovement::Start() {
  targetPosition = lastWritten_ = transform().position();
  started_ = true;
  Log::Info("自适应移动系统初始化完成");
}

void AdaptiveMovement::AdoptOutsideMoves() {
  const Vector3 now = transform().position();
  if (now == lastWritten_) return;
  const Vector3 moved = now - lastWritten_;
  targetPosition = targetPosition + moved;
  // The drag's anchor shifts too, or a drag in progress would pull the camera back by the adopted
  // distance.
  dragStartCameraPosition = dragStartCameraPosition + moved;
  lastWritten_ = now;
}

void AdaptiveMovement::KeysAndInertia(float dt) {
  float x = 0, y = 0;
  // Letters typed into a text field read as up here (Input), so they are no pan.
  if (Input::GetKey(moveKeys[3])) x += 1;
  if (Input::GetKey(moveKeys[1])) x -= 1;
  if (Input::GetKey(moveKeys[0])) y += 1;
  if (Input::GetKey(moveKeys[2])) y -= 1;
  // The input axes: the arrow keys.
  x += AxisOf(KeyCode::LeftArrow, KeyCode::RightArrow);
  y += AxisOf(KeyCode::DownArrow, KeyCode::UpArrow);
  if (x * x + y * y > kKeyDeadZone) {
    TakeOver();
    const float len = std::sqrt(x * x + y * y);
    const float s = GetAdjustedMoveSpeed();
    // Dividing by the length keeps one speed in every direction: W with the up arrow gives (0, 2),
    // scaled back to (0, 1), and W with D gives about 0.71 on each axis.
    inputVelocity = {s * x / len, s * y / len, 0};
  } else {
    if (isDragging) return;
    if (!enableInertia) {
      inputVelocity = {};
      return;
    }
    // Decay is per frame, not per second: at 0.9, a coast of 1 unit per second drops below
    // kCoastStop on the 44th frame.
    inputVelocity = inputVelocity * inertiaDecay;
    if (inputVelocity.magnitude() <= kCoastStop) return;
  }
  // Measured from the camera, not from the old target, so the rest of an earlier glide is dropped
  // while keys or a coast act.
  targetPosition = transform().position() + inputVelocity * dt;
}

void AdaptiveMovement::MouseDrag() {
  if (!enableMouseDrag) return;
  // Fingers pan through the touch handler.
  if (Input::touchCount() > 0) {
    isDragging = false;
    return;
  }
  const Vector2 p = Input::mousePosition();
  const Vector3 pointer{p.x, p.y, 0};
  // Pixels per world unit: a 1080 pixel high screen at size 5 gives 108, so dragging 216 pixels
  // right moves the target 2 units left.
  const float k = static_cast<float>(Screen::height()) / (2 * OrthographicSize());
  const bool pressed = Input::GetMouseButtonDown(0) || Input::GetMouseButtonDown(2);
  if (pressed && !isDragging && !PointerOverUi()) {
    isDragging = true;
    dragStartPosition = pointer;
    dragStartCameraPosition = transform().position();
    inputVelocity = {};
    return;
  }
  if (!isDragging) return;
  if (Input::GetMouseButton(0) || Input::GetMouseButton(2)) {
    const Vector3 d = (dragStartPosition - pointer) * (1 / k);
    // A press held still does not end the tracking; only a drag that has moved does.
    if (d.x != 0 || d.y != 0) TakeOver();
    targetPosition = {dragStartCameraPosition.x + d.x, dragStartCameraPosition.y + d.y,
                      dragStartCameraPosition.z};
  } else {
    isDragging = false;
    if (enableInertia) {
      // The coast starts at a tenth of the dragged distance per second, in the direction the
      // camera was moving: that 216 pixel drag leaves 0.2 units per second to the left.
      const Vector3 v = (pointer - dragStartPosition) * (kDragReleaseFactor / k);
      inputVelocity = {v.x, v.y, 0};
    }
  }
}

void AdaptiveMovement::EdgeScrolling(float dt) {
  if (!enableEdgeScrolling) return;
  const Vector2 p = Input::mousePosition();
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  float dx = 0, dy = 0;
  if (p.x < edgeScrollZone) dx = -1;
  else if (p.x > w - edgeScrollZone) dx = 1;
  if (p.y < edgeScrollZone) dy = -1;
  else if (p.y > h - edgeScrollZone) dy = 1;
  if (dx * dx + dy * dy > kKeyDeadZone)
    targetPosition = targetPosition + Vector3{dx, dy, 0} * (GetAdjustedMoveSpeed() * kEdgeSpeedFactor * dt);
}

void AdaptiveMovement::Glide(float dt) {
  // Only the target is clamped, so a camera outside the bounds glides back in instead of jumping.
  if (enableBounds) {
    targetPosition.x = Mathf::Clamp(targetPosition.x, boundsMin.x, boundsMax.x);
    targetPosition.y = Mathf::Clamp(targetPosition.y, boundsMin.y, boundsMax.y);
  }
  const Vector3 now = transform().position();
  if (Vector3::Distance(now, targetPosition) <= kArrived) return;
  const Vector3 next = SmoothDamp(now, targetPosition, currentVelocity, smoothTime,
                                  std::numeric_limits<float>::infinity(), dt);
  transform().SetPosition(next);
  lastWritten_ = next;
}

void AdaptiveMovement::AutoFocus(float dt) {
  if (!enableAutoFocus) return;
  // The interval restarts only with a nudge; a search that finds nobody, or a creature already
  // central, is repeated on the next frame.
  if (Time::time() - lastAutoFocusTime < AUTO_FOCUS_INTERVAL || isDragging ||
      inputVelocity.magnitude() > kAutoFocusStill)
    return;
  ObjectCache* cache = ObjectCache::Instance();
  if (!cache) return;
  const float size = OrthographicSize();
  const Vector3 cam = transform().position();
  const int i = cache->FindNearestCreature(cam, kAutoFocusReach * size, [](const Creature& c) {
    return !c.isDead() && c.gameObject()->activeInHierarchy();
  });
  if (i < 0) return;
  const Vector3 at = cache->GetCreatures()[static_cast<size_t>(i)].Get()->transform().position();
  if (Vector3::Distance(at, cam) <= kAutoFocusCentral * size) return;
  const Vector3 dir = (at - cam).normalized();
  targetPosition = targetPosition + Vector3{dir.x, dir.y, 0} * (GetAdjustedMoveSpeed() * kAutoFocusNudge * dt);
  lastAutoFocusTime = Time::time();
}

void AdaptiveMovement::Update() {
  if (!started_) return;
  const float dt = Time::deltaTime();
  AdoptOutsideMoves();
  KeysAndInertia(dt);
  MouseDrag();
  EdgeScrolling(dt);
  Glide(dt);
  AutoFocus(dt);
}

}  // namespace vd
