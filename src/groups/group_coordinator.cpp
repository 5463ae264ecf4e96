#include "groups/group_coordinator.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include "groups/group_memory.h"
#include "groups/group_state_manager.h"
#include "groups/species_group_behaviors.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/object_cache.h"
#include "simulation/simulation_context.h"

namespace vd {
namespace {

// The neighbourhood searches' buffers, and the signals waiting for the one
// being delivered to finish.
struct GroupSearchState {
  std::vector<int> found;
  std::vector<SnapshotIndex::Found> scratch;
  struct Pending {
    Ref<GroupBehaviorCoordinator> from;
    GroupSignalType type;
    Vector3 source;
    float radius;
    std::shared_ptr<HerdDanger> danger;
  };
  std::vector<Pending> queue;
  bool delivering = false;
};

GroupSearchState& Search() { return ContextState<GroupSearchState>(); }

// A creature's coordinator, when it is one of these.
GroupBehaviorCoordinator* CoordinatorOf(const Creature& c) {
  Component* comp = c.groupCoordinator.Get();
  return comp && typeid(*comp) == typeid(GroupBehaviorCoordinator)
             ? static_cast<GroupBehaviorCoordinator*>(comp)
             : nullptr;
}

// Whether any creature of `species` can act on a signal of this type.
bool AnyoneActsOn(GroupSignalType type, CreatureType species) {
  switch (type) {
    case GroupSignalType::Hunt:
      return species == CreatureType::Red;
    case GroupSignalType::Food:
      return species == CreatureType::Yellow;
    case GroupSignalType::Danger:
      return species == CreatureType::Green && SkillUnlockedNow(species, "stampede");
    case GroupSignalType::Rally:
      return false;
  }
  return false;
}

}  // namespace

void GroupBehaviorCoordinator::Awake() {
  creature_ = GetComponent<Creature>();
  GroupStateManager* state = GetComponent<GroupStateManager>();
  if (!state) state = gameObject()->AddComponent<GroupStateManager>();
  state_ = state;
}

Creature* GroupBehaviorCoordinator::creature() const { return creature_.Get(); }
GroupStateManager* GroupBehaviorCoordinator::GetStateManager() const { return state_.Get(); }
SpeciesGroupBehavior* GroupBehaviorCoordinator::speciesBehavior() const { return species_.Get(); }
void GroupBehaviorCoordinator::SetSpeciesBehavior(SpeciesGroupBehavior* behavior) {
  species_ = behavior;
}

// ---- Behaviours.

GroupBehaviorCoordinator::Role GroupBehaviorCoordinator::RoleOf(std::string_view name) {
  if (name == "separation") return Role::Separation;
  if (name == "cohesion") return Role::Cohesion;
  if (name == "alignment") return Role::Alignment;
  if (name == "hunting") return Role::Hunting;
  if (name == "vigilance") return Role::Vigilance;
  return Role::Other;
}

float GroupBehaviorCoordinator::StateFactor(GroupState state, Role role) {
  switch (state) {
    case GroupState::Foraging:
      return role == Role::Separation ? 1.5f : role == Role::Cohesion ? 0.6f : 1;
    case GroupState::Hunting:
      return role == Role::Hunting ? 2 : role == Role::Cohesion ? 0.7f : 1;
    case GroupState::Fleeing:
      return role == Role::Separation ? 0.5f
             : role == Role::Cohesion ? 2
             : role == Role::Vigilance ? 2
                                       : 1;
    case GroupState::Flocking:
      return role == Role::Cohesion || role == Role::Alignment ? 1.5f : 1;
    case GroupState::Wandering:
    case GroupState::Migrating:
      return 1;
  }
  return 1;
}

void GroupBehaviorCoordinator::AddBehavior(const std::string& name,
                                           std::unique_ptr<IGroupBehavior> behavior) {
  for (Named& b : behaviors_)
    if (b.name == name) {
      b.behavior = std::move(behavior);
      return;
    }
  behaviors_.push_back({name, RoleOf(name), std::move(behavior)});
}

void GroupBehaviorCoordinator::RemoveBehavior(std::string_view name) {
  std::erase_if(behaviors_, [&](const Named& b) { return b.name == name; });
}

IGroupBehavior* GroupBehaviorCoordinator::GetBehavior(std::string_view name) const {
  for (const Named& b : behaviors_)
    if (b.name == name) return b.behavior.get();
  return nullptr;
}

std::optional<float> GroupBehaviorCoordinator::BehaviorWeight(std::string_view name) const {
  const IGroupBehavior* b = GetBehavior(name);
  return b ? std::optional<float>(b->GetWeight()) : std::nullopt;
}

bool GroupBehaviorCoordinator::SetBehaviorWeight(std::string_view name, float weight) {
  auto* b = dynamic_cast<BaseGroupBehavior*>(GetBehavior(name));
  if (!b) return false;
  b->SetWeight(weight);
  return true;
}

// ---- State views.

GroupState GroupBehaviorCoordinator::CurrentGroupState() const {
  const GroupStateManager* s = state_.Get();
  return s ? s->currentState : GroupState::Wandering;
}

void GroupBehaviorCoordinator::SetGroupState(GroupState state) {
  if (GroupStateManager* s = state_.Get()) s->currentState = state;
}

int GroupBehaviorCoordinator::GroupSize() const {
  const GroupStateManager* s = state_.Get();
  return s ? s->GetGroupSize() : 0;
}

std::vector<Creature*> GroupBehaviorCoordinator::GetNearbyCreatures() const {
  std::vector<Creature*> out;
  for (const Listed& l : nearby_)
    if (Creature* c = l.creature.Get(); c && !c->isDead()) out.push_back(c);
  return out;
}

// ---- The frame.

void GroupBehaviorCoordinator::Update() {
  if (Time::deltaTime() <= 0) return;
  const Creature* self = creature_.Get();
  if (!self || self->isDead()) return;
  const double now = Time::timeAsDouble();
  if (now - lastUpdateTime > updateInterval) {
    RefreshNearby();
    lastUpdateTime = now;
  } else {
    LookAround();
  }
  if (SpeciesGroupBehavior* s = species_.Get(); s && s->started()) s->Tactic(view_);
  CalculateTotalInfluence(Time::deltaTime());
}

void GroupBehaviorCoordinator::RefreshNearby() {
  Creature* self = creature_.Get();
  if (!self) return;
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const std::vector<Ref<Creature>>& snapshot = cache->GetCreatures();
  const Vector3 at = self->transform().position();
  auto accept = [self](const Creature& c) { return &c != self && !c.isDead(); };
  GroupSearchState& search = Search();
  if (ObjectCache::referenceSearches()) {
    NearestUpToByScan(snapshot, at, detectionRadius, kMaxNearby, accept, search.scratch,
                      search.found);
    const auto it = std::find(snapshot.begin(), snapshot.end(), Ref<Creature>(self));
    order_ = it == snapshot.end() ? -1 : static_cast<int>(it - snapshot.begin());
  } else {
    cache->FindCreaturesNear(at, detectionRadius, kMaxNearby, accept, search.found);
    order_ = cache->SnapshotIndexOf(*self);
  }
  nearby_.clear();
  for (int i : search.found) {
    Creature* c = snapshot[static_cast<size_t>(i)].Get();
    nearby_.push_back({c, CoordinatorOf(*c), i});
  }
  LookAround();
  if (GroupStateManager* s = state_.Get()) s->ReplaceMembers(*self, view_);
}

void GroupBehaviorCoordinator::LookAround() {
  view_.clear();
  const Creature* self = creature_.Get();
  if (!self) return;
  const Vector3 at = self->transform().position();
  bool lost = false;
  for (const Listed& l : nearby_) {
    Creature* c = l.creature.Get();
    if (!c || c->isDead()) {
      lost = true;
      continue;
    }
    const Vector3 p = c->transform().position();
    view_.push_back({c, l.coordinator, p, c->moveDirection, Vector3::Distance(at, p),
                     c->creatureType, l.order});
  }
  if (!lost) return;
  std::erase_if(nearby_, [](const Listed& l) {
    const Creature* c = l.creature.Get();
    return !c || c->isDead();
  });
  if (GroupStateManager* s = state_.Get()) s->DropDead();
}

void GroupBehaviorCoordinator::CalculateTotalInfluence(float deltaTime) {
  totalGroupInfluence = {};
  const Creature* self = creature_.Get();
  if (!self) return;
  const GroupState state = CurrentGroupState();
  float w = 0;
  for (Named& b : behaviors_) {
    IGroupBehavior& behavior = *b.behavior;
    if (!behavior.IsEnabled()) continue;
    const Vector3 v = behavior.CalculateGroupInfluence(*self, view_);
    const float weight = behavior.GetWeight() * StateFactor(state, b.role);
    totalGroupInfluence += v * weight;
    w += weight;
    behavior.UpdateBehavior(deltaTime);
  }
  if (w > 0 && !(totalGroupInfluence == Vector3{})) {
    totalGroupInfluence = totalGroupInfluence / w;
    if (totalGroupInfluence.magnitude() > 1) totalGroupInfluence = totalGroupInfluence.normalized();
  }
}

// ---- Signals.

void GroupBehaviorCoordinator::SendGroupSignal(GroupSignalType signalType, Vector3 signalSource,
                                               float radius) {
  const Creature* self = creature_.Get();
  if (!self || self->isDead()) return;
  if (signalType == GroupSignalType::Danger)
    if (SpeciesGroupBehavior* s = species_.Get(); s && s->RaiseDanger(signalSource, radius))
      return;
  Deliver(signalType, signalSource, radius, nullptr);
}

void GroupBehaviorCoordinator::Deliver(GroupSignalType signalType, Vector3 signalSource,
                                       float radius, std::shared_ptr<HerdDanger> danger) {
  GroupSearchState& search = Search();
  search.queue.push_back({this, signalType, signalSource, radius, std::move(danger)});
  if (search.delivering) return;
  search.delivering = true;
  // Relays join the queue while it is worked through.
  for (size_t next = 0; next < search.queue.size(); ++next) {
    GroupSearchState::Pending p = search.queue[next];
    if (GroupBehaviorCoordinator* from = p.from.Get())
      from->DeliverNow(p.type, p.source, p.radius, p.danger);
  }
  search.queue.clear();
  search.delivering = false;
}

void GroupBehaviorCoordinator::DeliverNow(GroupSignalType signalType, Vector3 signalSource,
                                          float radius, const std::shared_ptr<HerdDanger>& danger) {
  Creature* self = creature_.Get();
  if (!self || self->isDead() || !AnyoneActsOn(signalType, self->creatureType)) return;
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const std::vector<Ref<Creature>>& snapshot = cache->GetCreatures();
  const CreatureType species = self->creatureType;
  auto accept = [self, species](const Creature& c) {
    return &c != self && c.creatureType == species && !c.isDead() && CoordinatorOf(c);
  };
  const Vector3 at = self->transform().position();
  GroupSearchState& search = Search();
  constexpr size_t kEveryone = std::numeric_limits<size_t>::max();
  if (ObjectCache::referenceSearches())
    NearestUpToByScan(snapshot, at, radius, kEveryone, accept, search.scratch, search.found);
  else
    cache->FindCreaturesNear(at, radius, kEveryone, accept, search.found,
                             ObjectCache::KindFor(species));
  // Receivers only queue what they send on, so the list stays as found.
  for (int i : search.found)
    if (Creature* c = snapshot[static_cast<size_t>(i)].Get())
      if (GroupBehaviorCoordinator* to = CoordinatorOf(*c))
        to->ReceiveGroupSignal(signalType, signalSource, danger);
}

void GroupBehaviorCoordinator::ReceiveGroupSignal(GroupSignalType signalType,
                                                  Vector3 signalSource) {
  ReceiveGroupSignal(signalType, signalSource, nullptr);
}

void GroupBehaviorCoordinator::ReceiveGroupSignal(GroupSignalType signalType,
                                                  Vector3 signalSource,
                                                  const std::shared_ptr<HerdDanger>& danger) {
  const Creature* self = creature_.Get();
  if (!self || self->isDead()) return;
  GroupEvents().signals++;
  switch (signalType) {
    case GroupSignalType::Hunt:
      if (self->creatureType == CreatureType::Red) SetGroupState(GroupState::Hunting);
      break;
    case GroupSignalType::Food:
      if (self->creatureType == CreatureType::Yellow)
        if (auto* memory = GetComponent<GroupMemorySystem>()) memory->AddFoodMemory(signalSource);
      break;
    case GroupSignalType::Danger:
      if (self->creatureType == CreatureType::Green)
        if (SpeciesGroupBehavior* s = species_.Get()) s->OnDanger(signalSource, danger);
      break;
    case GroupSignalType::Rally:
      break;
  }
}

}  // namespace vd
