// Group behaviours: the named steering rules that a creature's group
// coordinator weighs into one group influence, and the three flocking rules
// every species shares.
//
// A behaviour is asked for its influence once a frame with the creature and
// the coordinator's view of its neighbours: the living creatures of its
// nearby list as they stood when the coordinator looked this frame (a dead
// one is never in it). Influences are unit vectors or zero, except where a
// behaviour scales its own (the stampede's is of length 2); the coordinator
// normalises the weighted sum.
#pragma once

#include <algorithm>
#include <span>

#include "platform/math.h"
#include "platform/object.h"
#include "simulation/game_enums.h"

namespace vd {

class Creature;

// One living neighbour of the coordinator's creature, as it stood when the
// coordinator looked; its pointer holds for the frame.
struct GroupNeighbor {
  Creature* creature = nullptr;
  Vector3 position;
  Vector3 moveDirection;
  float distance = 0;  // from the coordinator's creature
  float hunger = 0;
  CreatureType type = CreatureType::Red;
  int order = 0;  // its place in the creature snapshot
};
using NearbyView = std::span<const GroupNeighbor>;

class IGroupBehavior {
 public:
  virtual ~IGroupBehavior() = default;
  virtual Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) = 0;
  virtual float GetWeight() const = 0;
  virtual bool IsEnabled() const = 0;
  // After the influence was used this frame, with the scaled frame time.
  virtual void UpdateBehavior(float deltaTime) = 0;
};

class BaseGroupBehavior : public IGroupBehavior {
 public:
  // A behaviour's own starting weight may exceed 1; SetWeight keeps 0..1.
  float weight = 1;
  bool enabled = true;

  float GetWeight() const override { return weight; }
  bool IsEnabled() const override { return enabled; }
  void UpdateBehavior(float) override {}
  void SetWeight(float newWeight) { weight = std::clamp(newWeight, 0.0f, 1.0f); }
  void SetEnabled(bool isEnabled) { enabled = isEnabled; }
};

// A flocking rule's radius is at least this.
inline constexpr float kMinFlockingRadius = 0.1f;

// A flocking rule: it reads the neighbours closer than its radius.
class FlockingBehavior : public BaseGroupBehavior {
 protected:
  FlockingBehavior(float radius, float startWeight) {
    SetRadius(radius);
    weight = startWeight;
  }
  void SetRadius(float r) { radius_ = std::max(r, kMinFlockingRadius); }
  float radius_ = 0;
};

// Away from the neighbours closer than the radius, the nearer the harder.
class SeparationBehavior final : public FlockingBehavior {
 public:
  explicit SeparationBehavior(float radius, float startWeight = 1.5f)
      : FlockingBehavior(radius, startWeight) {}
  float separationRadius() const { return radius_; }
  void SetSeparationRadius(float r) { SetRadius(r); }
  Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) override;
};

// Towards the mean position of the neighbours closer than the radius.
class CohesionBehavior final : public FlockingBehavior {
 public:
  explicit CohesionBehavior(float radius, float startWeight = 1)
      : FlockingBehavior(radius, startWeight) {}
  float cohesionRadius() const { return radius_; }
  void SetCohesionRadius(float r) { SetRadius(r); }
  Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) override;
};

// Along the mean heading of the neighbours closer than the radius.
class AlignmentBehavior final : public FlockingBehavior {
 public:
  explicit AlignmentBehavior(float radius, float startWeight = 1)
      : FlockingBehavior(radius, startWeight) {}
  float alignmentRadius() const { return radius_; }
  void SetAlignmentRadius(float r) { SetRadius(r); }
  Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) override;
};

}  // namespace vd
