/*
 * Runs a banner's entrance, hold and exit from one clock. Each frame adds scaled time, picks the
 * phase from the total and passes an opacity and a height to Place, which measures from the
 * position stored on waking.
 */
#include "ui/event_banner_animation.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace vd {

void EventBannerAnimation::Awake() {
  home_ = RectTransform::Of(gameObject())->anchoredPosition;
  CanvasGroup* g = gameObject()->GetComponent<CanvasGroup>();
  if (!g) g = gameObject()->AddComponent<CanvasGroup>();
  group_ = g;
  Place(0, kSlide);
}

void EventBannerAnimation::Place(float opacity, float offset) {
  if (CanvasGroup* g = group_.Get()) g->alpha = std::clamp(opacity, 0.0f, 1.0f);
  RectTransform::Of(gameObject())->anchoredPosition = {home_.x, home_.y + offset};
}

void EventBannerAnimation::Update() {
  elapsed += Time::deltaTime();
  if (elapsed >= displayDuration) {
    Destroy(gameObject());
    return;
  }
  if (elapsed < kFade) {
    Place(2 * elapsed, kSlide - kSlide * std::min(2 * elapsed, 1.0f));
  } else if (elapsed > displayDuration - kFade) {
    // t goes from 0 to 1 over the closing fade: with a duration of 3 and elapsed at 2.75, t is
    // 0.5, giving half opacity 50 above home.
    const float t = 2 * (elapsed - (displayDuration - kFade));
    Place(1 - t, kSlide * std::min(t, 1.0f));
  } else {
    Place(1, 0);
  }
}

}  // namespace vd
