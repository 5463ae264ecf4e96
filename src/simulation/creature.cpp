#include "simulation/creature.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/creature_tally.h"
#include "simulation/egg.h"
#include "simulation/food_chain_stats.h"
#include "simulation/object_cache.h"
#include "simulation/object_pool.h"
#include "simulation/species.h"
#include "simulation/tree.h"

namespace vd {
namespace {

// A new wander direction holds for changeDirectionTime, give or take this.
constexpr float kDirectionTimeJitter = 1;

// Group steering: the group's pull counts once it is longer than this; a
// group smaller than kSmallGroup pulls with kSmallGroupFactor of its weight;
// a fleeing group pulls every species hard and fast.
constexpr float kMinGroupInfluence = 0.1f;
constexpr int kSmallGroup = 3;
constexpr float kSmallGroupFactor = 0.7f;
constexpr float kFleeingGroupWeight = 0.8f;
constexpr float kFleeingGroupSpeedFactor = 1.5f;
// Group steering may at most double a creature's speed.
constexpr float kMaxSpeedFactor = 2;

// Where the creatures stay when no world is current, and how far inside a
// limit their body keeps (a share of their scale, at least kMinLimit from the
// centre).
constexpr float kFallbackHalfExtent = CreatureManager::kDefaultWorldSize / 2;
constexpr float kBodyRadiusPerScale = 0.25f;
constexpr float kMinLimit = 0.5f;

// Hunger and starvation.
constexpr float kHungerDamageThreshold = kGameConfigDefaults.hungerDamageThreshold;
constexpr float kHungerDamageRate = kGameConfigDefaults.hungerDamageRate;

// The decision: prey keeps fleeing this long after the last bite; a hunter
// below kHurtHunterHealth hunts whatever its hunger.
constexpr float kEscapeMemoryTime = kGameConfigDefaults.escapeMemoryTime;
constexpr float kHurtHunterHealth = 50;

}  // namespace

void Creature::Initialize() {
  config = &GameConfig::Instance();
  health = config->baseHealth;
  hunger = config->baseHunger;
  moveSpeed = config->baseMoveSpeed;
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

  if (const AttributeLevelSource* dna = Service<AttributeLevelSource>::Get()) {
    AttributeBoostLevels levels = dna->GetAttributeBoost(creatureType);
    moveSpeed =
        moveSpeed * (1 + config->speedBoostPerLevel * static_cast<float>(levels.speedBoost));
    health = health + config->healthBoostPerLevel * static_cast<float>(levels.healthBoost);
  }

  initialized_ = true;
  if (CreatureManager* registry = CreatureManager::Instance()) registry->RegisterCreature(this);
  InstallGroupBehavior();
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

void Creature::ChooseNewDirection() {
  float x = Random::Range(-1.0f, 1.0f);
  float y = Random::Range(-1.0f, 1.0f);
  moveDirection = Vector3(x, y, 0).normalized();
  directionTimer = changeDirectionTime + Random::Range(-kDirectionTimeJitter, kDirectionTimeJitter);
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

bool Creature::UpdateAge() {
  const double age = Time::timeAsDouble() - birthTime;
  if (lifespan <= age) {
    Log::Info("{0}生物因寿命到期而死亡，存活了{1:.1f}秒", ToString(creatureType), age);
    Die(DeathCause::OldAge);
    return false;
  }
  return true;
}

float Creature::GroupInfluenceWeight() const {
  const GroupSteering* g = groupSteering();
  return GroupInfluenceWeight(g ? g->GroupSize() : kSmallGroup);
}

float Creature::GroupInfluenceWeight(int groupSize) const {
  const SpeciesTraits& s = Species(creatureType);
  bool engaged = true;
  if (s.engagement == GroupEngagement::WhileAttacked) engaged = currentAttacker.Get() != nullptr;
  if (s.engagement == GroupEngagement::WhileChasing) engaged = currentTarget.Get() != nullptr;
  float w = s.calmWeight;
  if (engaged)
    w = !s.engagedSkill.empty() && SkillUnlockedNow(creatureType, s.engagedSkill)
            ? s.engagedSkillWeight
            : s.engagedWeight;
  if (groupSize < kSmallGroup) w *= kSmallGroupFactor;
  return w;
}

void Creature::GroupSteeredStep(Vector3& direction, float& speed) const {
  const GroupSteering* g = groupSteering();
  if (!g) return;
  const GroupSteering::SteeringState now = groupSteeringNow_ ? *groupSteeringNow_ : g->SteeringNow();
  const Vector3 influence = now.influence;
  float w = GroupInfluenceWeight(now.groupSize);
  const GroupState state = now.state;
  const SpeciesTraits& s = Species(creatureType);
  if (state == GroupState::Fleeing) {
    w = kFleeingGroupWeight;
    speed *= kFleeingGroupSpeedFactor;
  } else if (s.hasDrivenState && state == s.drivenState) {
    w = s.drivenWeight;
    speed *= s.drivenSpeedFactor;
  }
  if (influence.magnitude() > kMinGroupInfluence) {
    float c = Mathf::Clamp01(w);
    direction = (direction + (influence - direction) * c).normalized();
  }
}

float Creature::EventSpeedFactor() const {
  // Read at every step rather than written into moveSpeed: the actions set
  // moveSpeed afresh all the time, so a factor written once would be lost at
  // the next chase, and one taken back at the end would slow whoever was
  // born or re-levelled in between.
  if (Species(creatureType).diet != Diet::Prey) return 1;
  if (const EcoEventSource* events = Service<EcoEventSource>::Get())
    if (auto strength = events->ActiveEffectStrength(EcoEventType::Predation)) return *strength;
  return 1;
}

void Creature::UpdateMovement() {
  if (Time::timeAsDouble() < stunEndTime) return;
  Vector3 direction = moveDirection;
  const float ownSpeed = moveSpeed * EventSpeedFactor();
  float speed = ownSpeed;
  GroupSteeredStep(direction, speed);
  speed = std::min(speed, kMaxSpeedFactor * ownSpeed);

  Transform& t = transform();
  Vector3 from = t.position();
  Vector3 to = from + direction * speed * Time::deltaTime();
  Vector2 bounds = WorldArea::HalfExtents(kFallbackHalfExtent);
  float r = kBodyRadiusPerScale * t.lossyScale().x;
  float lx = std::max(bounds.x - r, kMinLimit);
  float ly = std::max(bounds.y - r, kMinLimit);
  to.x = Mathf::Clamp(to.x, -lx, lx);
  to.y = Mathf::Clamp(to.y, -ly, ly);
  // Touching a limit turns the creature back, so it never slides along a border.
  if (!(to.x > -lx && to.x < lx)) moveDirection.x = -moveDirection.x;
  if (!(to.y > -ly && to.y < ly)) moveDirection.y = -moveDirection.y;
  t.SetPosition(to);

  if (Vector3::Distance(to, startPosition) > wanderRadius)
    moveDirection = (startPosition - to).normalized();
}

bool Creature::UpdateHunger() {
  const EcoEventSource* events = Service<EcoEventSource>::Get();
  float rate = Species(creatureType).hungerRate;
  if (events)
    if (auto strength = events->ActiveEffectStrength(EcoEventType::Harmony)) rate *= *strength;
  hunger += rate * Time::deltaTime();
  if (hunger > kHungerDamageThreshold) {
    float damage = kHungerDamageRate;
    if (events)
      if (auto strength = events->ActiveEffectStrength(EcoEventType::Disease)) damage *= *strength;
    health -= damage * Time::deltaTime();
    if (health <= 0) {
      Die(DeathCause::Hunger);
      return false;
    }
  }
  return true;
}

void Creature::DecideAction() {
  // Nothing hunts a predator, so only prey flees.
  if (!IsPredator(creatureType) && currentAttacker.Get() &&
      Time::timeAsDouble() - lastAttackedTime < kEscapeMemoryTime) {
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

void Creature::Die(DeathCause cause, const Creature* killer) {
  if (dead_) return;
  dead_ = true;
  Log::Info("{0}生物死亡了！", ToString(creatureType));
  if (CreatureGoneListener* listener = Service<CreatureGoneListener>::Get())
    listener->OnCreatureGone(*this);
  if (ObjectCache::referenceSearches())
    ScanReferencesToMe();
  else
    ReleaseReferencesToMe();
  ObjectPool::GetOrCreate()->ReturnCreature(gameObject());
  if (LifeEventListener* life = Service<LifeEventListener>::Get())
    life->OnCreatureDied(*this, cause, killer);
}

void Creature::ScanReferencesToMe() {
  for (const Ref<Creature>& ref : ObjectCache::GetOrCreate()->GetCreatures()) {
    Creature* other = ref.Get();
    if (!other) continue;
    if (other->currentTarget == this) other->SetCurrentTarget(nullptr);
    if (other->currentAttacker == this) other->SetCurrentAttacker(nullptr);
  }
}

void Creature::ReleaseReferencesToMe() {
  // The scan's answer from the back-links: only entries of the snapshot are
  // cleared (asking for it may rebuild it first, as the scan does); the
  // order does not matter, each clearing touches only its own creature.
  ObjectCache* cache = ObjectCache::GetOrCreate();
  cache->GetCreatures();
  for (Creature* other = huntedBy_; other;) {
    Creature* next = other->targetLink_.next;
    if (cache->IsListed(*other)) other->SetCurrentTarget(nullptr);
    other = next;
  }
  for (Creature* other = attackedBy_; other;) {
    Creature* next = other->attackerLink_.next;
    if (cache->IsListed(*other)) other->SetCurrentAttacker(nullptr);
    other = next;
  }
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
  if (CreatureGoneListener* listener = Service<CreatureGoneListener>::Get())
    listener->OnCreatureGone(*this);
  CreatureManager* registry = CreatureManager::Instance();
  if (registry && !registry->destroyPending()) registry->UnregisterCreature(this);
}

// ---- Actions started by the decision step.

namespace {

// A creature stops chasing, or fleeing, at this speed.
constexpr float kRestSpeed = 1;
// Bites and flight steps are told to the group members within this radius.
constexpr float kSignalRadius = 15;

// Hunting: a hunter above kExtremeHunger searches farther and runs faster.
constexpr float kExtremeHunger = 80;
constexpr float kHuntSearchRange = kGameConfigDefaults.huntSearchRange;
constexpr float kExtremeHungerSearchRange = kGameConfigDefaults.extremeHungerSearchRange;
constexpr float kDropTargetDistance = 150;

// Chasing: the hunter aims where a prey farther than kLeadDistance and faster
// than kLeadMinSpeed will be kLeadTime from now; with others on the same prey
// it veers off the line by up to kPackSpread (kCrowdSpread in a crowd of
// three or more); its speed falls with the distance.
constexpr float kLeadDistance = 2;
constexpr float kLeadMinSpeed = 0.1f;
constexpr float kLeadTime = 0.5f;
constexpr float kPackSpread = 30;   // degrees
constexpr float kCrowdSpread = 45;  // degrees
constexpr float kNearDistance = 5;
constexpr float kMidDistance = 20;
constexpr float kHuntSpeedNear = kGameConfigDefaults.huntSpeedNear;
constexpr float kHuntSpeedMid = kGameConfigDefaults.huntSpeedMid;
constexpr float kHuntSpeedFar = kGameConfigDefaults.huntSpeedFar;
constexpr float kExtremeHungerSpeedBonus = kGameConfigDefaults.extremeHungerSpeedBonus;

// Biting: a bite that does not kill heals the hunter by kBiteHeal, up to
// kBiteHealthCap, and feeds it kBiteSatisfaction; a kill feeds it
// kKillSatisfaction.
constexpr float kAttackDistance = kGameConfigDefaults.attackDistance;
constexpr float kBaseDamage = kGameConfigDefaults.baseDamage;
constexpr float kDamageBoostPerLevel = kGameConfigDefaults.damageBoostPerLevel;
constexpr float kStunDuration = kGameConfigDefaults.stunDuration;
constexpr float kBiteHeal = 5;
constexpr float kBiteHealthCap = 100;
constexpr float kBiteSatisfaction = 15;
constexpr float kKillSatisfaction = 80;

// Fleeing: the speed falls with the fugitive's health, in bands above
// kHealthy, kLightlyHurt and kHeavilyHurt.
constexpr float kHealthy = 75;
constexpr float kLightlyHurt = 50;
constexpr float kHeavilyHurt = 25;
constexpr float kEscapeSpeedHealthy = kGameConfigDefaults.escapeSpeedHealthy;
constexpr float kEscapeSpeedLight = kGameConfigDefaults.escapeSpeedLight;
constexpr float kEscapeSpeedHeavy = kGameConfigDefaults.escapeSpeedHeavy;
constexpr float kEscapeSpeedDying = kGameConfigDefaults.escapeSpeedDying;
constexpr float kEscapeDistance = kGameConfigDefaults.escapeDistance;

// Food: fruit and eggs are sought within kFoodSearchRange and eaten within
// kEatDistance; a starving egg eater takes its own species' eggs too.
constexpr float kFoodSearchRange = 100;
constexpr float kEatDistance = 0.5f;
constexpr float kFoodSatisfaction = kGameConfigDefaults.foodSatisfaction;
constexpr float kOwnEggHunger = 80;

// Breeding: a creature fit to breed has more than kBreedingHealth and less
// than kBreedingHunger; the shop's boost multiplies the chance by
// kBreedingBoostFactor; an egg lands within kEggOffset of its parent.
constexpr float kBaseReproductionChance = kGameConfigDefaults.baseReproductionChance;
constexpr float kReproductionBoostPerLevel = kGameConfigDefaults.reproductionBoostPerLevel;
constexpr float kBreedingBoostFactor = 2;
constexpr float kBreedingHealth = 40;
constexpr float kBreedingHunger = 50;
constexpr float kMatingDistance = kGameConfigDefaults.matingDistance;
constexpr float kMatingSuccessChance = kGameConfigDefaults.matingSuccessChance;
constexpr float kPartnerEggChance = kGameConfigDefaults.partnerEggChance;
constexpr float kEggOffset = 0.5f;

Vector3 Rotated(Vector3 v, float degrees) {
  const float a = degrees * Mathf::Deg2Rad;
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c, 0};
}

}  // namespace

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
  // The group's steering: the coordinator's handle and what movement reads.
  if (groupSteering_) ObjectTable::Prefetch(groupCoordinator.handle());
  if (groupSteeringNow_) __builtin_prefetch(groupSteeringNow_);
}

bool Creature::IsPrey(const Creature& other) const {
  // A dead creature waits in the pool until the next rebuild drops it from
  // the snapshot; one that died of age still has health left.
  return &other != this && !IsPredator(other.creatureType) && other.health > 0 && !other.isDead();
}

int Creature::OtherHuntersOf(const Creature& target) {
  ObjectCache* cache = ObjectCache::GetOrCreate();
  if (ObjectCache::referenceSearches())
    return CreatureTally::OtherHuntersByScan(*cache, target, *this);
  return CreatureTally::OtherHunters(*cache, target, *this);
}

int Creature::FindPrey(float radius) {
  if (ObjectCache::referenceSearches()) return FindPreyByScan(radius);
  // Predators, this one among them, are never prey.
  constexpr unsigned kPrey = [] {
    unsigned kinds = ObjectCache::kOtherKind;
    for (const SpeciesTraits& s : kSpecies)
      if (!IsPredator(s.type)) kinds |= ObjectCache::KindOf(s.type);
    return kinds;
  }();
  return ObjectCache::GetOrCreate()->FindNearestCreature(
      transform().position(), radius, [this](const Creature& c) { return IsPrey(c); }, kPrey);
}

int Creature::FindPreyByScan(float radius) {
  ObjectCache* cache = ObjectCache::GetOrCreate();
  return ObjectCache::NearestByScan(cache->GetCreatures(), transform().position(), radius,
                                    [this](const Creature& c) { return IsPrey(c); });
}

void Creature::Hunt() {
  Creature* target = currentTarget.Get();
  if (target && target->isDead()) target = nullptr;
  if (target && target->health > 0) {
    Chase(*target);
    return;
  }
  SetCurrentTarget(nullptr);
  const float radius = hunger > kExtremeHunger ? kExtremeHungerSearchRange : kHuntSearchRange;
  const int found = FindPrey(radius);
  if (found < 0) {
    moveSpeed = kRestSpeed;
    return;
  }
  // The chase starts next frame.
  SetCurrentTarget(ObjectCache::GetOrCreate()->GetCreatures()[static_cast<size_t>(found)].Get());
  FoodChainStats::Counts().chasesStarted++;
}

void Creature::Chase(Creature& target) {
  const Vector3 from = transform().position();
  const Vector3 at = target.transform().position();
  const float d = Vector3::Distance(from, at);
  if (d > kDropTargetDistance) {
    SetCurrentTarget(nullptr);
    moveSpeed = kRestSpeed;
    return;
  }
  Vector3 aim = at;
  if (d > kLeadDistance && target.moveSpeed > kLeadMinSpeed)
    aim = aim + target.moveDirection * target.moveSpeed * kLeadTime;
  const int others = OtherHuntersOf(target);
  Vector3 u = (aim - from).normalized();
  // A pack fans out instead of queueing behind one another.
  if (others >= 1) {
    const float spread = others == 1 ? kPackSpread : kCrowdSpread;
    u = Rotated(u, Random::Range(-spread, spread));
  }
  moveDirection = u;
  moveSpeed =
      d < kNearDistance ? kHuntSpeedNear : (d < kMidDistance ? kHuntSpeedMid : kHuntSpeedFar);
  if (hunger > kExtremeHunger) moveSpeed += kExtremeHungerSpeedBonus;
  if (d < kAttackDistance && Time::timeAsDouble() - lastAttackTime > attackCooldown) Bite(target);
}

void Creature::Bite(Creature& target) {
  const double now = Time::timeAsDouble();
  float damage = kBaseDamage;
  if (const AttributeLevelSource* dna = Service<AttributeLevelSource>::Get())
    damage = kBaseDamage *
             (1 + kDamageBoostPerLevel *
                      static_cast<float>(dna->GetAttributeBoost(creatureType).damageBoost));
  target.health -= damage;
  lastAttackTime = now;
  target.SetCurrentAttacker(this);
  target.lastAttackedTime = now;
  target.stunEndTime = now + kStunDuration;
  if (GroupSignalSender* signals = groupSignals())
    signals->SendGroupSignal(GroupSignalType::Hunt, target.transform().position(), kSignalRadius);
  Log::Info("红色生物攻击了{0}生物！剩余血量：{1}", ToString(target.creatureType), target.health);
  FoodChainStats::Counts().bites++;
  if (LifeEventListener* life = Service<LifeEventListener>::Get()) life->OnBite(*this, target);
  if (target.health > 0) {
    AnnounceSound(SoundCue::Bite, target.transform().position());
    // One bite caps even a boosted hunter at the cap.
    health = std::min(health + kBiteHeal, kBiteHealthCap);
    hunger = std::max(hunger - kBiteSatisfaction, 0.0f);
    return;
  }
  hunger = std::max(hunger - kKillSatisfaction, 0.0f);
  Log::Info("红色生物成功猎杀了{0}生物！", ToString(target.creatureType));
  FoodChainStats::Counts().kills++;
  AnnounceSound(SoundCue::Kill, target.transform().position());
  target.Die(DeathCause::Hunted, this);
  SetCurrentTarget(nullptr);
  moveSpeed = kRestSpeed;
}

void Creature::Flee() {
  Creature* attacker = currentAttacker.Get();
  if (!attacker) return;
  const Vector3 from = attacker->transform().position();
  const Vector3 at = transform().position();
  // An attacker that died of age sits in the pool; there is nothing to flee.
  if (!attacker->isDead()) {
    moveDirection = (at - from).normalized();
    if (GroupSignalSender* signals = groupSignals())
      signals->SendGroupSignal(GroupSignalType::Danger, from, kSignalRadius);
    moveSpeed = health > kHealthy       ? kEscapeSpeedHealthy
                : health > kLightlyHurt ? kEscapeSpeedLight
                : health > kHeavilyHurt ? kEscapeSpeedHeavy
                                        : kEscapeSpeedDying;
  }
  if (attacker->isDead() || Vector3::Distance(at, from) > kEscapeDistance ||
      attacker->health <= 0) {
    if (!attacker->isDead() && attacker->health > 0)
      if (LifeEventListener* life = Service<LifeEventListener>::Get()) life->OnEscaped(*this, *attacker);
    SetCurrentAttacker(nullptr);
    moveSpeed = kRestSpeed;
    if (GroupSteering* g = groupSteering(); g && g->CurrentGroupState() == GroupState::Fleeing)
      g->SetGroupState(GroupState::Wandering);
  }
}

// ---- Fruit and eggs.

int Creature::FindFruit() {
  if (ObjectCache::referenceSearches()) return FindFruitByScan();
  return ObjectCache::GetOrCreate()->FindNearestFruit(transform().position(), kFoodSearchRange,
                                                      [](const GameObject&) { return true; });
}

int Creature::FindFruitByScan() {
  return ObjectCache::NearestByScan(ObjectCache::GetOrCreate()->GetFruits(), transform().position(),
                                    kFoodSearchRange, [](const GameObject&) { return true; });
}

void Creature::SeekFruit() {
  const int found = FindFruit();
  if (found < 0) return;
  const Ref<GameObject> fruitRef = ObjectCache::GetOrCreate()->FruitAt(found);
  GameObject* fruit = fruitRef.Get();
  const Vector3 at = transform().position();
  const Vector3 to = fruit->transform().position();
  moveDirection = (to - at).normalized();
  if (Vector3::Distance(at, to) >= kEatDistance) return;
  if (Transform* parent = fruit->transform().parent())
    if (Tree* tree = parent->gameObject()->GetComponent<Tree>()) tree->ConsumeFruit();
  fruit->transform().SetParent(nullptr);
  ObjectPool::GetOrCreate()->ReturnFruit(fruit);
  hunger = std::max(hunger - kFoodSatisfaction, 0.0f);
  Log::Info("绿色生物吃了一个果实！");
  FoodChainStats::Counts().fruitsEaten++;
  AnnounceSound(SoundCue::FruitEaten, at);
  if (LifeEventListener* life = Service<LifeEventListener>::Get()) life->OnFruitEaten(*this);
}

bool Creature::MayEat(const GameObject& object) const {
  const Egg* egg = object.GetComponent<Egg>();
  // Their own species' eggs only when starving.
  return egg && (egg->eggType != creatureType || hunger > kOwnEggHunger);
}

int Creature::FindEgg() {
  if (ObjectCache::referenceSearches()) return FindEggByScan();
  // The kinds MayEat can accept.
  unsigned kinds = ObjectCache::kAllKinds;
  if (hunger <= kOwnEggHunger && IsSpecies(creatureType))
    kinds &= ~ObjectCache::KindOf(creatureType);
  return ObjectCache::GetOrCreate()->FindNearestEgg(
      transform().position(), kFoodSearchRange, [this](const GameObject& e) { return MayEat(e); },
      kinds);
}

int Creature::FindEggByScan() {
  return ObjectCache::NearestByScan(ObjectCache::GetOrCreate()->GetEggs(), transform().position(),
                                    kFoodSearchRange,
                                    [this](const GameObject& e) { return MayEat(e); });
}

void Creature::SeekEgg() {
  const int found = FindEgg();
  if (found < 0) return;
  GameObject* egg = ObjectCache::GetOrCreate()->EggAt(found).Get();
  const Vector3 at = transform().position();
  const Vector3 to = egg->transform().position();
  moveDirection = (to - at).normalized();
  if (Vector3::Distance(at, to) >= kEatDistance) return;
  if (LifeEventListener* life = Service<LifeEventListener>::Get()) life->OnEggEaten(*this, *egg);
  ObjectPool::GetOrCreate()->ReturnEgg(egg);
  hunger = std::max(hunger - kFoodSatisfaction, 0.0f);
  Log::Info("黄色生物吃了一个其他生物的蛋！");
  FoodChainStats::Counts().eggsEaten++;
}

// ---- Breeding.

float Creature::ChancePerFrame(float p, float timeScale) {
  if (timeScale == 1 || p <= 0) return p;
  if (p >= 1) return 1;
  return static_cast<float>(1 - std::pow(1 - static_cast<double>(p), timeScale));
}

float Creature::BreedingChance() const {
  float p = kBaseReproductionChance;
  if (const AttributeLevelSource* dna = Service<AttributeLevelSource>::Get())
    p = kBaseReproductionChance *
        (1 + kReproductionBoostPerLevel *
                 static_cast<float>(dna->GetAttributeBoost(creatureType).reproductionBoost));
  if (const EcoEventSource* events = Service<EcoEventSource>::Get())
    if (auto strength = events->ActiveEffectStrength(EcoEventType::BabyBoom)) p *= *strength;
  if (const BreedingBoostSource* shop = Service<BreedingBoostSource>::Get();
      shop && shop->IsBreedingBoostActive())
    p *= kBreedingBoostFactor;
  return p;
}

void Creature::CheckBreeding() {
  if (Time::timeAsDouble() - lastBreedTime < breedCooldown) return;
  // The draw comes before the health and hunger tests, so it happens on every
  // frame past the cooldown.
  const float p = ChancePerFrame(BreedingChance(), Time::timeScale());
  if (!(Random::value() < p)) return;
  if (health > kBreedingHealth && hunger < kBreedingHunger) TryReproduce();
}

bool Creature::IsPartner(const Creature& other) const {
  return &other != this && !other.isDead() && other.creatureType == creatureType &&
         other.health > kBreedingHealth && other.hunger < kBreedingHunger &&
         Vector3::Distance(transform().position(), other.transform().position()) < kMatingDistance;
}

int Creature::FindPartner() {
  if (ObjectCache::referenceSearches()) return FindPartnerByScan();
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const std::vector<Ref<Creature>>& snapshot = cache->GetCreatures();
  for (int i : CreatureTally::SpeciesEntries(*cache, creatureType))
    if (const Creature* c = snapshot[static_cast<size_t>(i)].Get(); c && IsPartner(*c)) return i;
  return -1;
}

int Creature::FindPartnerByScan() {
  const std::vector<Ref<Creature>>& snapshot = ObjectCache::GetOrCreate()->GetCreatures();
  for (size_t i = 0; i < snapshot.size(); ++i)
    if (const Creature* c = snapshot[i].Get(); c && IsPartner(*c)) return static_cast<int>(i);
  return -1;
}

void Creature::TryReproduce() {
  const int found = FindPartner();
  if (found < 0) return;
  Creature* partner = ObjectCache::GetOrCreate()->GetCreatures()[static_cast<size_t>(found)].Get();
  if (!(Random::value() < kMatingSuccessChance)) return;
  LayEgg();
  if (Random::value() < kPartnerEggChance) partner->LayEgg();
}

void Creature::LayEgg() {
  const float dx = Random::Range(-kEggOffset, kEggOffset);
  const float dy = Random::Range(-kEggOffset, kEggOffset);
  GameObject* egg =
      ObjectPool::GetOrCreate()->GetEgg(creatureType, transform().position() + Vector3(dx, dy, 0));
  lastBreedTime = Time::timeAsDouble();
  Log::Info("{0} 生物产下了一个蛋！", ToString(creatureType));
  FoodChainStats::Counts().eggsLaid++;
  AnnounceSound(SoundCue::EggLaid, transform().position());
  if (BreedingListener* missions = Service<BreedingListener>::Get()) missions->OnCreatureBred();
  if (LifeEventListener* life = Service<LifeEventListener>::Get(); life && egg)
    life->OnEggLaid(*this, *egg);
}

}  // namespace vd
