// CanvasScaler: sets its canvas's scale factor from the screen size.
//
// ScaleWithScreenSize blends the width ratio (screen / reference) and the
// height ratio in log space by matchWidthOrHeight (0: width, 1: height), so
// a match of 0.5 on a screen twice as wide and equally high scales by
// sqrt(2). ConstantPixelSize uses scaleFactor as is.
#pragma once

#include "platform/component.h"
#include "platform/math.h"

namespace vd {

class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  Vector2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0;
  float scaleFactor = 1;

  float ComputeScaleFactor(int screenWidth, int screenHeight) const;
};

}  // namespace vd
