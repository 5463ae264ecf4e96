/*
 * Turns a screen size into one canvas scale, either the fixed factor or a blend of the two size
 * ratios.
 */
#include "platform/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

namespace vd {

float CanvasScaler::ComputeScaleFactor(int w, int h) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize || referenceResolution.x <= 0 ||
      referenceResolution.y <= 0)
    return scaleFactor > 0 ? scaleFactor : 1.0f;
  // The floor of 1 pixel keeps the logarithm finite when the screen reports zero width.
  const float lw = std::log2(static_cast<float>(std::max(w, 1)) / referenceResolution.x);
  const float lh = std::log2(static_cast<float>(std::max(h, 1)) / referenceResolution.y);
  const float m = Mathf::Clamp01(matchWidthOrHeight);
  return std::exp2(lw + (lh - lw) * m);
}

}  // namespace vd
