/*
 * Turns keys, pointer presses and a followed creature into targets for the movement and zoom
 * components on the same object, which do the actual moving. Awake makes sure both components
 * exist before Start and Update rely on them. Zoom targets pass through a base-10 logarithm, since
 * the zoom component takes levels while callers think in camera sizes. The tracking state is set
 * by SetTrackingTarget and StopTracking, and Track reads it once a frame.
 */
#include "interaction/unified_camera_controller.h"

#include <cmath>

#include "interaction/adaptive_movement.h"
#include "interaction/back_navigation.h"
#include "interaction/creature_selector.h"
#include "interaction/logarithmic_zoom.h"
#include "platform/application.h"
#include "platform/camera.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "simulation/creature.h"
#include "simulation/world_camera.h"
#include "worlds/infinite_world_generator.h"

namespace vd {
namespace {

// Counted in frames. Track casts it to a whole number for a remainder, so it must stay at 1 or
// above.
constexpr float kTrackLogEvery = 30;
constexpr float kFocusPressSmooth = 0.5f;
constexpr float kFocusCentreSmooth = 1;
constexpr float kFocusNearestSmooth = 1;
constexpr float kDefaultLevel = 1;  // size 10

// Without a current event system no press counts as being on the UI, so the pointer still works in
// a scene that has none.
bool PointerOverUi() {
  EventSystem* es = EventSystem::current();
  return es && es->IsPointerOverGameObject();
}

}  // namespace

LogarithmicZoom* UnifiedCameraController::zoomSystem() const {
  return GetComponent<LogarithmicZoom>();
}
AdaptiveMovement* UnifiedCameraController::moveSystem() const {
  return GetComponent<AdaptiveMovement>();
}

void UnifiedCameraController::Awake() {
  // Components already on the object are kept, so settings made on them beforehand survive.
  if (!GetComponent<LogarithmicZoom>()) gameObject()->AddComponent<LogarithmicZoom>();
  if (!GetComponent<AdaptiveMovement>()) gameObject()->AddComponent<AdaptiveMovement>();
}

void UnifiedCameraController::Start() {
  Display::SetVSync(enableVSync);
  // The rate matters only when frames don't wait for the display: Application::FrameInterval
  // ignores it otherwise.
  if (!enableVSync) Application::SetTargetFrameRate(targetFrameRate);
  // The search comes first so that a later controller's start reuses the generator already in the
  // scene.
  if (!FindObjectOfType<InfiniteWorldGenerator>()) {
    GameObject::Create("InfiniteWorldGenerator")->AddComponent<InfiniteWorldGenerator>();
    Log::Info("世界生成器设置完成: 使用GeometryCreator生成对象");
  }
  CaptureInitialView();
  Log::Info("统一相机控制器初始化完成");
}

void UnifiedCameraController::CaptureInitialView() {
  initialPosition = transform().position();
  if (Camera* cam = Camera::main()) initialZoom = cam->orthographicSize;
}

void UnifiedCameraController::SetTrackingTarget(Transform* target) {
  trackingTarget = target ? target->gameObject() : nullptr;
  isTracking = target != nullptr;
  if (target) {
    // Holds the creature's own depth only until the next Track, which stores the point at the
    // camera's depth instead.
    lastTargetPosition = target->position();
    Log::Info("开始智能跟踪: {0}", target->gameObject()->name());
  } else {
    lastTargetPosition = {};
    Log::Info("停止跟踪");
  }
}

// Leaves lastTargetPosition and the movement's target alone, so the glide can finish where the
// creature last was.
void UnifiedCameraController::StopTracking() {
  trackingTarget = nullptr;
  isTracking = false;
  Log::Info("跟踪已停止，状态已清理");
}

// The size must be above zero because of the logarithm: size 10 becomes level 1, size 100 level 2.
void UnifiedCameraController::SetZoom(float targetSize) {
  if (LogarithmicZoom* zoom = zoomSystem()) {
    zoom->SetZoomLevel(std::log10(targetSize), false);
  } else if (Camera* cam = Camera::main()) {
    cam->orthographicSize = Mathf::Clamp(targetSize, kPlainMinSize, kPlainMaxSize);
  }
}

void UnifiedCameraController::ResetToDefault() {
  // Back to the centre is a move by hand: a followed creature would pull the
  // camera straight back, so the following ends (the selection stays).
  if (isTracking) StopTracking();
  if (AdaptiveMovement* move = moveSystem()) move->SetPosition({0, 0, WorldCamera::kDepth}, true);
  if (LogarithmicZoom* zoom = zoomSystem()) zoom->SetZoomLevel(kDefaultLevel, true);
  Log::Info("相机已回到世界中心");
}

void UnifiedCameraController::ResetCamera() {
  if (AdaptiveMovement* move = moveSystem()) move->SetPosition(initialPosition, false);
  if (LogarithmicZoom* zoom = zoomSystem()) zoom->SetZoomLevel(std::log10(initialZoom), false);
  Log::Info("相机已重置");
}

void UnifiedCameraController::FocusOnNearestObject() {
  const Vector3 from = transform().position();
  Creature* best = nullptr;
  float bestD = 0;
  // A linear scan over the creatures found; the strict comparison keeps the first one on a tie.
  // Inactive ones are skipped because dead creatures wait in the pool.
  for (Creature* c : FindObjectsOfType<Creature>()) {
    if (!c->gameObject()->activeInHierarchy()) continue;
    const float d = Vector3::Distance(from, c->transform().position());
    if (!best || d < bestD) {
      best = c;
      bestD = d;
    }
  }
  if (!best) return;
  if (AdaptiveMovement* move = moveSystem()) {
    const Vector3 p = best->transform().position();
    // Keeps the camera's own z, so the glide moves it only across the world and not towards the
    // creature.
    move->FocusOn(Vector3{p.x, p.y, from.z}, kFocusNearestSmooth);
  }
  // The view size is twice the length of the scale vector: scale (1, 1, 1) has length 1.73, giving
  // size 3.46 and level 0.54.
  if (LogarithmicZoom* zoom = zoomSystem())
    zoom->SetZoomLevel(std::log10(2 * best->transform().localScale().magnitude()), false);
  Log::Info("聚焦到: {0}", best->gameObject()->name());
}

void UnifiedCameraController::ToggleUI() {
  showUI = !showUI;
  for (Canvas* canvas : FindObjectsOfType<Canvas>()) canvas->SetEnabled(showUI);
  Log::Info("UI显示: {0}", showUI ? "开启" : "关闭");
}

void UnifiedCameraController::OnZoomChanged(float) {}

void UnifiedCameraController::OnZoomLevelChanged(int index) {
  Log::Info("缩放级别变化: {0} ({1})", index, LogarithmicZoom::NameOfIndex(index));
  // Index 0 gives 100 physics steps a second, any other index 50.
  Time::SetFixedDeltaTime(index == 0 ? kCloseUpPhysicsStep : kPhysicsStep);
}

void UnifiedCameraController::Shortcuts() {
  if (Input::GetKeyDown(resetKey)) ResetCamera();
  if (Input::GetKeyDown(focusKey)) FocusOnNearestObject();
  if (Input::GetKeyDown(toggleUIKey)) ToggleUI();
  if (Input::GetKeyDown(KeyCode::Escape)) BackNavigation::HandleBack();
}

void UnifiedCameraController::Pointer() {
  AdaptiveMovement* move = moveSystem();
  // The primary pointer: the mouse, or on a touch screen the first finger.
  if (Input::GetMouseButtonDown(0) && !PointerOverUi()) {
    // The real clock: on the game clock a paused world would take every
    // second press for a double press.
    const double now = Time::unscaledTimeAsDouble();
    // A negative lastClickTime means no press yet. Presses at 10.0 and 10.2 are 0.2 apart and
    // count as double; at 10.0 and 10.4 they don't.
    if (lastClickTime >= 0 && now - lastClickTime < kDoublePressGap && move) {
      if (Camera* cam = Camera::main()) {
        const Vector2 m = Input::mousePosition();
        // The third value is the distance from the camera to the plane z = 0: a camera at z = -10
        // passes 10.
        const Vector3 w = cam->ScreenToWorldPoint({m.x, m.y, -transform().position().z});
        move->FocusOn(Vector3{w.x, w.y, transform().position().z}, kFocusPressSmooth);
      }
    }
    lastClickTime = now;
  }
  if (Input::GetMouseButtonDown(1) && !PointerOverUi() && move)
    move->FocusOn(Vector3{0, 0, transform().position().z}, kFocusCentreSmooth);
}

void UnifiedCameraController::Track() {
  if (!isTracking) return;
  GameObject* target = trackingTarget.Get();
  // A creature that died went back to the pool: inactive, and put aside.
  if (!target || target->destroyPending() || !target->activeInHierarchy()) {
    StopTracking();
    return;
  }
  const Vector3 p = target->transform().position();
  const Vector3 point{p.x, p.y, transform().position().z};
  lastTargetPosition = point;
  // Issued anew each frame, because the creature moves on and the target has to move with it.
  if (AdaptiveMovement* move = moveSystem()) move->FocusOn(point, kTrackingSmoothTime);
  if (Time::frameCount() % static_cast<int64_t>(kTrackLogEvery) == 0)
    Log::Info("跟踪生物中心位置: ({0:.2f}, {1:.2f}, {2:.2f})", point.x, point.y, point.z);
}

void UnifiedCameraController::Update() {
  Shortcuts();
  Pointer();
  // Runs last so that, while a creature is followed, its target replaces one set by a key or press
  // in the same frame.
  Track();
}

}  // namespace vd
