/*
 * Computes the three flocking influences in one pattern: take the neighbours within radius_,
 * average a vector over them and normalise, with zero when none qualifies.
 */
#include "groups/group_behavior.h"

#include "platform/game_object.h"
#include "simulation/creature.h"

namespace vd {

Vector3 SeparationBehavior::CalculateGroupInfluence(const Creature& creature, NearbyView nearby) {
  const Vector3 at = creature.transform().position();
  Vector3 sum;
  int k = 0;
  for (const GroupNeighbor& n : nearby) {
    // A neighbour at distance 0 gives no direction and would divide by zero below.
    if (!(n.distance > 0 && n.distance < radius_)) continue;
    // Weighted by 1 / distance: a neighbour at 0.5 pushes four times as hard as one at 2.
    sum += (at - n.position).normalized() / n.distance;
    ++k;
  }
  return k > 0 ? (sum / static_cast<float>(k)).normalized() : Vector3{};
}

Vector3 CohesionBehavior::CalculateGroupInfluence(const Creature& creature, NearbyView nearby) {
  Vector3 sum;
  int k = 0;
  for (const GroupNeighbor& n : nearby) {
    if (!(n.distance < radius_)) continue;
    sum += n.position;
    ++k;
  }
  if (k == 0) return {};
  return (sum / static_cast<float>(k) - creature.transform().position()).normalized();
}

Vector3 AlignmentBehavior::CalculateGroupInfluence(const Creature&, NearbyView nearby) {
  Vector3 sum;
  int k = 0;
  for (const GroupNeighbor& n : nearby) {
    if (!(n.distance < radius_)) continue;
    sum += n.moveDirection;
    ++k;
  }
  return k > 0 ? (sum / static_cast<float>(k)).normalized() : Vector3{};
}

}  // namespace vd
