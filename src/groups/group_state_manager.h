// GroupStateManager: a creature's view of its group (members, centre,
// heading, cohesion) and its group state, which weighs the group's
// behaviours and the creature's own steering.
//
// Members are the creature itself and every same-species creature it has
// met: at each refresh of its coordinator's nearby list the creature and the
// listed creatures of its species join (each once). A member leaves only when
// it dies: as soon as the coordinator sees it dead among its neighbours, and
// at the latest at the next group update; members that wander away stay.
// GetMembers never lists the dead. A group holds at most kMaxMembers, above
// the largest group of the first world as the game makes it (38 over half an
// hour: the scale report measures it), so that a crowd of thousands does not
// measure thousands at each update. Every change of the members or of the
// state is told to the coordinator, whose steering view movement reads.
// Every stateUpdateInterval the group is measured and the state recomputed
// from it (checked at each of the coordinator's turns); a state set in
// between (by a signal, a pack or a stampede) lasts until then.
#pragma once

#include <vector>

#include "groups/group_behavior.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "simulation/game_enums.h"

namespace vd {

class Creature;
class GroupBehaviorCoordinator;

class GroupStateManager final : public Component {
 public:
  // The most members a group holds.
  static constexpr size_t kMaxMembers = 64;
  // A group whose mean distance from its centre reaches this is spread out.
  static constexpr float kSpreadDistance = 20;

  GroupState currentState() const { return currentState_; }
  // Every change of the state comes through here (its coordinator's
  // steering view follows it).
  void SetState(GroupState state);
  Vector3 groupCenter;
  Vector3 groupDirection;
  float groupCohesion = 0;
  float stateUpdateInterval = 0.5f;
  double lastStateUpdate = 0;

  // Ignored when already a member, dead, or the group is full.
  void AddMember(Creature* creature);
  void RemoveMember(Creature* creature);
  int GetGroupSize() const { return static_cast<int>(members_.size()); }
  std::vector<Creature*> GetMembers() const;

  // `self` and the neighbours of its species join the group (those not in
  // it yet, while there is room).
  void MeetNeighbors(Creature& self, NearbyView neighbors);
  // Lets the members that died go now.
  void DropDead();

  // Its part of the coordinator's turn: the group update, when due.
  void Tick();
  void OnDestroy() override;
  // Measures the group and recomputes the state.
  void UpdateGroup();

 private:
  friend class GroupBehaviorCoordinator;
  // Tells its coordinator the state and the group size.
  void Publish() const;
  bool Holds(const Creature& creature) const;
  GroupState currentState_ = GroupState::Wandering;
  std::vector<Ref<Creature>> members_;
  GroupBehaviorCoordinator* coordinator_ = nullptr;  // the one it serves, on its object
};

}  // namespace vd
