/*
 * Gives red, green and yellow creatures their group tactics and the steering influences that go
 * with them. The shared base finds the coordinator in Awake and registers the species' behaviours
 * in Start. A species' Tactic reads the list of neighbours and stores what it finds, such as the
 * pack, the predators in view or the remembered places, and may set group states, signal or pass
 * knowledge to others. The influence behaviours turn that stored knowledge, or the neighbours'
 * headings, into a steering vector, and return zero when they have nothing to act on.
 */
#include "groups/species_group_behaviors.h"

#include <cmath>
#include <typeinfo>

#include "groups/group_coordinator.h"
#include "groups/group_memory.h"
#include "groups/group_state_manager.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/simulation_context.h"
#include "simulation/simulation_services.h"
#include "simulation/species.h"

namespace vd {
namespace {

// Signals of the tactics reach this far.
constexpr float kSignalRadius = 15;

// Memory navigation: danger remembered within kDangerReach pushes away, the
// nearer the harder; a creature hungrier than kFoodHunger is drawn to the
// nearest food remembered with kFoodPull.
constexpr float kDangerReach = 15;
constexpr float kFoodHunger = 50;
constexpr float kFoodPull = 0.8f;

// The collective decision: a swarm needs kDecidingSwarm neighbours; it flees
// when this creature remembers more than kDangerPlaces places, forages when
// the neighbours' mean hunger is above kSwarmHunger (keeping closer:
// separation kForagingSeparation), else wanders (kWanderingSeparation).
constexpr size_t kDecidingSwarm = 3;
constexpr size_t kDangerPlaces = 2;
constexpr float kSwarmHunger = 60;
constexpr float kForagingSeparation = 0.5f;
constexpr float kWanderingSeparation = 1;
// The swarm's heading counts each neighbour's direction this much.
constexpr float kSwarmHeading = 1.5f;

// The three flocking behaviours take radius and weight from the species' traits. The names are
// keys: the yellow tactic later looks up "separation" to change its weight.
void RegisterFlocking(GroupBehaviorCoordinator& c, CreatureType type) {
  const SpeciesTraits& s = Species(type);
  c.AddBehavior("separation",
                std::make_unique<SeparationBehavior>(s.separation.radius, s.separation.weight));
  c.AddBehavior("cohesion", std::make_unique<CohesionBehavior>(s.cohesion.radius, s.cohesion.weight));
  c.AddBehavior("alignment",
                std::make_unique<AlignmentBehavior>(s.alignment.radius, s.alignment.weight));
}

std::vector<Creature*> CreaturesOf(NearbyView view) {
  std::vector<Creature*> out;
  // Death is tested at the time of the call, because the views passed in are kept from the last
  // Tactic.
  for (const GroupNeighbor& n : view)
    if (!n.creature->isDead()) out.push_back(n.creature);
  return out;
}

}  // namespace

GroupEventCounts& GroupEvents() { return ContextState<GroupEventCounts>(); }

// ---------------------------------------------------------------- shared

void SpeciesGroupBehavior::Awake() {
  creature_ = GetComponent<Creature>();
  coordinator_ = GetComponent<GroupBehaviorCoordinator>();
  // The state manager is reached through the coordinator. Without one, state_ stays empty and
  // SetState does nothing.
  if (GroupBehaviorCoordinator* c = coordinator_.Get()) {
    c->SetSpeciesBehavior(this);
    state_ = c->GetStateManager();
  }
}

void SpeciesGroupBehavior::Start() {
  // The RegisterBehaviors overrides dereference coordinator() unchecked, so this test has to come
  // before them.
  if (!coordinator_.Get() || !creature_.Get()) return;
  RegisterBehaviors();
  started_ = true;
}

Creature* SpeciesGroupBehavior::creature() const { return creature_.Get(); }
GroupBehaviorCoordinator* SpeciesGroupBehavior::coordinator() const { return coordinator_.Get(); }

// Danger is ignored unless a species overrides this, as green does.
void SpeciesGroupBehavior::OnDanger(Vector3) {}

bool SpeciesGroupBehavior::SkillUnlocked(std::string_view skillId) const {
  const Creature* c = creature();
  return c && SkillUnlockedNow(c->creatureType, skillId);
}

void SpeciesGroupBehavior::SetState(GroupState state) const {
  if (GroupStateManager* s = state_.Get()) s->SetState(state);
}

// ---------------------------------------------------------------- red

void RedGroupBehavior::RegisterBehaviors() {
  GroupBehaviorCoordinator& c = *coordinator();
  RegisterFlocking(c, CreatureType::Red);
  c.AddBehavior("hunting", std::make_unique<HuntingFormationBehavior>(this));
  c.AddBehavior("packLeader", std::make_unique<PackLeaderBehavior>(this));
}

void RedGroupBehavior::SetHuntingTarget(Creature* prey) {
  const Creature* self = creature();
  // TakePackPrey checks nothing itself, so a target from outside is tested here first.
  if (!prey || prey->isDead() || !self || self->isDead()) return;
  TakePackPrey(prey);
}

void RedGroupBehavior::TakePackPrey(Creature* prey) {
  currentPrey_ = prey;
  SetState(GroupState::Hunting);
}

Creature* RedGroupBehavior::GetCurrentPrey() const {
  // A dead prey reads as none, so nobody has to clear currentPrey_ when the prey dies.
  Creature* prey = currentPrey_.Get();
  return prey && !prey->isDead() ? prey : nullptr;
}

std::vector<Creature*> RedGroupBehavior::GetPackMembers() const { return CreaturesOf(pack_); }

void RedGroupBehavior::Tactic(NearbyView nearby) {
  const GroupBehaviorCoordinator* own = coordinator();
  // Not listed yet: after every member.
  const int order = own->snapshotOrder() < 0 ? INT32_MAX : own->snapshotOrder();
  // The pack and slot are rebuilt before the skill test, so they stay current even when the attack
  // is locked.
  pack_.clear();
  slot_ = 0;
  const GroupNeighbor* prey = nullptr;
  // One pass gathers the pack and finds the nearest non-predator; of two at the same distance, the
  // first listed stays.
  for (const GroupNeighbor& n : nearby) {
    if (n.type == CreatureType::Red) {
      pack_.push_back(n);
      // The slot is the number of packmates ordered before this creature. With its own order 7 and
      // packmates at 4, 9 and 12, it takes slot 1. Members that list each other thus take
      // different places without having to agree on them.
      if (n.order < order) ++slot_;
    } else if (!IsPredator(n.type) && (!prey || n.distance < prey->distance)) {
      prey = &n;
    }
  }
  if (!SkillUnlocked("coordinated_attack")) return;
  if (!prey || !(prey->distance < coordinatedAttackRange)) return;
  // Only the prey is set here. The members told below also change to Hunting, through
  // TakePackPrey.
  currentPrey_ = prey->creature;
  int told = 0;
  for (const GroupNeighbor& member : pack_) {
    const GroupBehaviorCoordinator* c = GroupBehaviorCoordinator::Of(*member.creature);
    SpeciesGroupBehavior* b = c ? c->speciesBehavior() : nullptr;
    // The exact type match is what makes the static_cast below valid; a class derived from
    // RedGroupBehavior would be passed over.
    if (!b || typeid(*b) != typeid(RedGroupBehavior)) continue;
    static_cast<RedGroupBehavior*>(b)->TakePackPrey(prey->creature);
    ++told;
  }
  // One sharing is counted per turn, however many members were told, and none if nobody was.
  if (told > 0) {
    GroupEvents().preyShared++;
    GroupEvents().packMembersTold += told;
  }
}

Vector3 HuntingFormationBehavior::CalculateGroupInfluence(const Creature& creature, NearbyView) {
  const RedGroupBehavior* red = owner();
  if (!red) return {};
  const Creature* prey = red->GetCurrentPrey();
  // A red without packmates takes no formation place.
  if (!prey || red->pack().empty()) return {};
  // Slot 0 lies east of the prey; the others follow anticlockwise.
  const float step = 2 * Mathf::PI / static_cast<float>(red->pack().size() + 1);
  // The step counts this creature as well as its pack. Three packmates cut the circle into four
  // steps of 90 degrees, so slot 1 lies straight along +y from the prey, at
  // huntingFormationSpacing.
  const float angle = step * static_cast<float>(red->formationSlot());
  const Vector3 place = prey->transform().position() +
                        Vector3(std::cos(angle), std::sin(angle), 0) * red->huntingFormationSpacing;
  // Only the direction to the place is returned; how far away it is does not change the strength.
  return (place - creature.transform().position()).normalized();
}

// ---------------------------------------------------------------- green

void GreenGroupBehavior::RegisterBehaviors() {
  GroupBehaviorCoordinator& c = *coordinator();
  RegisterFlocking(c, CreatureType::Green);
  c.AddBehavior("vigilance", std::make_unique<VigilanceBehavior>(this));
  c.AddBehavior("stampede", std::make_unique<StampedeBehavior>(this));
}

std::vector<Creature*> GreenGroupBehavior::GetNearbyPredators() const {
  return CreaturesOf(predators_);
}

void GreenGroupBehavior::Tactic(NearbyView nearby) {
  // The list is refilled whether or not the skill is unlocked, because VigilanceBehavior steers by
  // it in either case.
  predators_.clear();
  for (const GroupNeighbor& n : nearby)
    if (IsPredator(n.type) && n.distance < vigilanceRadius) predators_.push_back(n);
  if (!predators_.empty() && SkillUnlocked("vigilance_network")) {
    GroupEvents().watches++;
    // One signal goes out per turn, however many predators are in view, and it names the first one
    // listed.
    coordinator()->SendGroupSignal(GroupSignalType::Danger, predators_.front().position,
                                   kSignalRadius);
  }
  // A stampede ends at the first turn after its end time, not at that moment. The state is reset
  // only on this change, so other turns leave it alone.
  if (isInStampede_ && Time::timeAsDouble() > stampedeEndTime_) {
    isInStampede_ = false;
    SetState(GroupState::Wandering);
  }
}

// Only the flag is dropped; the group state stays as it was.
void GreenGroupBehavior::OnDisable() { isInStampede_ = false; }

void GreenGroupBehavior::TriggerStampede(Vector3 dangerSource) {
  const Creature* self = creature();
  if (!self || self->isDead() || !SkillUnlocked("stampede")) return;
  // The old flag is read before it is set, to tell a new stampede from a renewed one. The flag
  // must be up before the signal goes out, so that a green whose alarm comes back to it does not
  // signal again.
  const bool running = isInStampede_;
  isInStampede_ = true;
  // Each further danger pushes the end back to a full kStampedeDuration from now.
  stampedeEndTime_ = Time::timeAsDouble() + kStampedeDuration;
  SetState(GroupState::Fleeing);
  // Running already: kept running, and nobody is told again (the relay ends).
  if (running) return;
  GroupEvents().stampedes++;
  coordinator()->SendGroupSignal(GroupSignalType::Danger, dangerSource, kSignalRadius);
}

// This passes the alarm on: a green that hears of danger starts its own stampede and signals the
// same source to its neighbours.
void GreenGroupBehavior::OnDanger(Vector3 source) { TriggerStampede(source); }

Vector3 VigilanceBehavior::CalculateGroupInfluence(const Creature& creature, NearbyView) {
  const GreenGroupBehavior* green = owner();
  if (!green || green->predators().empty()) return {};
  const Vector3 at = creature.transform().position();
  Vector3 away;
  // Each predator pushes with the inverse of its distance: one at 2 counts 0.5, one at 8 only
  // 0.125. A distance of zero is skipped, as it would divide by zero.
  for (const GroupNeighbor& p : green->predators())
    if (p.distance > 0) away += (at - p.position).normalized() / p.distance;
  return away.normalized();
}

Vector3 StampedeBehavior::CalculateGroupInfluence(const Creature&, NearbyView nearby) {
  const GreenGroupBehavior* green = owner();
  if (!green || !green->IsInStampede()) return {};
  Vector3 heading;
  int k = 0;
  for (const GroupNeighbor& n : nearby) {
    if (n.type != CreatureType::Green) continue;
    heading += n.moveDirection;
    ++k;
  }
  // With no green neighbour there is no heading to follow, even during a stampede, and the
  // division below would be by zero.
  if (k == 0) return {};
  // The result has the length of stampedeSpeed, where the other influences here return a bare
  // direction.
  return (heading / static_cast<float>(k)).normalized() * green->stampedeSpeed;
}

// ---------------------------------------------------------------- yellow

void YellowGroupBehavior::RegisterBehaviors() {
  // A memory already on the object is kept with its contents; one is added only when there is
  // none.
  memory_ = GetComponent<GroupMemorySystem>();
  if (!memory_.Get()) memory_ = gameObject()->AddComponent<GroupMemorySystem>();
  GroupBehaviorCoordinator& c = *coordinator();
  RegisterFlocking(c, CreatureType::Yellow);
  c.AddBehavior("swarmIntelligence", std::make_unique<SwarmIntelligenceBehavior>(this));
  c.AddBehavior("memoryNavigation", std::make_unique<MemoryNavigationBehavior>(this));
}

GroupMemorySystem* YellowGroupBehavior::GetMemorySystem() const { return memory_.Get(); }

void YellowGroupBehavior::Tactic(NearbyView nearby) {
  GroupMemorySystem* memory = memory_.Get();
  // Forgetting comes first, so expired places are neither shared nor counted in the decision
  // below.
  if (memory) memory->Tick();
  if (SkillUnlocked("swarm_intelligence") && memory &&
      !(memory->foodMemory().empty() && memory->dangerMemory().empty())) {
    for (const GroupNeighbor& n : nearby) {
      if (n.type != CreatureType::Yellow || !(n.distance < memoryShareRadius)) continue;
      auto* theirs = n.creature->gameObject()->GetComponent<GroupMemorySystem>();
      if (!theirs || n.creature->isDead()) continue;
      // Only the place is handed over, not its timestamp, so the receiver's own merging and limits
      // apply to it.
      for (const MemoryEntry& e : memory->foodMemory()) theirs->AddFoodMemory(e.location);
      for (const MemoryEntry& e : memory->dangerMemory()) theirs->AddDangerMemory(e.location);
      // This counts entries offered, including those the receiver merges into places it already
      // knows.
      GroupEvents().memoriesShared +=
          static_cast<int64_t>(memory->foodMemory().size() + memory->dangerMemory().size());
    }
  }
  if (!SkillUnlocked("collective_decision")) return;
  // The swarm is every yellow in the list, not just those within memoryShareRadius, and this
  // creature's own hunger is left out.
  size_t swarm = 0;
  float hunger = 0;
  for (const GroupNeighbor& n : nearby)
    if (n.type == CreatureType::Yellow) {
      ++swarm;
      hunger += n.hunger;
    }
  // Besides setting the least swarm size, this keeps the mean hunger below from dividing by zero.
  if (swarm < kDecidingSwarm) return;
  GroupEvents().decisions++;
  auto* separation = coordinator()->GetBehaviorAs<SeparationBehavior>("separation");
  // Remembered danger outranks hunger: three places are enough to flee, and the separation weight
  // then stays as the last decision left it.
  if (memory && memory->dangerMemory().size() > kDangerPlaces) {
    SetState(GroupState::Fleeing);
  } else if (hunger / static_cast<float>(swarm) > kSwarmHunger) {
    SetState(GroupState::Foraging);
    if (separation) separation->weight = kForagingSeparation;
  } else {
    SetState(GroupState::Wandering);
    // Wandering has to set the weight again, or the closer spacing of an earlier foraging decision
    // would remain.
    if (separation) separation->weight = kWanderingSeparation;
  }
}

Vector3 SwarmIntelligenceBehavior::CalculateGroupInfluence(const Creature&, NearbyView nearby) {
  // The swarm heads along the mean direction of its yellow neighbours; with none listed the
  // influence is zero.
  Vector3 heading;
  int k = 0;
  for (const GroupNeighbor& n : nearby) {
    if (n.type != CreatureType::Yellow) continue;
    heading += n.moveDirection * kSwarmHeading;
    ++k;
  }
  return k > 0 ? (heading / static_cast<float>(k)).normalized() : Vector3{};
}

Vector3 MemoryNavigationBehavior::CalculateGroupInfluence(const Creature& creature, NearbyView) {
  const YellowGroupBehavior* yellow = owner();
  const GroupMemorySystem* memory = yellow ? yellow->GetMemorySystem() : nullptr;
  if (!memory) return {};
  const Vector3 at = creature.transform().position();
  Vector3 sum;
  for (const MemoryEntry& e : memory->dangerMemory()) {
    const float d = Vector3::Distance(at, e.location);
    // The push fades evenly to nothing at kDangerReach: a place 3 away counts 1 - 3 / 15 = 0.8,
    // one 12 away 0.2.
    if (d < kDangerReach) sum += (at - e.location).normalized() * (1 - d / kDangerReach);
  }
  // Food pulls with the same strength at any distance, so a single danger outweighs it only when
  // nearer than 3, where its push exceeds 0.8. With no food remembered, only the dangers count.
  if (creature.hunger > kFoodHunger)
    if (std::optional<Vector3> food = memory->GetNearestFood(at))
      sum += (*food - at).normalized() * kFoodPull;
  return sum.normalized();
}

}  // namespace vd
