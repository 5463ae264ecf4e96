/*
 * Advances a timer by frame time and, while the tree has room, turns each full growth period into
 * a pooled fruit that hops to its landing spot. Update compares the timer with EffectiveGrowTime
 * and calls GrowFruit, which gets its target from FruitLandingSpot. currentFruits ties growth to
 * eating: GrowFruit raises it and ConsumeFruit lowers it.
 */
#include "simulation/tree.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/food_chain_stats.h"
#include "simulation/fruit_animation.h"
#include "simulation/object_pool.h"
#include "simulation/simulation_services.h"

namespace vd {

void Tree::Start() {
  currentGrowTime = Random::Range(0.0f, fruitGrowTime);
}

float Tree::EffectiveGrowTime() const {
  // With fruitGrowTime 10, a strength of 2 gives 5. A missing, zero or negative strength falls
  // through to the plain time, so the division never sees zero.
  if (const EcoEventSource* events = Service<EcoEventSource>::Get())
    if (auto strength = events->ActiveEffectStrength(EcoEventType::FoodAbundance);
        strength && *strength > 0)
      return fruitGrowTime / *strength;
  return fruitGrowTime;
}

void Tree::Update() {
  if (currentFruits >= maxFruits || Time::deltaTime() <= 0) return;
  currentGrowTime += Time::deltaTime();
  if (currentGrowTime >= EffectiveGrowTime()) {
    GrowFruit();
    // Overshoot is dropped, so even a very long frame grows one fruit at most.
    currentGrowTime = 0;
  }
}

Vector3 Tree::FruitLandingSpot() const {
  const Vector3 p = transform().position();
  // Without a registry, the default world's bounds.
  const float defaultHalf = CreatureManager::kDefaultWorldSize / 2;
  Vector2 bounds{defaultHalf, defaultHalf};
  if (const CreatureManager* registry = CreatureManager::Instance())
    bounds = registry->GetWorldBounds();
  for (int attempt = 0; attempt < kPlacementAttempts; ++attempt) {
    const float ox = Random::Range(-kSpawnRadius, kSpawnRadius);
    const float oy = Random::Range(-kSpawnRadius, kSpawnRadius);
    // With a half-width of 20 the limit is 19.7, so a tree at x = 19.5 accepts offsets up to 0.2
    // on that side.
    if (std::fabs(p.x + ox) <= bounds.x - kBorderMargin &&
        std::fabs(p.y + oy) <= bounds.y - kBorderMargin)
      return {p.x + ox, p.y + oy, p.z};
  }
  return p;
}

void Tree::GrowFruit() {
  const Vector3 p = transform().position();
  const Vector3 landing = FruitLandingSpot();
  GameObject* fruit = ObjectPool::GetOrCreate()->GetFruit(p);
  fruit->transform().SetParent(&transform());
  FruitAnimation* hop = fruit->GetComponent<FruitAnimation>();
  if (!hop) hop = fruit->AddComponent<FruitAnimation>();
  hop->StartFruitAnimation(p, landing);
  ++currentFruits;
  Log::Info("树长出了果实！当前果实数：{0}", currentFruits);
  FoodChainStats::Counts().fruitsGrown++;
}

}  // namespace vd
