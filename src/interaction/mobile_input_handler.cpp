/*
 * Turns touches into taps, long presses, drags and pinches. Update sorts by finger count: one
 * finger goes through OneTouch, which decides between tap, long press and drag at the release,
 * while two fingers pinch. Once a second finger has come down, the finger left over is ignored
 * until it lifts, so the end of a pinch is not read as a tap. Taps only show a toast here; a long
 * press goes on to InteractionManager. A separate coroutine shows the gesture hints once after
 * Start.
 */
#include "interaction/mobile_input_handler.h"

#include <fmt/format.h>

#include "interaction/adaptive_movement.h"
#include "interaction/creature_picker.h"
#include "interaction/interaction_manager.h"
#include "interaction/unified_camera_controller.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "simulation/creature.h"
#include "simulation/game_enums.h"
#include "ui_common/message_display.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

constexpr float kHintsDelay = 0.1f;
constexpr float kHintsShown = 5;
constexpr float kHintsFade = 1;
constexpr float kTapToastSeconds = 2;

// With no event system nothing counts as UI, and the touch goes to the world.
bool FingerOverUi(int fingerId) {
  EventSystem* es = EventSystem::current();
  return es && es->IsPointerOverGameObject(fingerId);
}

}  // namespace

void MobileInputHandler::Awake() { mainCamera = Camera::main(); }

void MobileInputHandler::Start() { StartCoroutine(Hints()); }

void MobileInputHandler::Update() {
  if (!mainCamera.Get()) mainCamera = Camera::main();
  const int n = Input::touchCount();
  // All fingers up: the one state in which every gesture flag and the pinch pair are cleared
  // together.
  if (n == 0) {
    isLongPressing = false;
    isDragging = false;
    ignoreUntilLift_ = false;
    pinchFingers_[0] = pinchFingers_[1] = -1;
    return;
  }
  if (n == 1) {
    OneTouch();
  } else {
    // Whatever happens next, this gesture is no tap, drag or long press.
    ignoreUntilLift_ = true;
    isLongPressing = false;
    isDragging = false;
    if (n == 2) TwoTouches();
    else pinchFingers_[0] = pinchFingers_[1] = -1;
  }
}

void MobileInputHandler::OneTouch() {
  const Touch t = Input::GetTouch(0);
  const bool ends = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  if (t.phase == TouchPhase::Began) {
    // A finger that lands on the UI is ignored for its whole press, even if it slides off.
    ignoreUntilLift_ = FingerOverUi(t.fingerId);
    touchStartTime = Time::unscaledTimeAsDouble();
    touchStartPosition = lastTouchPosition = t.position;
    isLongPressing = true;
    isDragging = false;
    lastPanVelocity_ = {};
    return;
  }
  if (ignoreUntilLift_) return;
  if (t.phase == TouchPhase::Moved) {
    // Measured from where the finger landed, so small trembling neither starts a drag nor spoils a
    // long press.
    if (Vector2::Distance(t.position, touchStartPosition) <= dragDeadZone) return;
    isLongPressing = false;
    // The first move past the dead zone only arms the drag and records the position; panning
    // starts with the next one, so the view does not jump by the dead zone's width.
    if (isDragging) Pan(lastTouchPosition, t.position);
    else isDragging = true;
    lastTouchPosition = t.position;
    return;
  }
  if (!ends) return;
  // A cancelled touch ends with no tap, long press or coasting.
  if (t.phase == TouchPhase::Canceled) {
    isLongPressing = isDragging = false;
    return;
  }
  const double now = Time::unscaledTimeAsDouble();
  const double held = now - touchStartTime;
  if (held < tapMaxTime && !isDragging) {
    // The second of two close taps shows no toast and clears the time, so a third tap counts as a
    // first one again.
    if (lastTapTime >= 0 && now - lastTapTime < doubleTapTime &&
        Vector2::Distance(t.position, lastTapPosition) < doubleTapDistance) {
      lastTapTime = -1;
    } else {
      HandleTap(t.position);
      lastTapTime = now;
      lastTapPosition = t.position;
    }
  } else if (isLongPressing && held >= longPressTime) {
    // Reached only at the release. A still hold too long for a tap but shorter than longPressTime
    // does nothing.
    HandleLongPress(t.position);
  } else if (isDragging) {
    if (AdaptiveMovement* move =
            mainCamera.Get() ? mainCamera.Get()->GetComponent<AdaptiveMovement>() : nullptr)
      move->Coast(lastPanVelocity_);
  }
  isLongPressing = false;
  isDragging = false;
}

void MobileInputHandler::Pan(Vector2 from, Vector2 to) {
  Camera* cam = mainCamera.Get();
  if (!cam) return;
  // Screen pixels per world unit: a height of 1080 and a size of 5 give 108. A finger moving 54
  // pixels right shifts the camera 0.5 units left, so the ground stays under the finger.
  const float k = static_cast<float>(Screen::height()) / (2 * cam->orthographicSize);
  const Vector3 d{(from.x - to.x) / k, (from.y - to.y) / k, 0};
  // Taking the camera by hand ends the following of a creature.
  if (auto* controller = cam->GetComponent<UnifiedCameraController>())
    if (controller->isTracking) controller->StopTracking();
  cam->transform().SetPosition(cam->transform().position() + d);
  // Units per real second, which OneTouch hands to Coast at the release: 0.5 units in 1/60 s is
  // 30. Unscaled time keeps it independent of the simulation speed.
  lastPanVelocity_ = d * (1 / Time::unscaledDeltaTime());
}

