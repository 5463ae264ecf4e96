// GroupStateManager: a creature's view of its group (members, centre,
// heading, cohesion) and its group state, which weighs the group's
// behaviours and the creature's own steering.
//
// Members are the creature itself and the same-species creatures of its
// coordinator's latest nearby list: the coordinator replaces them at every
// refresh of that list, so a member that has gone beyond the detection
// radius (or out of the neighbours the creature attends to) leaves within
// half a second, and a group holds at most the creature and its kMaxNearby
// nearest (AddMember stops at kMaxMembers). A member
// that dies leaves as soon as the coordinator sees it dead, and at the
// latest at the next group update; every change of the members or of the
// state is told to the coordinator, whose steering view movement reads.
// Every stateUpdateInterval the group is
// measured and the state recomputed from it (checked at each of the
// coordinator's turns); a state set in between (by a signal, a pack or a
// stampede) lasts until then.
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
  // Members added one by one stop here; the neighbourhood the coordinator
  // lists holds fewer (the creature and its kMaxNearby nearest).
  static constexpr size_t kMaxMembers = 32;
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

  // The group becomes `self` and the neighbours of its species.
  void ReplaceMembers(Creature& self, NearbyView neighbors);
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
  GroupState currentState_ = GroupState::Wandering;
  std::vector<Ref<Creature>> members_;
  GroupBehaviorCoordinator* coordinator_ = nullptr;  // the one it serves, on its object
};

}  // namespace vd
