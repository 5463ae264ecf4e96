// Creature: birth, the frame's steps in their order, the decision, and the
// references between creatures (targets, attackers and their back-links).
//
// The rules live beside this file, one file each: creature_life.cpp (age,
// hunger, death), creature_movement.cpp (wandering, group steering and the
// creature's speed), creature_predation.cpp (hunting, biting, fleeing),
// creature_feeding.cpp (fruit and eggs), creature_breeding.cpp.
#include "simulation/creature.h"

#include "platform/game_object.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/creature_tally.h"
#include "simulation/species.h"

namespace vd {
namespace {

// The decision: prey keeps fleeing this long after the last bite; a hunter
// below kHurtHunterHealth hunts whatever its hunger.
constexpr float kEscapeMemoryTime = kGameConfigDefaults.escapeMemoryTime;
constexpr float kHurtHunterHealth = 50;

}  // namespace

void Creature::Initialize() {
  config = &GameConfig::Instance();
  health = config->baseHealth;
  hunger = config->baseHunger;
  wanderRadius = config->wanderRadius;
  baseSpeed = config->baseMoveSpeed;
  changeDirectionTime = config->changeDirectionTime;
  attackCooldown = config->attackCooldown;
  breedCooldown = config->breedCooldown;
  lastBreedTime = -breedCooldown;
  birthTime = Time::timeAsDouble();
  lifespan = config->creatureLifespan;
  startPosition = transform().position();
  ChooseNewDirection();

  int speedLevel = 0;
  if (const AttributeLevelSource* dna = Service<AttributeLevelSource>::Get()) {
    AttributeBoostLevels levels = dna->GetAttributeBoost(creatureType);
    speedLevel = levels.speedBoost;
    health = health + config->healthBoostPerLevel * static_cast<float>(levels.healthBoost);
  }
  ApplySpeedBoost(speedLevel);

  initialized_ = true;
  if (CreatureManager* registry = CreatureManager::Instance()) registry->RegisterCreature(this);
  InstallGroupBehavior();
  LifeEvents::Born(*this);
}

void Creature::InstallGroupBehavior() {
  // At birth, and for the living when the group skill is unlocked.
  GroupBehaviorInstaller* installer = Service<GroupBehaviorInstaller>::Get();
  if (groupCoordinator.Get() || !installer) return;
  if (!SkillUnlockedNow(creatureType, Species(creatureType).groupSkill)) return;
  GroupBehaviorInstaller::Installed installed = installer->Install(*this);
  groupCoordinator = installed.coordinator;
  groupSteering_ = installed.coordinator ? installed.steering : nullptr;
  groupSignals_ = installed.coordinator ? installed.signals : nullptr;
  groupTuning_ = installed.coordinator ? installed.tuning : nullptr;
  groupSteeringNow_ = installed.coordinator ? installed.steeringNow : nullptr;
}

void Creature::Update() {
  // A frozen clock (time scale 0) holds the creature as it is: no decision,
  // bite or breeding draw happens while the world is paused.
  if (!initialized_ || dead_ || Time::deltaTime() <= 0) return;
  if (!UpdateAge()) return;
  UpdateMovement();
  directionTimer -= Time::deltaTime();
  if (directionTimer <= 0) ChooseNewDirection();
  if (!UpdateHunger()) return;
  DecideAction();
}

void Creature::DecideAction() {
  // Nothing hunts a predator, so only prey flees. The time comes before the
  // attacker: most creatures were not bitten lately, and the attacker's
  // handle is far from the cache in a crowd.
  if (!IsPredator(creatureType) && Time::timeAsDouble() - lastAttackedTime < kEscapeMemoryTime &&
      currentAttacker.Get()) {
    Flee();
    return;  // a fleeing creature neither feeds nor breeds
  }
  const SpeciesTraits& s = Species(creatureType);
  switch (s.diet) {
    case Diet::Eggs:
      if (hunger > s.feedHunger) SeekEgg();
      break;
    case Diet::Fruit:
      if (hunger > s.feedHunger) SeekFruit();
      break;
    case Diet::Prey:
      // A hurt hunter hunts even when fed: each bite heals it.
      if (hunger > s.feedHunger || health < kHurtHunterHealth) Hunt();
      break;
    case Diet::None:
      break;
  }
  if (dead_) return;
  CheckBreeding();
}

// ---- References between creatures.

void Creature::SetCurrentTarget(Creature* target) {
  CreatureTally::TargetChanged(*this, target);
  currentTarget = target;
  targetTransformHint_ = target ? &target->transform() : nullptr;
  Relink(*this, &Creature::targetLink_, &Creature::huntedBy_, target);
}

void Creature::SetCurrentAttacker(Creature* attacker) {
  currentAttacker = attacker;
  attackerTransformHint_ = attacker ? &attacker->transform() : nullptr;
  Relink(*this, &Creature::attackerLink_, &Creature::attackedBy_, attacker);
}

void Creature::AnticipateUpdate() const {
  // The back-links hold living objects; the transform hints are addresses
  // only, and a prefetch of a stale address is harmless.
  for (const Creature* other : {targetLink_.to, attackerLink_.to}) {
    if (!other) continue;
    __builtin_prefetch(other);
    __builtin_prefetch(&other->health);
    __builtin_prefetch(&other->dead_);
  }
  // A position read takes the parent link and the local position, which
  // may straddle two lines.
  for (const void* hint : {targetTransformHint_, attackerTransformHint_}) {
    if (!hint) continue;
    __builtin_prefetch(hint);
    __builtin_prefetch(static_cast<const char*>(hint) + 20);
  }
  // The handles Update resolves first: in a crowd each is a miss of its own.
  if (targetLink_.to) ObjectTable::Prefetch(currentTarget.handle());
  if (attackerLink_.to) ObjectTable::Prefetch(currentAttacker.handle());
  // The group's steering: the coordinator's handle and what movement reads.
  if (groupSteering_) ObjectTable::Prefetch(groupCoordinator.handle());
  if (groupSteeringNow_) __builtin_prefetch(groupSteeringNow_);
}

void Creature::Relink(Creature& self, Backlink Creature::*link, Creature* Creature::*head,
                      Creature* to) {
  Backlink& l = self.*link;
  if (l.to == to) return;
  if (l.to) {
    if (l.prev)
      (l.prev->*link).next = l.next;
    else
      l.to->*head = l.next;
    if (l.next) (l.next->*link).prev = l.prev;
  }
  l = {};
  if (!to) return;
  l.to = to;
  l.next = to->*head;
  if (l.next) (l.next->*link).prev = &self;
  to->*head = &self;
}

void Creature::OnDestroy() {
  // A destroyed creature is no longer anyone's target or attacker (their
  // references read as missing), nor does it point at anyone.
  Relink(*this, &Creature::targetLink_, &Creature::huntedBy_, nullptr);
  Relink(*this, &Creature::attackerLink_, &Creature::attackedBy_, nullptr);
  while (huntedBy_) Relink(*huntedBy_, &Creature::targetLink_, &Creature::huntedBy_, nullptr);
  while (attackedBy_)
    Relink(*attackedBy_, &Creature::attackerLink_, &Creature::attackedBy_, nullptr);
  CreatureTally::HunterDestroyed(*this);
  // A dead creature left the registry when it died; only a living one that is
  // destroyed outright (a world being cleared) still has to leave it.
  if (dead_) return;
  LifeEvents::CreatureGone(*this);
  CreatureManager* registry = CreatureManager::Instance();
  if (registry && !registry->destroyPending()) registry->UnregisterCreature(this);
}

}  // namespace vd
