// Creature: wandering inside the world limits and the home range, the pull of
// its group, and its speed.
//
// Speed: moveSpeed is the creature's own pace, before the active event's
// factor and the group's pull, which UpdateMovement applies at every step.
// The game sets it only through the calls of the "Pace" section below, so
// every rule that decides how fast a creature runs is found there: the DNA
// level's boost, the skills' factors, the chase, the flight and the rest.
#include "simulation/creature.h"

#include "platform/game_object.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/species.h"

namespace vd {
namespace {

// A new wander direction holds for changeDirectionTime, give or take this.
constexpr float kDirectionTimeJitter = 1;

// Group steering: the group's pull counts once it is longer than this; a
// group smaller than kSmallGroup pulls with kSmallGroupFactor of its weight;
// a fleeing group pulls every species hard and fast.
constexpr float kMinGroupInfluence = 0.1f;
constexpr int kSmallGroup = 3;
constexpr float kSmallGroupFactor = 0.7f;
constexpr float kFleeingGroupWeight = 0.8f;
constexpr float kFleeingGroupSpeedFactor = 1.5f;
// Group steering may at most double a creature's speed.
constexpr float kMaxSpeedFactor = 2;

// Where the creatures stay when no world is current, and how far inside a
// limit their body keeps (a share of their scale, at least kMinLimit from the
// centre).
constexpr float kFallbackHalfExtent = CreatureManager::kDefaultWorldSize / 2;
constexpr float kBodyRadiusPerScale = 0.25f;
constexpr float kMinLimit = 0.5f;

// A creature stops chasing, or fleeing, at this speed.
constexpr float kRestSpeed = 1;

// Chasing: the speed falls with the distance to the prey, in bands below
// kNearDistance and kMidDistance; an extremely hungry hunter runs faster.
constexpr float kNearDistance = 5;
constexpr float kMidDistance = 20;
constexpr float kHuntSpeedNear = kGameConfigDefaults.huntSpeedNear;
constexpr float kHuntSpeedMid = kGameConfigDefaults.huntSpeedMid;
constexpr float kHuntSpeedFar = kGameConfigDefaults.huntSpeedFar;
constexpr float kExtremeHungerSpeedBonus = kGameConfigDefaults.extremeHungerSpeedBonus;

// Fleeing: the speed falls with the fugitive's health, in bands above
// kHealthy, kLightlyHurt and kHeavilyHurt.
constexpr float kHealthy = 75;
constexpr float kLightlyHurt = 50;
constexpr float kHeavilyHurt = 25;
constexpr float kEscapeSpeedHealthy = kGameConfigDefaults.escapeSpeedHealthy;
constexpr float kEscapeSpeedLight = kGameConfigDefaults.escapeSpeedLight;
constexpr float kEscapeSpeedHeavy = kGameConfigDefaults.escapeSpeedHeavy;
constexpr float kEscapeSpeedDying = kGameConfigDefaults.escapeSpeedDying;

}  // namespace

void Creature::ChooseNewDirection() {
  float x = Random::Range(-1.0f, 1.0f);
  float y = Random::Range(-1.0f, 1.0f);
  moveDirection = Vector3(x, y, 0).normalized();
  directionTimer = changeDirectionTime + Random::Range(-kDirectionTimeJitter, kDirectionTimeJitter);
}

float Creature::GroupInfluenceWeight() const {
  const GroupSteering* g = groupSteering();
  return GroupInfluenceWeight(g ? g->GroupSize() : kSmallGroup);
}

float Creature::GroupInfluenceWeight(int groupSize) const {
  const SpeciesTraits& s = Species(creatureType);
  bool engaged = true;
  if (s.engagement == GroupEngagement::WhileAttacked) engaged = currentAttacker.Get() != nullptr;
  if (s.engagement == GroupEngagement::WhileChasing) engaged = currentTarget.Get() != nullptr;
  float w = s.calmWeight;
  if (engaged)
    w = !s.engagedSkill.empty() && SkillUnlockedNow(creatureType, s.engagedSkill)
            ? s.engagedSkillWeight
            : s.engagedWeight;
  if (groupSize < kSmallGroup) w *= kSmallGroupFactor;
  return w;
}

void Creature::GroupSteeredStep(Vector3& direction, float& speed) const {
  const GroupSteering* g = groupSteering();
  if (!g) return;
  const GroupSteering::SteeringState now =
      groupSteeringNow_ ? *groupSteeringNow_ : g->SteeringNow();
  const Vector3 influence = now.influence;
  float w = GroupInfluenceWeight(now.groupSize);
  const GroupState state = now.state;
  const SpeciesTraits& s = Species(creatureType);
  if (state == GroupState::Fleeing) {
    w = kFleeingGroupWeight;
    speed *= kFleeingGroupSpeedFactor;
  } else if (s.hasDrivenState && state == s.drivenState) {
    w = s.drivenWeight;
    speed *= s.drivenSpeedFactor;
  }
  if (influence.magnitude() > kMinGroupInfluence) {
    float c = Mathf::Clamp01(w);
    direction = (direction + (influence - direction) * c).normalized();
  }
}

float Creature::EventSpeedFactor() const {
  // Read at every step rather than written into moveSpeed: the actions set
  // moveSpeed afresh all the time, so a factor written once would be lost at
  // the next chase, and one taken back at the end would slow whoever was
  // born or re-levelled in between.
  if (Species(creatureType).diet != Diet::Prey) return 1;
  if (const EcoEventSource* events = Service<EcoEventSource>::Get())
    if (auto strength = events->ActiveEffectStrength(EcoEventType::Predation)) return *strength;
  return 1;
}

void Creature::UpdateMovement() {
  if (Time::timeAsDouble() < stunEndTime) return;
  Vector3 direction = moveDirection;
  const float ownSpeed = moveSpeed * EventSpeedFactor();
  float speed = ownSpeed;
  GroupSteeredStep(direction, speed);
  speed = std::min(speed, kMaxSpeedFactor * ownSpeed);

  Transform& t = transform();
  Vector3 from = t.position();
  Vector3 to = from + direction * speed * Time::deltaTime();
  Vector2 bounds = WorldArea::HalfExtents(kFallbackHalfExtent);
  float r = kBodyRadiusPerScale * t.lossyScale().x;
  float lx = std::max(bounds.x - r, kMinLimit);
  float ly = std::max(bounds.y - r, kMinLimit);
  to.x = Mathf::Clamp(to.x, -lx, lx);
  to.y = Mathf::Clamp(to.y, -ly, ly);
  // Touching a limit turns the creature back, so it never slides along a border.
  if (!(to.x > -lx && to.x < lx)) moveDirection.x = -moveDirection.x;
  if (!(to.y > -ly && to.y < ly)) moveDirection.y = -moveDirection.y;
  t.SetPosition(to);

  if (Vector3::Distance(to, startPosition) > wanderRadius)
    moveDirection = (startPosition - to).normalized();
}

// ---- Pace.

void Creature::ApplySpeedBoost(int speedLevel) {
  // The record in force now (a purchase re-levels creatures born under
  // another one with today's numbers).
  const GameConfig& c = GameConfig::Instance();
  moveSpeed = c.baseMoveSpeed * (1 + c.speedBoostPerLevel * static_cast<float>(speedLevel));
}

void Creature::SetSpeedOverBase(float factor) {
  moveSpeed = baseSpeed * factor;
}

void Creature::ScaleSpeed(float factor) {
  moveSpeed *= factor;
}

void Creature::Rest() {
  moveSpeed = kRestSpeed;
}

void Creature::RunAtHuntSpeed(float distance) {
  moveSpeed = distance < kNearDistance ? kHuntSpeedNear
                                       : (distance < kMidDistance ? kHuntSpeedMid : kHuntSpeedFar);
  if (hunger > kExtremeHunger) moveSpeed += kExtremeHungerSpeedBonus;
}

void Creature::RunAtEscapeSpeed() {
  moveSpeed = health > kHealthy       ? kEscapeSpeedHealthy
              : health > kLightlyHurt ? kEscapeSpeedLight
              : health > kHeavilyHurt ? kEscapeSpeedHeavy
                                      : kEscapeSpeedDying;
}

}  // namespace vd
