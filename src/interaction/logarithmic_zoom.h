// LogarithmicZoom: the camera's zoom on a logarithmic scale.
//
// The zoom level is L = log10(orthographic size), kept within
// [minZoomLevel, maxZoomLevel]. The wheel and the zoom operations move a
// target level; each frame the current level glides towards it with a
// critically damped spring on the scaled frame time, and the camera's size
// follows. A wheel target that lands within snapThreshold of a snap level
// takes that level. The main row's 1..4 jump to the snap levels: 4 alone,
// 1..3 with Shift (the plain 1..3 set the simulation speed).
//
// A size written by someone else while the zoom is settled is adopted as the
// new current and target level, so a later glide starts from what is shown
// and never jumps back. Index changes are reported to the camera controller
// on the same object.
#pragma once

#include <array>

#include "platform/component.h"

namespace vd {

class Camera;

class LogarithmicZoom : public Component {
 public:
  static constexpr const char* kLevelNames[] = {"微观", "细节", "正常", "宏观", "超宏观"};

  float zoomSensitivity = 1;
  float minZoomLevel = -3;
  float maxZoomLevel = 2;
  float smoothTime = 0.1f;
  std::array<float, 4> zoomSnaps{-2, -1, 0, 1};
  float snapThreshold = 0.1f;
  bool useEaseInOut = true;

  float currentZoomLevel = 0;
  float targetZoomLevel = 0;
  float zoomVelocity = 0;
  int lastZoomLevelIndex = -1;

  void SetZoomLevel(float logLevel, bool immediate);
  void SetActualZoom(float actualZoom, bool immediate);
  // The level clamped into the limits (a non-finite level gives the lowest).
  float ClampLevel(float level) const;
  // Wheel axis `a`: the target moves by -a * sensitivity, clamped, then snaps.
  void ApplyWheel(float a);
  static int IndexOfLevel(float level, const std::array<float, 4>& snaps);
  int GetCurrentZoomLevelIndex() const;
  const char* GetZoomLevelName() const;
  static const char* NameOfIndex(int index);

  void Start() override;
  void Update() override;

 private:
  Camera* TheCamera() const;
  float lastWrittenSize_ = -1;
};

}  // namespace vd
