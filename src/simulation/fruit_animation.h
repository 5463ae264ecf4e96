// FruitAnimation: the hop of a new fruit from the top of its tree to its
// landing spot.
//
// Over `animationTime` seconds the fruit moves along the straight line from
// `startPosition` to `targetPosition` while two arcs of `bounceHeight` lift it
// (it touches down half way), turns once about z, and shows `targetScale`
// from the first frame on. At the end it sits on the landing spot at
// `targetScale` and the component removes itself. Positions are world
// positions; scales are local (relative to the tree the fruit hangs from).
// A fruit put away in the pool mid-hop drops its hop, so a reused fruit never
// resumes an old one.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "simulation/geometry_creator.h"

namespace vd {

class FruitAnimation : public Component {
 public:
  static constexpr float kLift = 0.3f;  // the hop starts this far above the tree

  Vector3 targetPosition;
  Vector3 startPosition;
  float animationTime = 0.5f;
  float currentTime = 0;
  bool isAnimating = false;
  float bounceHeight = 0.5f;
  float startScale = 0.1f;
  // The fruit's own scale, shown from the first hop frame on.
  float targetScale = GeometryCreator::kFruitScale;

  void StartFruitAnimation(Vector3 treePosition, Vector3 finalPosition);
  void Update() override;
  void OnDisable() override;

  // Height above the straight path at progress t in [0, 1), before
  // `bounceHeight`: two arcs meeting at t = 0.5.
  static float ArcHeight(float t);

 private:
  void MoveTo(Vector3 position);
};

}  // namespace vd
