// Creature: one living animal of one species on the plane.
//
// A creature is built by GeometryCreator::CreateCreature, which sets its
// species and calls Initialize(). From then on, once per frame, it ages,
// moves inside the world limits and its home range, grows hungry, starves,
// decides what to do and checks for breeding, until it dies. Death hands the
// object to the ObjectPool; a dead creature is never brought back.
//
// The decision step starts the food chain: red creatures hunt green and
// yellow ones, the bitten flee, green creatures eat fruit, yellow ones eat
// eggs, and every species breeds. The searches behind these actions answer
// exactly as a scan of the cached snapshots would (the *ByScan versions are
// that scan), through spatial indexes and running counts.
//
// Invariants: `hunger` never drops below 0; a creature that dies during a
// step does nothing more in that frame; `moveDirection` has length 1 or 0.
// Fields are public because other rules (DNA boosts, skill effects, events,
// combat) write them directly, except `currentTarget` and `currentAttacker`,
// which are read freely but written only through SetCurrentTarget and
// SetCurrentAttacker: hunter counts follow them, and so do the back-links
// that let a death clear the references to the dead without a scan. The game
// sets `moveSpeed` only through the pace calls (ApplySpeedBoost and its
// neighbours), so that how fast a creature runs is decided in one file.
//
// The methods are defined by rule: creature.cpp (birth, the frame, the
// decision, references), creature_life.cpp, creature_movement.cpp (with the
// pace), creature_predation.cpp, creature_feeding.cpp, creature_breeding.cpp.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "simulation/game_config.h"
#include "simulation/game_enums.h"
#include "simulation/simulation_services.h"

namespace vd {

class Creature final : public Component {
 public:
  // Set by the builder before Initialize and fixed from then on (the
  // searches file creatures by species).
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
  double lastAttackTime = 0;
  Ref<Creature> currentAttacker;
  double lastAttackedTime = 0;
  double stunEndTime = 0;
  // The group behaviour component, when the creature takes part in one.
  Ref<Component> groupCoordinator;
  Vector3 moveDirection;
  float breedCooldown = 0;
  double lastBreedTime = 0;
  double birthTime = 0;
  float lifespan = 0;
  float baseSpeed = 0;
  const GameConfig* config = nullptr;

  Creature* CurrentTarget() const { return currentTarget.Get(); }
  Creature* CurrentAttacker() const { return currentAttacker.Get(); }
  double BirthTime() const { return birthTime; }
  float Lifespan() const { return lifespan; }
  void SetLifespan(float seconds) { lifespan = seconds; }
  Vector3 MoveDirection() const { return moveDirection; }
  float GetBaseSpeed() const { return baseSpeed; }
  // The steering view of the group coordinator, while it exists.
  GroupSteering* groupSteering() const { return groupCoordinator.Get() ? groupSteering_ : nullptr; }
  // The signal view of the group coordinator, while it exists.
  GroupSignalSender* groupSignals() const {
    return groupCoordinator.Get() ? groupSignals_ : nullptr;
  }
  // The tuning view of the group coordinator, while it exists.
  GroupTuning* groupTuning() const { return groupCoordinator.Get() ? groupTuning_ : nullptr; }
  void SetCurrentTarget(Creature* target);
  void SetCurrentAttacker(Creature* attacker);
  // True from death on (the object then sits in the pool or is destroyed).
  bool isDead() const { return dead_; }

  // Called once by the builder, after setting the species and the position.
  void Initialize();
  void Update() override;
  // Asks for the target and the attacker, which Update reads.
  void AnticipateUpdate() const override;
  void OnDestroy() override;

  // Ends this creature's life: clears every reference to it in the creature
  // snapshot and hands the object to the pool; LifeEvents tell how
  // it ended. Safe to call once only.
  void Die(DeathCause cause = DeathCause::Other, const Creature* killer = nullptr);

  // The pace, moveSpeed: the base speed raised by `speedLevel` DNA levels
  // (at birth, and again for every creature when a level is bought); the base
  // speed times `factor`; the current pace times `factor` (skill effects).
  void ApplySpeedBoost(int speedLevel);
  void SetSpeedOverBase(float factor);
  void ScaleSpeed(float factor);

