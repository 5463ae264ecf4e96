// Creature: the search for fruit and eggs and the eating of them.
#include "simulation/creature.h"

#include "platform/game_object.h"
#include "platform/log.h"
#include "simulation/egg.h"
#include "simulation/object_cache.h"
#include "simulation/object_pool.h"
#include "simulation/species.h"
#include "simulation/tree.h"

namespace vd {
namespace {

// Food: fruit and eggs are sought within kFoodSearchRange and eaten within
// kEatDistance; a starving egg eater takes its own species' eggs too.
constexpr float kFoodSearchRange = 100;
constexpr float kEatDistance = 0.5f;
constexpr float kFoodSatisfaction = kGameConfigDefaults.foodSatisfaction;
constexpr float kOwnEggHunger = 80;

}  // namespace

int Creature::FindFruit() {
  if (ObjectCache::referenceSearches()) return FindFruitByScan();
  return ObjectCache::GetOrCreate()->FindNearestFruit(transform().position(), kFoodSearchRange);
}

int Creature::FindFruitByScan() {
  return ObjectCache::NearestByScan(ObjectCache::GetOrCreate()->GetFruits(), transform().position(),
                                    kFoodSearchRange, [](const GameObject&) { return true; });
}

void Creature::SeekFruit() {
  const int found = FindFruit();
  if (found < 0) return;
  // A found fruit exists and stands where the snapshot has it; its object is
  // needed only to eat it.
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const Vector3 at = transform().position();
  const Vector3 to = cache->FruitStandingAt(found);
  moveDirection = (to - at).normalized();
  if (Vector3::Distance(at, to) >= kEatDistance) return;
  GameObject* fruit = cache->FruitAt(found).Get();
  if (Transform* parent = fruit->transform().parent())
    if (Tree* tree = parent->gameObject()->GetComponent<Tree>()) tree->ConsumeFruit();
  fruit->transform().SetParent(nullptr);
  ObjectPool::GetOrCreate()->ReturnFruit(fruit);
  hunger = std::max(hunger - kFoodSatisfaction, 0.0f);
  Log::Info("绿色生物吃了一个果实！");
  LifeEvents::FruitEaten(*this);
}

bool Creature::MayEat(const GameObject& object) const {
  const Egg* egg = object.GetComponent<Egg>();
  // Their own species' eggs only when starving.
  return egg && (egg->eggType != creatureType || hunger > kOwnEggHunger);
}

int Creature::FindEgg() {
  if (ObjectCache::referenceSearches()) return FindEggByScan();
  // The kinds MayEat can accept: of the eggs of a species, it takes exactly
  // these.
  unsigned kinds = ObjectCache::kAllKinds;
  if (hunger <= kOwnEggHunger && IsSpecies(creatureType))
    kinds &= ~ObjectCache::KindOf(creatureType);
  return ObjectCache::GetOrCreate()->FindNearestEggOfKinds(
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
  // As for fruit: the egg object only for eating it.
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const Vector3 at = transform().position();
  const Vector3 to = cache->EggStandingAt(found);
  moveDirection = (to - at).normalized();
  if (Vector3::Distance(at, to) >= kEatDistance) return;
  GameObject* egg = cache->EggAt(found).Get();
  // Told while the egg is still in the world.
  LifeEvents::EggEaten(*this, *egg);
  ObjectPool::GetOrCreate()->ReturnEgg(egg);
  hunger = std::max(hunger - kFoodSatisfaction, 0.0f);
  Log::Info("黄色生物吃了一个其他生物的蛋！");
}

}  // namespace vd
