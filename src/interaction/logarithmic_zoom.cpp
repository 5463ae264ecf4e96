/*
 * Glides an orthographic camera's size on a log10 scale, so equal steps feel alike at every size.
 * Wheel, keys and SetZoomLevel move a target level; Update brings the current level towards it and
 * writes the camera. The last size written here is remembered, and a different size on the camera
 * means someone else set it. Update takes in such a size before reading input, so that new input
 * starts from what is shown.
 */
#include "interaction/logarithmic_zoom.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "interaction/unified_camera_controller.h"
#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/time.h"

namespace vd {
namespace {

constexpr float kSettled = 0.01f;
constexpr float kWheelDeadZone = 0.01f;

bool ShiftHeld() { return Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift); }

}  // namespace

// Prefers a camera on the same object, then the main one; looked up at each call and possibly
// null.
Camera* LogarithmicZoom::TheCamera() const {
  if (Camera* own = GetComponent<Camera>()) return own;
  return Camera::main();
}

float LogarithmicZoom::ClampLevel(float level) const {
  // log10 of size 0 is minus infinity and of a negative size NaN; both give the lowest level, and
  // only plus infinity gives the highest.
  if (!std::isfinite(level)) return level > 0 ? maxZoomLevel : minZoomLevel;
  return Mathf::Clamp(level, minZoomLevel, maxZoomLevel);
}

void LogarithmicZoom::SetZoomLevel(float logLevel, bool immediate) {
  targetZoomLevel = ClampLevel(logLevel);
  if (!immediate) return;
  currentZoomLevel = targetZoomLevel;
  zoomVelocity = 0;
  if (Camera* cam = TheCamera()) {
    cam->orthographicSize = std::pow(10.0f, currentZoomLevel);
    // Recorded so the next Update does not take this write for an outside change.
    lastWrittenSize_ = cam->orthographicSize;
  }
}

void LogarithmicZoom::SetActualZoom(float actualZoom, bool immediate) {
  SetZoomLevel(std::log10(actualZoom), immediate);
}

void LogarithmicZoom::ApplyWheel(float a) {
  if (!(std::fabs(a) > kWheelDeadZone)) return;
  // With sensitivity 1, a target of 0.5 and a wheel step of 0.45 give 0.05, which is within 0.1 of
  // snap 0 and becomes 0. Snap levels are not clamped again, so they must lie within the limits.
  targetZoomLevel = ClampLevel(targetZoomLevel - a * zoomSensitivity);
  for (float s : zoomSnaps) {
    if (std::fabs(targetZoomLevel - s) < snapThreshold) {
      targetZoomLevel = s;
      break;
    }
  }
  Log::Info("缩放输入: {0:.3f} -> 目标级别: {1:.2f} (目标大小: {2:.3f})", a, targetZoomLevel,
            std::pow(10.0f, targetZoomLevel));
}

// Ranges include their lower snap: with the default snaps -0.5 gives 1, 0 gives 2, and 1 or more
// gives 3. The snaps must ascend.
int LogarithmicZoom::IndexOfLevel(float level, const std::array<float, 4>& snaps) {
  for (size_t i = 0; i + 1 < snaps.size(); ++i)
    if (snaps[i] <= level && level < snaps[i + 1]) return static_cast<int>(i);
  return static_cast<int>(snaps.size()) - 1;
}

int LogarithmicZoom::GetCurrentZoomLevelIndex() const {
  return IndexOfLevel(currentZoomLevel, zoomSnaps);
}

const char* LogarithmicZoom::NameOfIndex(int index) {
  constexpr int n = static_cast<int>(std::size(kLevelNames));
  return index >= 0 && index < n ? kLevelNames[index] : "极限";
}

const char* LogarithmicZoom::GetZoomLevelName() const {
  return NameOfIndex(GetCurrentZoomLevelIndex());
}

void LogarithmicZoom::Start() {
  Camera* cam = TheCamera();
  if (!cam) return;
  // Current and target start equal, so the world's opening view does not glide.
  currentZoomLevel = targetZoomLevel = ClampLevel(std::log10(cam->orthographicSize));
  lastWrittenSize_ = cam->orthographicSize;
  Log::Info("对数缩放系统初始化: 当前级别 {0:.2f} (实际大小: {1:.3f})", currentZoomLevel,
            cam->orthographicSize);
}

void LogarithmicZoom::Update() {
  Camera* cam = TheCamera();
  if (!cam) return;
  // A size set from outside (the world's framing, the pinch fallback) is
  // where the next glide starts.
  if (cam->orthographicSize != lastWrittenSize_ && cam->orthographicSize > 0) {
    // Settled, the new size stays; mid-glide, the glide goes on from it.
    const bool settled = std::fabs(targetZoomLevel - currentZoomLevel) <= kSettled;
    currentZoomLevel = ClampLevel(std::log10(cam->orthographicSize));
    // A size set from 1 to 10 while settled makes both levels 1. During a glide to level 2 only
    // the current level becomes 1. A negative last size means no camera was seen before, so its
    // size is adopted whole.
    if (settled || lastWrittenSize_ < 0) targetZoomLevel = currentZoomLevel;
    zoomVelocity = 0;
    lastWrittenSize_ = cam->orthographicSize;
  }

  ApplyWheel(Input::mouseScrollDelta());

  {
    constexpr KeyCode kSnapKeys[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3,
                                     KeyCode::Alpha4};
    // Plain 1..3 set the simulation speed, so those snaps want Shift; 4 is
    // no speed key and snaps either way.
    const bool shift = ShiftHeld();
    for (size_t i = 0; i < std::size(kSnapKeys); ++i) {
      const bool free = kSnapKeys[i] == KeyCode::Alpha4;
      if ((shift || free) && Input::GetKeyDown(kSnapKeys[i])) {
        targetZoomLevel = zoomSnaps[i];
        Log::Info("快捷键缩放到级别: {0:.2f}", targetZoomLevel);
        break;
      }
    }
  }

  // Inside 0.01 of a level, about 2.3 percent of the size, the camera is no longer written.
  if (std::fabs(currentZoomLevel - targetZoomLevel) > kSettled) {
    const float dt = Time::deltaTime();
    if (useEaseInOut) {
      currentZoomLevel =
          Mathf::SmoothDamp(currentZoomLevel, targetZoomLevel, zoomVelocity, smoothTime,
                            std::numeric_limits<float>::infinity(), dt);
    } else {
      // Covers a share of the gap, 16 percent for 0.016 s at 0.1 smoothing; the clamp stops a long
      // frame from overshooting.
      currentZoomLevel += (targetZoomLevel - currentZoomLevel) * Mathf::Clamp01(dt / smoothTime);
    }
    cam->orthographicSize = std::pow(10.0f, currentZoomLevel);
    lastWrittenSize_ = cam->orthographicSize;
    if (auto* controller = GetComponent<UnifiedCameraController>())
      controller->OnZoomChanged(cam->orthographicSize);
  }

  const int index = GetCurrentZoomLevelIndex();
  // Starting at -1, this reports the first index too, and it also catches levels set immediately
  // or from outside.
  if (index != lastZoomLevelIndex) {
    lastZoomLevelIndex = index;
    if (auto* controller = GetComponent<UnifiedCameraController>())
      controller->OnZoomLevelChanged(index);
  }
}

}  // namespace vd
