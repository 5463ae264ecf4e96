#include "groups/group_coordinator.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <typeinfo>

#include "groups/group_roster.h"
#include "groups/group_memory.h"
#include "groups/group_state_manager.h"
#include "groups/species_group_behaviors.h"
#include "platform/frame_probe.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/object_cache.h"
#include "simulation/simulation_context.h"

namespace vd {
namespace {

// The neighbourhood searches' buffers, and the signals waiting for the one
// being delivered to finish. A signal sent by nobody being told of one is a
// new one (a sighting, a bite, a find); what a creature sends on while it is
// being told carries the identity of what it was told, so the relays of one
// danger pass by everyone it has reached.
struct GroupSearchState {
  std::vector<int> found;
  std::vector<SnapshotIndex::Found> scratch;
  struct Pending {
    Ref<GroupBehaviorCoordinator> from;
    GroupSignalType type;
    Vector3 source;
    float radius;
    uint64_t signal;
  };
  std::vector<Pending> queue;
  bool delivering = false;
  uint64_t searches = 0;
  uint64_t nextSignal = 1;
  uint64_t telling = 0;  // the signal a receiver is being told of now (0: none)
  // The latest signal each entry of the creature snapshot `toldIn` was told
  // of by a delivery, for the deliveries' searches. Only the signal being
  // delivered is looked for, and it is newer than anything told before its
  // call, so an entry may lag behind its coordinator's own count.
  std::vector<uint64_t> told;
  uint64_t toldIn = 0;
  Handle toldCache;
};

GroupSearchState& Search() { return ContextState<GroupSearchState>(); }

// The coordinators at work, in the order they came (gaps where one left),
// and, in a crowd, the Hunt and Danger calls of the last frames.
struct GroupTurns {
  struct Worker {
    GroupBehaviorCoordinator* coordinator;
    uint64_t turn;
  };
  std::vector<Worker> workers;
  std::vector<GroupBehaviorCoordinator*> due;  // this frame's turns
  int64_t working = 0;
  bool gaps = false;
  uint64_t nextTurn = 0;
  struct Call {
    uint64_t seq;
    int64_t frame;
    Handle sender;
    CreatureType species;
    GroupSignalType type;
    Vector3 senderAt;
    Vector3 source;
    float radius;
    uint64_t signal;
  };
  std::deque<Call> calls;  // in the order they were made
  uint64_t nextCall = 1;
};

GroupTurns& Turns() { return ContextState<GroupTurns>(); }

// Checked builds compare a search through the grid and the frame's table
// (in Search().found) with the plain scan, one in kCheckEvery.
template <typename Accept>
void AssertAsScanned([[maybe_unused]] const std::vector<Ref<Creature>>& snapshot,
                     [[maybe_unused]] Vector3 at, [[maybe_unused]] float radius,
                     [[maybe_unused]] size_t k, [[maybe_unused]] Accept&& accept) {
#ifndef NDEBUG
  constexpr uint64_t kCheckEvery = 16;
  static_assert(kCheckEvery > 0);
  GroupSearchState& search = Search();
  if (++search.searches % kCheckEvery != 0) return;
  // Buffers of its own: search.found holds the result under test and must stay as it is, for this
  // check and for the caller after it.
  std::vector<SnapshotIndex::Found> scratch;
  std::vector<int> scanned;
  NearestUpToByScan(snapshot, at, radius, k, accept, scratch, scanned);
  assert(scanned == search.found &&
         "the group table and the creatures disagree: was a death not told to the group layer?");
#endif
}

// Whether any creature of `species` can act on a signal of this type.
bool AnyoneActsOn(GroupSignalType type, CreatureType species) {
  // Spares a search whose receivers, being of the sender's species, would all ignore the signal.
  // It has to keep step with the switch in ReceiveGroupSignal: a species left out here gets
  // nothing through DeliverNow, even if it has a case there.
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

GroupBehaviorCoordinator* GroupBehaviorCoordinator::Of(const Creature& c) {
  Component* comp = c.groupCoordinator.Get();
  // Only the exact class counts, which makes the static_cast valid; a component of a derived class
  // gives null.
  return comp && typeid(*comp) == typeid(GroupBehaviorCoordinator)
             ? static_cast<GroupBehaviorCoordinator*>(comp)
             : nullptr;
}

void GroupBehaviorCoordinator::Awake() {
  GroupTurns& turns = Turns();
  turn_ = turns.nextTurn++;
  // Starts at the next call to be made, so a newcomer does not react to calls older than itself.
  heardUpTo_ = turns.nextCall;
  creature_ = GetComponent<Creature>();
  GroupStateManager* state = GetComponent<GroupStateManager>();
  // Reuses a state manager already on the object; adding one regardless would leave two, with only
  // one of them paired.
  if (!state) state = gameObject()->AddComponent<GroupStateManager>();
  // Paired on one object: whichever goes first unpairs the other.
  state_ = state;
  state->coordinator_ = this;
  state->Publish();
}

void GroupBehaviorCoordinator::OnDestroy() {
  // The state manager may outlive this component, so its pointer back is cleared first.
  if (state_) state_->coordinator_ = nullptr;
  state_ = nullptr;
  // The same values that CurrentGroupState and GroupSize give without a state manager, so
  // SteeringNow agrees with them.
  steeringNow_.state = GroupState::Wandering;
  steeringNow_.groupSize = 0;
}

void GroupBehaviorCoordinator::OnEnable() {
  // A second entry would give this coordinator two turns in a frame and count it twice in
  // TurnLength.
  if (working_) return;
  GroupTurns& turns = Turns();
  turns.workers.push_back({this, turn_});
  turns.working++;
  working_ = true;
}

void GroupBehaviorCoordinator::OnDisable() {
  if (!working_) return;
  GroupTurns& turns = Turns();
  // Emptied, not erased: a death during a turn can lead here while RunTurns is walking due, and
  // erasing would shift the places behind it.
  for (GroupTurns::Worker& w : turns.workers)
    if (w.coordinator == this) w.coordinator = nullptr;
  std::replace(turns.due.begin(), turns.due.end(), this,
               static_cast<GroupBehaviorCoordinator*>(nullptr));
  turns.working--;
  turns.gaps = true;
  working_ = false;
}

int64_t GroupBehaviorCoordinator::Working() { return Turns().working; }

bool GroupBehaviorCoordinator::Crowded() { return Working() > kEveryFrameUpTo; }

int64_t GroupBehaviorCoordinator::TurnLength() {
  if (!Crowded()) return 1;
  const int64_t working = Turns().working;
  return (working + kGroupUpdatesPerFrame - 1) / kGroupUpdatesPerFrame;
}

void GroupBehaviorCoordinator::RunTurns() {
  if (Time::deltaTime() <= 0) return;
  GroupTurns& turns = Turns();
  if (turns.gaps) {
    std::erase_if(turns.workers, [](const GroupTurns::Worker& w) { return !w.coordinator; });
    turns.gaps = false;
  }
  const auto length = static_cast<uint64_t>(TurnLength());
  const auto frame = static_cast<uint64_t>(Time::frameCount());
  // Calls older than a turn have been heard by everyone at work.
  const int64_t keep = static_cast<int64_t>(length) + 1;
  while (!turns.calls.empty() && Time::frameCount() - turns.calls.front().frame > keep)
    turns.calls.pop_front();
  std::vector<GroupBehaviorCoordinator*>& due = turns.due;
  due.clear();
  for (const GroupTurns::Worker& w : turns.workers)
    if (w.coordinator && (frame + w.turn) % length == 0) due.push_back(w.coordinator);
  // A crowd's turns wait on the memory: each asks ahead for the next ones'.
  // A turn may send others away (a death): their places empty.
  constexpr size_t kAhead = 8;
  for (size_t i = 0, n = due.size(); i < n; ++i) {
    if (i + kAhead < n) due[i + kAhead]->AnticipateTurn(0);
    if (i + kAhead / 2 < n) due[i + kAhead / 2]->AnticipateTurn(1);
    if (i + kAhead / 4 < n) due[i + kAhead / 4]->AnticipateTurn(2);
    if (GroupBehaviorCoordinator* c = due[i]) c->Turn();
  }
}

// Gives hints to the cache only; results do not depend on it. The stages run eight, four and two
// places before the turn, and each follows pointers that the one before has asked for: first the
// coordinator's own bytes, then what its fields point to, then the creature, the behaviours and
// the neighbours' headings.
void GroupBehaviorCoordinator::AnticipateTurn(int stage) const {
  const char* self = reinterpret_cast<const char*>(this);
  switch (stage) {
    case 0:
      for (size_t at = 0; at < sizeof *this; at += 64) __builtin_prefetch(self + at);
      break;
    case 1:
      ObjectTable::Prefetch(creature_.handle());
      if (state_) __builtin_prefetch(state_);
      ObjectTable::Prefetch(species_.handle());
      __builtin_prefetch(behaviors_.data());
      __builtin_prefetch(nearby_.data());
      __builtin_prefetch(reinterpret_cast<const char*>(nearby_.data()) + 64);
      __builtin_prefetch(view_.data());
      break;
    default: {
      if (const Creature* c = creature_.Get()) {
        __builtin_prefetch(c);
        __builtin_prefetch(&c->transform());
      }
      if (const GroupStateManager* s = state_) __builtin_prefetch(s);
      if (const SpeciesGroupBehavior* s = species_.Get()) __builtin_prefetch(s);
      for (const Named& b : behaviors_) __builtin_prefetch(b.behavior.get());
      const GroupRoster& roster = ContextState<GroupRoster>();
      for (const Listed& l : nearby_)
        if (const GroupRoster::Row* row = roster.At(l.entry); row && row->alive)
          __builtin_prefetch(&row->creature->moveDirection);
      break;
    }
  }
}

Creature* GroupBehaviorCoordinator::creature() const { return creature_.Get(); }
GroupStateManager* GroupBehaviorCoordinator::GetStateManager() const { return state_; }
SpeciesGroupBehavior* GroupBehaviorCoordinator::speciesBehavior() const { return species_.Get(); }
void GroupBehaviorCoordinator::SetSpeciesBehavior(SpeciesGroupBehavior* behavior) {
  species_ = behavior;
}

// ---- Behaviours.

GroupBehaviorCoordinator::Role GroupBehaviorCoordinator::RoleOf(std::string_view name) {
  // Worked out once, when a behaviour is added, so that summing the influences compares no
  // strings. An unlisted name becomes Other, whose factor is 1 in every state.
  if (name == "separation") return Role::Separation;
  if (name == "cohesion") return Role::Cohesion;
  if (name == "alignment") return Role::Alignment;
  if (name == "hunting") return Role::Hunting;
  if (name == "vigilance") return Role::Vigilance;
  return Role::Other;
}

float GroupBehaviorCoordinator::StateFactor(GroupState state, Role role) {
  // Multiplies a behaviour's own weight: while Fleeing, a cohesion of weight 1 counts as 2 and a
  // separation of 1.5 as 0.75. Products above 1 do no harm, because CalculateTotalInfluence
  // divides by their sum.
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
  // A known name keeps its place and its role, which depends on the name alone. The behaviour must
  // not be null, as CalculateTotalInfluence dereferences it unchecked.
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
  // The coordinator keeps ownership; the pointer holds until the behaviour is replaced or removed.
  for (const Named& b : behaviors_)
    if (b.name == name) return b.behavior.get();
  return nullptr;
}

std::optional<float> GroupBehaviorCoordinator::BehaviorWeight(std::string_view name) const {
  const IGroupBehavior* b = GetBehavior(name);
  // An absent behaviour gives no value, which keeps it apart from one of weight 0.
  return b ? std::optional<float>(b->GetWeight()) : std::nullopt;
}

bool GroupBehaviorCoordinator::SetBehaviorWeight(std::string_view name, float weight) {
  // False for an unknown name and for a behaviour not built on BaseGroupBehavior, since the cast
  // gives null for both. SetWeight clamps to 0..1, so a starting weight of 1.5 cannot be put back
  // this way.
  auto* b = dynamic_cast<BaseGroupBehavior*>(GetBehavior(name));
  if (!b) return false;
  b->SetWeight(weight);
  return true;
}

// ---- State views.

GroupSteering::SteeringState GroupBehaviorCoordinator::SteeringNow() const {
  return steeringNow_;
}

GroupState GroupBehaviorCoordinator::CurrentGroupState() const {
  const GroupStateManager* s = state_;
  return s ? s->currentState() : GroupState::Wandering;
}

void GroupBehaviorCoordinator::SetGroupState(GroupState state) {
  if (GroupStateManager* s = state_) s->SetState(state);
}

int GroupBehaviorCoordinator::GroupSize() const {
  const GroupStateManager* s = state_;
  return s ? s->GetGroupSize() : 0;
}

std::vector<Creature*> GroupBehaviorCoordinator::GetNearbyCreatures() const {
  std::vector<Creature*> out;
  for (const Listed& l : nearby_)
    if (Creature* c = l.creature.Get(); c && !c->isDead()) out.push_back(c);
  return out;
}

// ---- The frame.

void GroupBehaviorCoordinator::Turn() {
  const Creature* self = creature_.Get();
  if (!self || self->isDead() || !isActiveAndEnabled()) return;
  const double now = Time::timeAsDouble();
  const float sinceLastTurn =
      lastTurn_ < 0 ? Time::deltaTime() : static_cast<float>(now - lastTurn_);
  lastTurn_ = now;
  HearCalls();
  if (now - lastUpdateTime > updateInterval) {
    RefreshNearby();
    lastUpdateTime = now;
  } else {
    LookAround();
  }
  if (SpeciesGroupBehavior* s = species_.Get(); s && s->started()) s->Tactic(view_);
  CalculateTotalInfluence(sinceLastTurn);
  if (GroupStateManager* s = state_) s->Tick();
}

void GroupBehaviorCoordinator::HearCalls() {
  GroupTurns& turns = Turns();
  const Creature* self = creature_.Get();
  if (!self) return;
  const uint64_t upTo = turns.nextCall;
  if (heardUpTo_ >= upTo) return;
  const uint64_t from = heardUpTo_;
  heardUpTo_ = upTo;
  // Hunt calls make reds hunt, Danger calls set greens running: one call
  // heard is as good as many, the latest within reach.
  const CreatureType species = self->creatureType;
  const GroupSignalType type = species == CreatureType::Red     ? GroupSignalType::Hunt
                               : species == CreatureType::Green ? GroupSignalType::Danger
                                                                : GroupSignalType::Rally;
  if (type == GroupSignalType::Rally) return;
  // What it was told of already, or before a signal it was told of, passes
  // it by (signals are numbered in the order they first went out).
  const Vector3 at = self->transform().position();
  for (auto it = turns.calls.rbegin(); it != turns.calls.rend() && it->seq >= from; ++it)
    if (it->type == type && it->species == species && it->signal > toldOf_ &&
        it->sender != self->handle() &&
        (at - it->senderAt).sqrMagnitude() <= it->radius * it->radius) {
      Tell(it->signal, type, it->source);
      return;
    }
}

std::vector<uint64_t>& GroupBehaviorCoordinator::ToldIn(const GroupRoster& roster, size_t entries) {
  GroupSearchState& search = Search();
  const Handle cache = ObjectCache::GetOrCreate()->handle();
  if (search.toldIn != roster.snapshotVersion() || search.toldCache != cache ||
      search.told.size() != entries) {
    // A snapshot made since, which comes only between two calls: nobody in
    // it has been told of the signal of this call yet.
    search.toldIn = roster.snapshotVersion();
    search.toldCache = cache;
    search.told.assign(entries, 0);
  }
  return search.told;
}

void GroupBehaviorCoordinator::Tell(uint64_t signal, GroupSignalType signalType,
                                    Vector3 signalSource) {
  GroupSearchState& search = Search();
  toldOf_ = signal;
  const uint64_t outer = search.telling;
  search.telling = signal;
  ReceiveGroupSignal(signalType, signalSource);
  search.telling = outer;
}

void GroupBehaviorCoordinator::RefreshNearby() {
  Creature* self = creature_.Get();
  if (!self) return;
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const std::vector<Ref<Creature>>& snapshot = cache->GetCreatures();
  const Vector3 at = self->transform().position();
  GroupSearchState& search = Search();
  // A crowd's coordinators attend to their nearest (the level of detail).
  const size_t k = Crowded() ? kCrowdNearby : SnapshotIndex::kEveryone;
  if (ObjectCache::referenceSearches()) {
    auto accept = [self](const Creature& c) { return &c != self && !c.isDead(); };
    NearestUpToByScan(snapshot, at, detectionRadius, k, accept, search.scratch, search.found);
    const auto it = std::find(snapshot.begin(), snapshot.end(), Ref<Creature>(self));
    order_ = it == snapshot.end() ? -1 : static_cast<int>(it - snapshot.begin());
  } else {
    // The roster knows who lives: the search reads nothing but the
    // snapshot's places and the roster.
    order_ = cache->SnapshotIndexOf(*self);
    const GroupRoster& roster = GroupRoster::Current();
    const int own = order_;
    auto accept = [&roster, own](int entry) {
      const GroupRoster::Row* row = roster.At(entry);
      return entry != own && row && row->alive;
    };
    cache->FindCreatureEntriesNear(at, detectionRadius, k, accept, search.found);
    AssertAsScanned(snapshot, at, detectionRadius, k,
                    [self](const Creature& c) { return &c != self && !c.isDead(); });
  }
  nearby_.clear();
  for (int i : search.found) nearby_.push_back({snapshot[static_cast<size_t>(i)], i});
  listedIn_ = cache->creatureSnapshotVersion();
  LookAround();
  if (GroupStateManager* s = state_) s->MeetNeighbors(*self, view_);
}

void GroupBehaviorCoordinator::Relist(uint64_t version) {
  ObjectCache* cache = ObjectCache::GetOrCreate();
  // A creature's index can change whenever the snapshot does, say from 12 to 9, so each is looked
  // up again through its Ref. One that no longer resolves gets -1.
  for (Listed& l : nearby_) {
    const Creature* c = l.creature.Get();
    l.entry = c ? cache->SnapshotIndexOf(*c) : -1;
  }
  if (const Creature* self = creature_.Get()) order_ = cache->SnapshotIndexOf(*self);
  listedIn_ = version;
}

void GroupBehaviorCoordinator::LookAround() {
  view_.clear();
  const Creature* self = creature_.Get();
  if (!self) return;
  const GroupRoster& roster = GroupRoster::Current();
  // Has to come before any row is read: an index from an older snapshot could point to another
  // creature's row.
  if (roster.snapshotVersion() != listedIn_) Relist(roster.snapshotVersion());
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const Vector3 at = self->transform().position();
  bool lost = false;
  for (const Listed& l : nearby_) {
    const GroupRoster::Row* row = roster.At(l.entry);
    if (!row || !row->alive) {
      lost = true;
      continue;
    }
    const Creature& c = *row->creature;
    // The place comes from the cache, while heading and hunger are read from the creature as it is
    // now.
    const Vector3 p = cache->CreatureStandingAt(l.entry);
    view_.push_back({row->creature, p, c.moveDirection, Vector3::Distance(at, p), c.hunger,
                     row->type, l.entry});
  }
  if (!lost) return;
  // Done after the loop, which is still walking nearby_ when it finds a loss. The same test is
  // used, so what stays listed is what went into view_.
  std::erase_if(nearby_, [&roster](const Listed& l) {
    const GroupRoster::Row* row = roster.At(l.entry);
    return !row || !row->alive;
  });
  if (GroupStateManager* s = state_) s->DropDead();
}

void GroupBehaviorCoordinator::CalculateTotalInfluence(float deltaTime) {
  // Cleared before the check on the creature, so that an early return leaves no influence from an
  // earlier turn.
  totalGroupInfluence = {};
  steeringNow_.influence = {};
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
    // Counts even when the behaviour returned zero, so an enabled behaviour with nothing to say
    // weakens the total; a disabled one does not.
    w += weight;
    behavior.UpdateBehavior(deltaTime);
  }
  if (w > 0 && !(totalGroupInfluence == Vector3{})) {
    // A weighted mean: (1,0,0) at weight 1.5 and (0,0,1) at weight 1 give (1.5,0,1) / 2.5 =
    // (0.6,0,0.4). Its length of about 0.72 is kept, so behaviours that disagree steer more
    // gently. Only a result longer than 1 is cut to 1, as when an influence of length 2 stands
    // alone.
    totalGroupInfluence = totalGroupInfluence / w;
    if (totalGroupInfluence.magnitude() > 1) totalGroupInfluence = totalGroupInfluence.normalized();
  }
  steeringNow_.influence = totalGroupInfluence;
}

// ---- Signals.

void GroupBehaviorCoordinator::SendGroupSignal(GroupSignalType signalType, Vector3 signalSource,
                                               float radius) {
  const Creature* self = creature_.Get();
  if (!self || self->isDead() || !AnyoneActsOn(signalType, self->creatureType)) return;
  GroupSearchState& search = Search();
  const bool call =
      Crowded() && (signalType == GroupSignalType::Hunt || signalType == GroupSignalType::Danger);
  // A relay keeps its identity within the call it was told in, and as a
  // crowd's call. Every other delivery is of a signal newer than any told
  // before it (even a relay of a crowd's call heard once the crowd has
  // thinned), which the deliveries' searches rely on.
  const uint64_t signal =
      search.telling != 0 && (call || search.delivering) ? search.telling : search.nextSignal++;
  if (call) {
    // Heard at the receivers' next turns. A caller's calls within one turn
    // are heard as its first: each receiver acts on one call anyway.
    const int64_t frame = Time::frameCount();
    if (lastCallFrame_ >= 0 && frame - lastCallFrame_ < TurnLength()) return;
    lastCallFrame_ = frame;
    GroupTurns& turns = Turns();
    turns.calls.push_back({turns.nextCall++, frame, self->handle(), self->creatureType,
                           signalType, self->transform().position(), signalSource, radius,
                           signal});
    return;
  }
  search.queue.push_back({this, signalType, signalSource, radius, signal});
  if (search.delivering) return;
  search.delivering = true;
  const ProbeTimer probe(signalType == GroupSignalType::Danger ? FrameCause::Alarm
                                                                : FrameProbe::kNoCause);
  // Relays join the queue while it is worked through.
  for (size_t next = 0; next < search.queue.size(); ++next) {
    GroupSearchState::Pending p = search.queue[next];
    if (GroupBehaviorCoordinator* from = p.from.Get())
      from->DeliverNow(p.signal, next > 0, p.type, p.source, p.radius);
  }
  search.queue.clear();
  search.delivering = false;
}

void GroupBehaviorCoordinator::DeliverNow(uint64_t signal, bool relay, GroupSignalType signalType,
                                          Vector3 signalSource, float radius) {
  Creature* self = creature_.Get();
  if (!self || self->isDead()) return;
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const std::vector<Ref<Creature>>& snapshot = cache->GetCreatures();
  const CreatureType species = self->creatureType;
  const Vector3 at = self->transform().position();
  GroupSearchState& search = Search();
  constexpr size_t kEveryone = SnapshotIndex::kEveryone;
  // Whoever this signal reached already is passed over by the search itself
  // (within one call a second telling would change nothing but the count),
  // so a relay in a herd that has mostly run looks only at the few it has
  // not reached. Who lacks a coordinator is passed over when delivering.
  auto accept = [self, species, signal](const Creature& c) {
    if (&c == self || c.creatureType != species || c.isDead()) return false;
    const GroupBehaviorCoordinator* g = GroupBehaviorCoordinator::Of(c);
    return !g || g->toldOf_ < signal;
  };
  std::vector<uint64_t>* told = nullptr;
  if (ObjectCache::referenceSearches()) {
    NearestUpToByScan(snapshot, at, radius, kEveryone, accept, search.scratch, search.found);
  } else {
    const GroupRoster& roster = GroupRoster::Current();
    told = &ToldIn(roster, snapshot.size());
    const int own = cache->SnapshotIndexOf(*self);
    auto alike = [&roster, own, species](int entry) {
      const GroupRoster::Row* row = roster.At(entry);
      return entry != own && row && row->alive && row->type == species;
    };
    auto untold = [&alike, told, signal](int entry) {
      return alike(entry) && (*told)[static_cast<size_t>(entry)] < signal;
    };
    // Nobody has been told of a signal at its first delivery.
    if (relay)
      cache->FindCreatureEntriesNear(at, radius, kEveryone, untold, search.found,
                                     ObjectCache::KindFor(species));
    else
      cache->FindCreatureEntriesNear(at, radius, kEveryone, alike, search.found,
                                     ObjectCache::KindFor(species));
    AssertAsScanned(snapshot, at, radius, kEveryone, accept);
  }
  // Receivers only queue what they send on, so the list stays as found.
  for (int i : search.found)
    if (Creature* c = snapshot[static_cast<size_t>(i)].Get())
      if (GroupBehaviorCoordinator* to = GroupBehaviorCoordinator::Of(*c); to && to->toldOf_ < signal) {
        if (told) (*told)[static_cast<size_t>(i)] = signal;
        to->Tell(signal, signalType, signalSource);
      }
}

void GroupBehaviorCoordinator::ReceiveGroupSignal(GroupSignalType signalType,
                                                  Vector3 signalSource) {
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
        if (SpeciesGroupBehavior* s = species_.Get()) s->OnDanger(signalSource);
      break;
    case GroupSignalType::Rally:
      break;
  }
}

}  // namespace vd
