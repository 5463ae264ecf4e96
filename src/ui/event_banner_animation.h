// EventBannerAnimation: the slide and fade of an event banner, which then
// removes its own object.
//
// Made on the banner right after its rectangle is placed. At once the banner
// is see-through and 100 above its place, so it never shows for a frame
// where it does not belong. For the first half second it slides down into
// place while it fades in; for the last half second of displayDuration it
// slides back up while it fades out; then the banner is destroyed. Every
// step is scaled game time: a paused world holds the banner where it is.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"

namespace vd {

class CanvasGroup;

class EventBannerAnimation : public Component {
 public:
  static constexpr float kSlide = 100;  // reference pixels above its place
  static constexpr float kFade = 0.5f;  // seconds in and out

  float displayDuration = 3;
  float elapsed = 0;

  void Awake() override;
  void Update() override;

 private:
  void Place(float opacity, float offset);

  Ref<CanvasGroup> group_;
  Vector2 home_;
};

}  // namespace vd
