// Creature: hunting (the search for prey and the chase), biting and killing,
// and the flight of the bitten.
#include "simulation/creature.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature_tally.h"
#include "simulation/food_chain_stats.h"
#include "simulation/object_cache.h"
#include "simulation/species.h"

namespace vd {
namespace {

// Bites and flight steps are told to the group members within this radius.
constexpr float kSignalRadius = 15;

// Hunting: a hunter above kExtremeHunger searches farther.
constexpr float kHuntSearchRange = kGameConfigDefaults.huntSearchRange;
constexpr float kExtremeHungerSearchRange = kGameConfigDefaults.extremeHungerSearchRange;
constexpr float kDropTargetDistance = 150;

// Chasing: the hunter aims where a prey farther than kLeadDistance and faster
// than kLeadMinSpeed will be kLeadTime from now; with others on the same prey
// it veers off the line by up to kPackSpread (kCrowdSpread in a crowd of
// three or more).
constexpr float kLeadDistance = 2;
constexpr float kLeadMinSpeed = 0.1f;
constexpr float kLeadTime = 0.5f;
constexpr float kPackSpread = 30;   // degrees
constexpr float kCrowdSpread = 45;  // degrees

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

// Fleeing ends this far from the attacker.
constexpr float kEscapeDistance = kGameConfigDefaults.escapeDistance;

Vector3 Rotated(Vector3 v, float degrees) {
  const float a = degrees * Mathf::Deg2Rad;
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c, 0};
}

}  // namespace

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
    Rest();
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
    Rest();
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
  RunAtHuntSpeed(d);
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
  LifeEvents::Bite(*this, target);
  if (target.health > 0) {
    // One bite caps even a boosted hunter at the cap.
    health = std::min(health + kBiteHeal, kBiteHealthCap);
    hunger = std::max(hunger - kBiteSatisfaction, 0.0f);
    return;
  }
  hunger = std::max(hunger - kKillSatisfaction, 0.0f);
  Log::Info("红色生物成功猎杀了{0}生物！", ToString(target.creatureType));
  LifeEvents::Kill(*this, target);
  target.Die(DeathCause::Hunted, this);
  SetCurrentTarget(nullptr);
  Rest();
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
    RunAtEscapeSpeed();
  }
  if (attacker->isDead() || Vector3::Distance(at, from) > kEscapeDistance ||
      attacker->health <= 0) {
    if (!attacker->isDead() && attacker->health > 0) LifeEvents::Escaped(*this, *attacker);
    SetCurrentAttacker(nullptr);
    Rest();
    if (GroupSteering* g = groupSteering(); g && g->CurrentGroupState() == GroupState::Fleeing)
      g->SetGroupState(GroupState::Wandering);
  }
}

}  // namespace vd
