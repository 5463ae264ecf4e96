// The species' group behaviours: each registers five named behaviours with
// its creature's coordinator on its first frame (separation, cohesion and
// alignment with the species' radii and weights, and two of its own) and
// runs its species' tactic every frame, from the coordinator's view of the
// neighbours:
//   red packs name a common prey (with "coordinated_attack"), and each
//     member takes a place on a ring around it (the hunting formation);
//   green herds watch for predators (with "vigilance_network" they raise
//     the alarm) and run together (with "stampede");
//   yellow swarms share their memories (with "swarm_intelligence") and
//     decide together whether to flee, forage or wander
//     (with "collective_decision").
//
// A stampede: a Danger signal that reaches a green creature with "stampede"
// sets it running for 5 s (Fleeing until its group's next state update) and,
// when it was calm, it tells the greens within 15 of it in turn (the relay),
// so the alarm spreads through the herd and ends: one already running is only
// kept running 5 s more, and a relay passes by the greens this alarm has
// reached already (each is told of it once). A creature does not hear its own signal; the one
// that raises the alarm runs when a neighbour's relay reaches it.
//
// Rules act only on living creatures: every neighbour read comes from the
// coordinator's view of the living, a prey or member that has died since is
// passed over, and a dead creature's own components no longer run.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "groups/group_behavior.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "simulation/game_enums.h"

namespace vd {

class Creature;
class GroupBehaviorCoordinator;
class GroupMemorySystem;
class GroupStateManager;

// What the group tactics did since the simulation context was reset.
struct GroupEventCounts {
  int64_t preyShared = 0;      // a red named a prey to at least one pack member
  int64_t packMembersTold = 0;  // members given that prey
  int64_t watches = 0;         // frames a vigilant green saw a predator and raised the alarm
  int64_t stampedes = 0;       // greens that started running
  int64_t memoriesShared = 0;  // places given to a neighbour's memory
  int64_t decisions = 0;       // collective decisions taken
  int64_t signals = 0;         // signals received
};
GroupEventCounts& GroupEvents();

// The part every species' behaviour shares.
class SpeciesGroupBehavior : public Component {
 public:
  void Awake() override;
  void Start() override;
  // Registered its behaviours (its first frame has come).
  bool started() const { return started_; }
  Creature* creature() const;
  GroupBehaviorCoordinator* coordinator() const;

  // The tactic of one frame, run by the coordinator with its view.
  virtual void Tactic(NearbyView nearby) = 0;
  // Told of a danger at `source` by another creature.
  virtual void OnDanger(Vector3 source);

 protected:
  virtual void RegisterBehaviors() = 0;
  bool SkillUnlocked(std::string_view skillId) const;
  void SetState(GroupState state) const;

 private:
  Ref<Creature> creature_;
  Ref<GroupBehaviorCoordinator> coordinator_;
  Ref<GroupStateManager> state_;
  bool started_ = false;
};

class RedGroupBehavior final : public SpeciesGroupBehavior {
 public:
  float huntingFormationSpacing = 3;
  float coordinatedAttackRange = 10;

  // Makes `prey` this creature's pack prey and its state Hunting (a living
  // prey only).
  void SetHuntingTarget(Creature* prey);
  Creature* GetCurrentPrey() const;
  std::vector<Creature*> GetPackMembers() const;
  // The red neighbours of this frame, and this creature's place among them
  // on the formation ring: how many of them were listed before it.
  NearbyView pack() const { return pack_; }
  int formationSlot() const { return slot_; }

  void Tactic(NearbyView nearby) override;

 protected:
  void RegisterBehaviors() override;

 private:
  // SetHuntingTarget for a prey and a member seen alive this frame.
  void TakePackPrey(Creature* prey);
  Ref<Creature> currentPrey_;
  std::vector<GroupNeighbor> pack_;
  int slot_ = 0;
};

class GreenGroupBehavior final : public SpeciesGroupBehavior {
 public:
  static constexpr float kStampedeDuration = 5;
  float vigilanceRadius = 15;
  float stampedeSpeed = 2;

  void TriggerStampede(Vector3 dangerSource);
  std::vector<Creature*> GetNearbyPredators() const;
  NearbyView predators() const { return predators_; }
  bool IsInStampede() const { return isInStampede_; }
  // When the stampede ends unless renewed.
  double stampedeEndTime() const { return stampedeEndTime_; }

  void Tactic(NearbyView nearby) override;
  // A creature taken out of the world (death) runs from nothing.
  void OnDisable() override;
  void OnDanger(Vector3 source) override;

 protected:
  void RegisterBehaviors() override;

 private:
  std::vector<GroupNeighbor> predators_;
  bool isInStampede_ = false;
  double stampedeEndTime_ = 0;
};

class YellowGroupBehavior final : public SpeciesGroupBehavior {
 public:
  float memoryShareRadius = 10;

  GroupMemorySystem* GetMemorySystem() const;
  void Tactic(NearbyView nearby) override;

 protected:
  void RegisterBehaviors() override;

 private:
  Ref<GroupMemorySystem> memory_;
};

// The species' own behaviours, each reading its species behaviour `owner`
// and starting at its own weight.
template <typename Owner>
class SpeciesRule : public BaseGroupBehavior {
 public:
  SpeciesRule(Owner* owner, float startWeight) : owner_(owner) { weight = startWeight; }

 protected:
  Owner* owner() const { return owner_.Get(); }

 private:
  Ref<Owner> owner_;
};

class HuntingFormationBehavior final : public SpeciesRule<RedGroupBehavior> {
 public:
  explicit HuntingFormationBehavior(RedGroupBehavior* red) : SpeciesRule(red, 1.5f) {}
  Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) override;
};

class PackLeaderBehavior final : public SpeciesRule<RedGroupBehavior> {
 public:
  explicit PackLeaderBehavior(RedGroupBehavior* red) : SpeciesRule(red, 0.5f) {}
  // Always zero: the pack has no leader yet, but its weight still damps.
  Vector3 CalculateGroupInfluence(const Creature&, NearbyView) override { return {}; }
};

class VigilanceBehavior final : public SpeciesRule<GreenGroupBehavior> {
 public:
  explicit VigilanceBehavior(GreenGroupBehavior* green) : SpeciesRule(green, 1.5f) {}
  Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) override;
};

class StampedeBehavior final : public SpeciesRule<GreenGroupBehavior> {
 public:
  explicit StampedeBehavior(GreenGroupBehavior* green) : SpeciesRule(green, 2) {}
  Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) override;
};

class SwarmIntelligenceBehavior final : public SpeciesRule<YellowGroupBehavior> {
 public:
  explicit SwarmIntelligenceBehavior(YellowGroupBehavior* yellow) : SpeciesRule(yellow, 1.8f) {}
  Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) override;
};

class MemoryNavigationBehavior final : public SpeciesRule<YellowGroupBehavior> {
 public:
  explicit MemoryNavigationBehavior(YellowGroupBehavior* yellow) : SpeciesRule(yellow, 1.2f) {}
  Vector3 CalculateGroupInfluence(const Creature& creature, NearbyView nearby) override;
};

}  // namespace vd
