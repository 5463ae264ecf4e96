/*
 * Runs two independent fades, tint and alpha, from stored end points, start time and duration.
 * Nothing ticks: the current value is worked out whenever it is asked for.
 */
#include "platform/ui/graphic.h"

#include "platform/time.h"

namespace vd {
namespace {
float Progress(double start, float duration) {
  if (duration <= 0) return 1;
  return Mathf::Clamp01(static_cast<float>((Time::unscaledTimeAsDouble() - start) / duration));
}
}  // namespace

void Graphic::CrossFadeColor(Color target, float duration) {
  // Repeating a target already reached does nothing; repeating it mid-fade restarts the clock from
  // the tint shown now.
  if (target == tintTo_ && Progress(tintStart_, tintDuration_) >= 1) return;
  // Must come before the other fields change, since currentTint() reads them.
  tintFrom_ = currentTint();
  tintTo_ = target;
  tintStart_ = Time::unscaledTimeAsDouble();
  tintDuration_ = duration;
}

void Graphic::CrossFadeAlpha(float alpha, float duration) {
  alphaFrom_ = currentFadeAlpha();
  alphaTo_ = alpha;
  alphaStart_ = Time::unscaledTimeAsDouble();
  alphaDuration_ = duration;
}

Color Graphic::currentTint() const {
  return Color::Lerp(tintFrom_, tintTo_, Progress(tintStart_, tintDuration_));
}

float Graphic::currentFadeAlpha() const {
  return Mathf::Lerp(alphaFrom_, alphaTo_, Progress(alphaStart_, alphaDuration_));
}

}  // namespace vd
