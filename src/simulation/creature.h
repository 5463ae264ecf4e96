// Creature: one living animal of one species on the plane.
//
// A creature is built by GeometryCreator::CreateCreature, which sets its
// species and calls Initialize(). From then on, once per frame, it ages,
// moves inside the world limits and its home range, grows hungry, starves,
// decides what to do and checks for breeding, until it dies. Death hands the
// object to the ObjectPool; a dead creature is never brought back.
//
// Invariants: `hunger` never drops below 0; a creature that dies during a
// step does nothing more in that frame; `moveDirection` has length 1 or 0.
// Fields are public because other rules (DNA boosts, skill effects, events,
// combat) write them directly.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "simulation/game_config.h"
#include "simulation/game_enums.h"
#include "simulation/simulation_services.h"

namespace vd {

class Creature : public Component {
 public:
  CreatureType creatureType = CreatureType::Red;
  float health = 0;
  float hunger = 0;
  float moveSpeed = 0;
  float wanderRadius = 0;
  float changeDirectionTime = 0;
  float directionTimer = 0;
  Vector3 startPosition;
  Ref<Creature> currentTarget;
  float attackCooldown = 0;
  float lastAttackTime = 0;
  Ref<Creature> currentAttacker;
  float lastAttackedTime = 0;
  float stunEndTime = 0;
  // The group behaviour component, when the creature takes part in one.
  Ref<Component> groupCoordinator;
  Vector3 moveDirection;
  float breedCooldown = 0;
  float lastBreedTime = 0;
  float birthTime = 0;
  float lifespan = 0;
  float baseSpeed = 0;
  const GameConfig* config = nullptr;

  Creature* CurrentTarget() const { return currentTarget.Get(); }
  Creature* CurrentAttacker() const { return currentAttacker.Get(); }
  float BirthTime() const { return birthTime; }
  float Lifespan() const { return lifespan; }
  void SetLifespan(float seconds) { lifespan = seconds; }
  Vector3 MoveDirection() const { return moveDirection; }
  float GetBaseSpeed() const { return baseSpeed; }
  // The steering view of the group coordinator, while it exists.
  GroupSteering* groupSteering() const { return groupCoordinator.Get() ? groupSteering_ : nullptr; }
  // True from death on (the object then sits in the pool or is destroyed).
  bool isDead() const { return dead_; }

  // Called once by the builder, after setting the species and the position.
  void Initialize();
  void Update() override;
  void OnDestroy() override;

  // Ends this creature's life: clears every reference to it in the creature
  // snapshot and hands the object to the pool. Safe to call once only.
  void Die();

  // Group behaviour installer (the group layer registers one at start-up).
  static void SetGroupBehaviorInstaller(GroupBehaviorInstaller* installer);

  // Steps of the frame, public for the rules that build on them.
  void ChooseNewDirection();
  // Returns false when the creature died of age.
  bool UpdateAge();
  void UpdateMovement();
  // The group-weighted step direction and speed of this frame.
  void GroupSteeredStep(Vector3& direction, float& speed) const;
  float GroupInfluenceWeight() const;
  // Returns false when the creature starved to death.
  bool UpdateHunger();
  void DecideAction();

  // Actions started by the decision step.
  void Flee();
  void SeekEgg();
  void SeekFruit();
  void Hunt();
  void CheckBreeding();

 private:
  friend class CreatureManager;
  void InstallGroupBehavior();
  Handle registeredWith_;  // the registry whose lists hold this creature
  bool initialized_ = false;
  bool dead_ = false;
  GroupSteering* groupSteering_ = nullptr;
};

}  // namespace vd
