/*
 * StartFruitAnimation puts the fruit at its start and arms the hop, Update moves it by elapsed
 * time, and landing or being disabled ends it and removes the component.
 */
#include "simulation/fruit_animation.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/time.h"

namespace vd {
namespace {

// A hopping fruit turns once on its way down.
constexpr float kHopTurnDegrees = 360;

}  // namespace

// At t = 0.25 and t = 0.75 the height is 1, at t = 0.5 it is 0. The second half mirrors b, which
// keeps the sine from going negative.
float FruitAnimation::ArcHeight(float t) {
  const float b = 2 * t;
  return b <= 1 ? std::sin(Mathf::PI * b) : std::sin(Mathf::PI * (2 - b));
}

void FruitAnimation::MoveTo(Vector3 position) {
  transform().SetPosition(position);
}

void FruitAnimation::StartFruitAnimation(Vector3 treePosition, Vector3 finalPosition) {
  targetPosition = finalPosition;
  startPosition = treePosition + Vector3(0, kLift, 0);
  currentTime = 0;
  targetScale = GeometryCreator::kFruitScale;
  isAnimating = true;
  MoveTo(startPosition);
  transform().SetLocalScale({startScale, startScale, startScale});
}

void FruitAnimation::Update() {
  if (!isAnimating) return;
  currentTime += Time::deltaTime();
  const float t = currentTime / animationTime;
  // A long frame can overshoot, so the fruit is set exactly on its target.
  if (t >= 1) {
    MoveTo(targetPosition);
    transform().SetLocalScale({targetScale, targetScale, targetScale});
    // Cleared before Destroy, so that OnDisable finds no hop to end.
    isAnimating = false;
    Destroy(this);
    return;
  }
  const float h = ArcHeight(t);
  MoveTo(startPosition + (targetPosition - startPosition) * t + Vector3(0, h * bounceHeight, 0));
  transform().SetLocalScale({targetScale, targetScale, targetScale});
  transform().SetRotation(t * kHopTurnDegrees);
}

void FruitAnimation::OnDisable() {
  if (!isAnimating) return;
  isAnimating = false;
  Destroy(this);
}

}  // namespace vd
