// Creature: breeding, in the check's order: the chance of the frame, the
// partner, the eggs.
#include "simulation/creature.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature_tally.h"
#include "simulation/object_cache.h"
#include "simulation/object_pool.h"
#include "simulation/species.h"

namespace vd {
namespace {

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

}  // namespace

// Takes one minus the chance that all timeScale frames fail: p = 0.1 at 2x gives 1 - 0.9 * 0.9 =
// 0.19, not 0.2.
float Creature::ChancePerFrame(float p, float timeScale) {
  if (timeScale == 1 || p <= 0) return p;
  // Above 1 the base 1 - p would be negative, and a fractional timeScale would make pow return
  // NaN.
  if (p >= 1) return 1;
  return static_cast<float>(1 - std::pow(1 - static_cast<double>(p), timeScale));
}

// Each source is optional and multiplies what came before. With two DNA levels, a BabyBoom
// strength of 3 and the shop's boost, the result is base * (1 + 2 * kReproductionBoostPerLevel) *
// 3 * 2. It is not capped here; ChancePerFrame does that.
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
  // Initialize sets lastBreedTime to -breedCooldown, so a newborn does not have to wait out a
  // cooldown first.
  if (Time::timeAsDouble() - lastBreedTime < breedCooldown) return;
  // The draw comes before the health and hunger tests, so it happens on every
  // frame past the cooldown.
  const float p = ChancePerFrame(BreedingChance(), Time::timeScale());
  if (!(Random::value() < p)) return;
  // Both limits are strict, so health of exactly 40 or hunger of exactly 50 fails. A failure
  // leaves the cooldown untouched, and a later frame can draw again.
  if (health > kBreedingHealth && hunger < kBreedingHunger) TryReproduce();
}

bool Creature::IsPartner(const Creature& other) const {
  return &other != this && !other.isDead() && other.creatureType == creatureType &&
         other.health > kBreedingHealth && other.hunger < kBreedingHunger &&
         Vector3::Distance(transform().position(), other.transform().position()) < kMatingDistance;
}

// Tests only the creature's own species, yet must return the index the full scan would, so
// SpeciesEntries has to list entries in snapshot order.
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
  // A miss lays nothing and leaves lastBreedTime alone, so the creature can try again without
  // waiting.
  if (!(Random::value() < kMatingSuccessChance)) return;
  LayEgg();
  // The partner's cooldown restarts only if it lays too, since LayEgg sets lastBreedTime for the
  // layer alone.
  if (Random::value() < kPartnerEggChance) partner->LayEgg();
}

void Creature::LayEgg() {
  // The offset is drawn per axis: a parent at x = 3 lays between 2.5 and 3.5, at its own z.
  const float dx = Random::Range(-kEggOffset, kEggOffset);
  const float dy = Random::Range(-kEggOffset, kEggOffset);
  GameObject* egg =
      ObjectPool::GetOrCreate()->GetEgg(creatureType, transform().position() + Vector3(dx, dy, 0));
  lastBreedTime = Time::timeAsDouble();
  Log::Info("{0} 生物产下了一个蛋！", ToString(creatureType));
  LifeEvents::EggLaid(*this, *egg);
}

}  // namespace vd
