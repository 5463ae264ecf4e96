// Orthographic camera: orthographicSize is half the visible height in world
// units; the visible width follows the screen's aspect ratio. Screen
// coordinates are pixels with the origin at the bottom-left, as touch and
// mouse positions are reported.
#pragma once

#include "platform/component.h"
#include "platform/math.h"

namespace vd {

class Camera : public Component {
 public:
  bool orthographic = true;
  float orthographicSize = 5;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  // The first enabled camera on an active object tagged "MainCamera".
  static Camera* main();

  float aspect() const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // World units per screen pixel.
  float UnitsPerPixel() const;
};

}  // namespace vd
