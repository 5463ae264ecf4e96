/*
 * Measures a creature's group from its member list and picks one group state from the result.
 * Members are added, removed or dropped as they die, and each change of the list or the state is
 * pushed to the coordinator, which holds the copy that steering reads. Tick runs the full update
 * once its interval has passed. That update drops the dead first, so the measuring loops can
 * follow each reference unchecked.
 */
#include "groups/group_state_manager.h"

#include <algorithm>

#include "groups/group_coordinator.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "simulation/creature.h"

namespace vd {
namespace {

// The state a group takes from its members: fleeing when more than this share
// is attacked, foraging when more than this share is hungrier than
// kHungryMember, flocking when larger than kFlockSize and tighter than
// kFlockCohesion.
constexpr float kFleeingShare = 0.3f;
constexpr float kForagingShare = 0.5f;
constexpr float kHungryMember = 50;
constexpr int kFlockSize = 5;
constexpr float kFlockCohesion = 0.7f;

// An inactive creature counts as gone, just like a dead or destroyed one. The null test must come
// first, as the others follow the pointer.
bool Gone(const Ref<Creature>& ref) {
  const Creature* c = ref.Get();
  return !c || c->isDead() || !c->gameObject()->activeInHierarchy();
}

}  // namespace

void GroupStateManager::SetState(GroupState state) {
  currentState_ = state;
  Publish();
}

void GroupStateManager::Publish() const {
  if (!coordinator_) return;
  coordinator_->steeringNow_.state = currentState_;
  coordinator_->steeringNow_.groupSize = GetGroupSize();
}

bool GroupStateManager::Holds(const Creature& creature) const {
  const Handle h = creature.handle();
  for (const Ref<Creature>& m : members_)
    if (m.handle() == h) return true;
  return false;
}

void GroupStateManager::AddMember(Creature* creature) {
  // Holds comes last because it needs a non-null creature and walks the whole list.
  if (!creature || creature->isDead() || members_.size() >= kMaxMembers || Holds(*creature)) return;
  members_.emplace_back(creature);
  Publish();
}

void GroupStateManager::RemoveMember(Creature* creature) {
  std::erase_if(members_, [&](const Ref<Creature>& m) { return m == creature; });
  Publish();
}

std::vector<Creature*> GroupStateManager::GetMembers() const {
  std::vector<Creature*> out;
  for (const Ref<Creature>& m : members_)
    if (!Gone(m)) out.push_back(m.Get());
  return out;
}

void GroupStateManager::MeetNeighbors(Creature& self, NearbyView neighbors) {
  // The neighbours are living creatures, each listed once, other than self.
  if (members_.size() < kMaxMembers && !Holds(self)) members_.emplace_back(&self);
  for (const GroupNeighbor& n : neighbors) {
    if (members_.size() >= kMaxMembers) break;
    if (n.type == self.creatureType && !Holds(*n.creature)) members_.emplace_back(n.creature);
  }
  Publish();
}

void GroupStateManager::OnDestroy() {
  // Clearing both pointers keeps either side from following the other once this component is
  // destroyed.
  if (coordinator_) coordinator_->state_ = nullptr;
  coordinator_ = nullptr;
}

void GroupStateManager::DropDead() {
  std::erase_if(members_, Gone);
  Publish();
}

void GroupStateManager::Tick() {
  const double now = Time::timeAsDouble();
  if (now - lastStateUpdate > stateUpdateInterval) {
    UpdateGroup();
    lastStateUpdate = now;
  }
}

void GroupStateManager::UpdateGroup() {
  DropDead();
  // An empty group keeps its last state and measures, and the divisions by n below never see zero.
  if (members_.empty()) return;
  const auto n = static_cast<float>(members_.size());
  Vector3 sum, heading;
  for (const Ref<Creature>& m : members_) {
    sum += m->transform().position();
    heading += m->moveDirection;
  }
  groupCenter = sum / n;
  groupDirection = heading.normalized();
  float spread = 0;
  int attacked = 0, hungry = 0;
  for (const Ref<Creature>& m : members_) {
    spread += Vector3::Distance(m->transform().position(), groupCenter);
    if (m->CurrentAttacker()) ++attacked;
    if (m->hunger > kHungryMember) ++hungry;
  }
  // A mean distance of 5 gives 1 - 5 / 20 = 0.75, tight enough to flock; 20 or more gives 0.
  groupCohesion = 1 - std::min(spread / n / kSpreadDistance, 1.0f);
  // The first match wins, so attack outranks hunger. Of ten members, four attacked make the group
  // flee; three do not.
  if (static_cast<float>(attacked) > kFleeingShare * n)
    SetState(GroupState::Fleeing);
  else if (static_cast<float>(hungry) > kForagingShare * n)
    SetState(GroupState::Foraging);
  else if (members_.size() > static_cast<size_t>(kFlockSize) && groupCohesion > kFlockCohesion)
    SetState(GroupState::Flocking);
  else
    SetState(GroupState::Wandering);
}

}  // namespace vd