void MobileInputHandler::TwoTouches() {
  Camera* cam = mainCamera.Get();
  if (!cam) return;
  const Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
  const float distance = Vector2::Distance(a.position, b.position);
  const bool sameFingers = pinchFingers_[0] == a.fingerId && pinchFingers_[1] == b.fingerId;
  // A new or changed pair of fingers sets a fresh baseline without zooming, so swapping a finger
  // does not make the size jump.
  if (!sameFingers || a.phase == TouchPhase::Began || b.phase == TouchPhase::Began) {
    pinchFingers_[0] = a.fingerId;
    pinchFingers_[1] = b.fingerId;
    initialPinchDistance = distance;
    initialCameraSize = cam->orthographicSize;
    return;
  }
  if (a.phase != TouchPhase::Moved && b.phase != TouchPhase::Moved) return;
  // Reckoned from the baseline, not the previous frame, so errors do not add up. With a multiplier
  // of 0.01, spreading from 200 to 300 pixels takes a size of 5 to 4.
  const float size = initialCameraSize + (initialPinchDistance - distance) * pinchSpeedMultiplier;
  if (auto* controller = cam->GetComponent<UnifiedCameraController>()) {
    controller->SetZoom(size);
  } else {
    // A wide spread can bring the computed size to zero or below, so without a controller it is
    // clamped here.
    cam->orthographicSize = Mathf::Clamp(size, UnifiedCameraController::kPlainMinSize,
                                  UnifiedCameraController::kPlainMaxSize);
  }
}

void MobileInputHandler::HandleTap(Vector2 screen) {
  Camera* cam = mainCamera.Get();
  Creature* c = cam ? CreaturePicker::PickAtScreen(*cam, screen) : nullptr;
  if (!c) return;
  if (MessageDisplay* toast = MessageDisplay::Instance())
    toast->ShowMessage(fmt::format("{0}生物 - 血量:{1:.0f} 饥饿:{2:.0f}", ToString(c->creatureType),
                                   c->health, c->hunger),
                       MessageDisplay::kWhite, kTapToastSeconds);
}

// Empty ground does nothing and keeps the present selection.
void MobileInputHandler::HandleLongPress(Vector2 screen) {
  Camera* cam = mainCamera.Get();
  Creature* c = cam ? CreaturePicker::PickAtScreen(*cam, screen) : nullptr;
  if (!c) return;
  if (InteractionManager* info = InteractionManager::Instance()) info->ShowDetailedCreatureInfo(c);
}

// Objects can disappear during the waits, so the canvas is looked up only after the first two.
Routine MobileInputHandler::Hints() {
  co_await WaitFrame();
  co_await WaitSeconds(kHintsDelay);
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) {
    Log::Warning("MobileInputHandler: 无法找到Canvas，跳过创建操作提示");
    co_return;
  }
  // Removes a box left from an earlier run, so hints do not stack.
  if (Transform* old = canvas->transform().Find("MobileHints")) Destroy(old->gameObject());
  GameObject* box = UI::CreateObject("MobileHints", canvas);
  // 130 high, not 100: four lines of 14 at a line spacing of 1.3 need about
  // 104 inside the insets; the box grows downwards, its top where it was.
  UI::SetAnchored(box, {0, 1}, {140, -215}, {250, 130});
  UI::AddImage(box, {0, 0, 0, 0.6f});
  // Lets touches pass through the box to the world; the same group carries the fade below.
  box->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  GameObject* hints = UI::CreateObject("Hints", box);
  UI::SetStretched(hints, 15, 15, 10, 10);
  Text* text = UI::CreateSafeTextComponent(
      hints,
      "<color=#FFD700>点击</color> - 选择生物\n<color=#FFD700>长按</color> - 查看详情\n"
      "<color=#FFD700>双指</color> - 缩放视野\n<color=#FFD700>拖动</color> - 移动视角",
      14, Color{0.9f, 0.9f, 0.9f, 1}, TextAnchor::MiddleLeft);
  text->supportRichText = true;
  text->lineSpacing = 1.3f;
  // Held as a Ref because the canvas may be destroyed, with the box, while the coroutine waits; it
  // is tested again after each wait.
  Ref<GameObject> ref(box);
  co_await WaitSeconds(kHintsShown);
  for (float t = 0; t < kHintsFade; t += Time::deltaTime()) {
    GameObject* b = ref.Get();
    if (!b) co_return;
    // Falls evenly from 1: after 0.25 s the alpha is 0.75.
    if (auto* group = b->GetComponent<CanvasGroup>()) group->alpha = 1 - t / kHintsFade;
    co_await WaitFrame();
  }
  if (GameObject* b = ref.Get()) Destroy(b);
}

}  // namespace vd