  // Steps of the frame, public for the rules that build on them.
  void ChooseNewDirection();
  // Returns false when the creature died of age.
  bool UpdateAge();
  void UpdateMovement();
  // What the active event does to this creature's speed (predators run
  // faster during a hunting season); 1 without one.
  float EventSpeedFactor() const;
  // The group-weighted step direction and speed of this frame.
  void GroupSteeredStep(Vector3& direction, float& speed) const;
  float GroupInfluenceWeight() const;
  // The same for a group of `groupSize`.
  float GroupInfluenceWeight(int groupSize) const;
  // Returns false when the creature starved to death.
  bool UpdateHunger();
  void DecideAction();

  // Actions started by the decision step.
  void Flee();
  void SeekEgg();
  void SeekFruit();
  void Hunt();
  void CheckBreeding();

  // Breeding, in the check's order: the chance of this frame, then the attempt
  // (a partner and the eggs), then one egg laid.
  float BreedingChance() const;
  // A chance drawn once per logic frame (breeding), for a frame at `timeScale`:
  // the chance of at least one success in `timeScale` frames at 1x, so the
  // world does per game second what it does at 1x. At 1x, `p` itself.
  static float ChancePerFrame(float p, float timeScale);
  void TryReproduce();
  void LayEgg();

  // The searches of the actions, each returning a snapshot index or -1: the
  // nearest living green or yellow creature below `radius` (prey); the first
  // creature of the species fit to breed below 100 (partner); the nearest
  // fruit below 100; the nearest egg below 100 this creature may eat.
  int FindPrey(float radius);
  int FindPartner();
  int FindFruit();
  int FindEgg();
  int FindPreyByScan(float radius);
  int FindPartnerByScan();
  int FindFruitByScan();
  int FindEggByScan();
  // Red creatures of the snapshot other than this one chasing `target`.
  int OtherHuntersOf(const Creature& target);

  // Gives the creature its group coordinator and its species' group
  // behaviour when it has none and its species' group skill is unlocked.
  void InstallGroupBehavior();

 private:
  friend class CreatureManager;
  friend class CreatureTally;
  // Membership in the list of creatures that point at `to` (by target or by
  // attacker): an intrusive doubly linked list headed in `to`.
  struct Backlink {
    Creature* to = nullptr;
    Creature* prev = nullptr;
    Creature* next = nullptr;
  };
  static void Relink(Creature& self, Backlink Creature::*link, Creature* Creature::*head,
                     Creature* to);
  void ReleaseReferencesToMe();
  void ScanReferencesToMe();
  // A hunter above this hunger searches farther and runs faster.
  static constexpr float kExtremeHunger = 80;
  // The pace of the actions: at rest (a chase or a flight over), chasing a
  // prey `distance` away, fleeing.
  void Rest();
  void RunAtHuntSpeed(float distance);
  void RunAtEscapeSpeed();
  void Chase(Creature& target);
  void Bite(Creature& target);
  bool IsPrey(const Creature& other) const;
  bool IsPartner(const Creature& other) const;
  bool MayEat(const GameObject& egg) const;
  Handle registeredWith_;  // the registry whose lists hold this creature
  // Its places in that registry's list of all creatures and of its species.
  int registeredAt_ = -1;
  int registeredInSpeciesAt_ = -1;
  bool initialized_ = false;
  bool dead_ = false;
  GroupSteering* groupSteering_ = nullptr;
  GroupSignalSender* groupSignals_ = nullptr;
  GroupTuning* groupTuning_ = nullptr;
  const GroupSteering::SteeringState* groupSteeringNow_ = nullptr;  // read while the coordinator lives
  // Hunter counts (CreatureTally): the tally epoch in which this red creature
  // is listed and the target it is counted for; the hunters counted on this
  // creature and the epoch of that count.
  uint64_t tallyEpoch_ = 0;
  Ref<Creature> countedTarget_;
  uint64_t huntersEpoch_ = 0;
  int huntersOnMe_ = 0;
  Backlink targetLink_, attackerLink_;
  // Where the target's and the attacker's transforms were when they were
  // set: only ever prefetched, never read (they may be gone since).
  const void* targetTransformHint_ = nullptr;
  const void* attackerTransformHint_ = nullptr;
  Creature* huntedBy_ = nullptr;    // creatures whose currentTarget is this one
  Creature* attackedBy_ = nullptr;  // creatures whose currentAttacker is this one
};

}  // namespace vd
