// Creature: ageing, hunger and starvation, and death (the references to the
// dead cleared, the object handed to the pool, the listeners told).
#include "simulation/creature.h"

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "simulation/object_cache.h"
#include "simulation/object_pool.h"
#include "simulation/species.h"

namespace vd {
namespace {

// Hunger and starvation.
constexpr float kHungerDamageThreshold = kGameConfigDefaults.hungerDamageThreshold;
constexpr float kHungerDamageRate = kGameConfigDefaults.hungerDamageRate;

}  // namespace

bool Creature::UpdateAge() {
  const double age = Time::timeAsDouble() - birthTime;
  if (lifespan <= age) {
    Log::Info("{0}生物因寿命到期而死亡，存活了{1:.1f}秒", ToString(creatureType), age);
    Die(DeathCause::OldAge);
    return false;
  }
  return true;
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

void Creature::Die(DeathCause cause, const Creature* killer) {
  if (dead_) return;
  dead_ = true;
  Log::Info("{0}生物死亡了！", ToString(creatureType));
  LifeEvents::CreatureGone(*this);
  if (ObjectCache::referenceSearches())
    ScanReferencesToMe();
  else
    ReleaseReferencesToMe();
  ObjectPool::GetOrCreate()->ReturnCreature(gameObject());
  LifeEvents::CreatureDied(*this, cause, killer);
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

}  // namespace vd
