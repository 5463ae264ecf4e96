/*
 * Folds the live world into one number by feeding objects, counts, clock and random state through
 * a single DigestHasher. The hash depends on the order of its input, so adding, dropping or moving
 * a feed makes new digests incomparable with older ones. Compute only reads the world.
 */
#include "simulation/world_digest.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/egg.h"
#include "simulation/food_chain_stats.h"
#include "simulation/tree.h"

namespace vd {
namespace {

}  // namespace

uint64_t WorldDigest::Compute() {
  DigestHasher f;
  std::vector<Component*> found;
  Engine::FindAllByType(typeid(Creature), found);
  std::unordered_map<const Creature*, int64_t> place;
  // The places are numbered before any hashing, because a creature may target one that comes later
  // in the list.
  for (size_t i = 0; i < found.size(); ++i)
    place.emplace(static_cast<Creature*>(found[i]), static_cast<int64_t>(i));
  // Gives a stable number in place of a pointer: the third creature found is 2, no creature is -1,
  // and one that is not in the list is -2, so the last two cases hash differently.
  auto placeOf = [&](const Creature* c) -> int64_t {
    if (!c) return -1;
    auto it = place.find(c);
    return it == place.end() ? -2 : it->second;
  };
  // Each list is preceded by its length, which marks where one group's values end and the next
  // group's begin.
  f.I(static_cast<int64_t>(found.size()));
  for (Component* comp : found) {
    const auto* c = static_cast<const Creature*>(comp);
    f.I(static_cast<int64_t>(c->creatureType));
    f.V(c->transform().position());
    f.V(c->moveDirection);
    f.F(c->health);
    f.F(c->hunger);
    f.F(c->moveSpeed);
    f.F(c->directionTimer);
    f.F(c->lastAttackTime);
    f.F(c->lastAttackedTime);
    f.F(c->stunEndTime);
    f.F(c->lastBreedTime);
    f.F(c->birthTime);
    f.I(c->isDead());
    f.I(placeOf(c->CurrentTarget()));
    f.I(placeOf(c->CurrentAttacker()));
  }
  found.clear();
  Engine::FindAllByType(typeid(Egg), found);
  f.I(static_cast<int64_t>(found.size()));
  for (Component* comp : found) {
    const auto* e = static_cast<const Egg*>(comp);
    f.I(static_cast<int64_t>(e->eggType));
    f.V(e->transform().position());
    f.F(e->transform().rotation());
    f.F(e->hatchTime);
    f.F(e->hatchTimer);
  }
  std::vector<GameObject*> fruits;
  GameObject::FindGameObjectsWithTag("Fruit", fruits);
  f.I(static_cast<int64_t>(fruits.size()));
  for (GameObject* fruit : fruits) {
    f.V(fruit->transform().position());
    f.V(fruit->transform().localScale());
  }
  found.clear();
  Engine::FindAllByType(typeid(Tree), found);
  f.I(static_cast<int64_t>(found.size()));
  for (Component* comp : found) {
    const auto* t = static_cast<const Tree*>(comp);
    f.I(t->currentFruits);
    f.F(t->currentGrowTime);
  }
  // Without a registry nothing is fed here, not even a zero.
  if (const CreatureManager* registry = CreatureManager::Instance()) {
    f.I(static_cast<int64_t>(registry->allCreatures().size()));
    for (CreatureType type : kAllCreatureTypes) f.I(registry->GetCreatureCount(type));
  }
  const FoodChainCounts& counts = FoodChainStats::Counts();
  // Hashed as raw memory, so the struct's layout is part of the digest: a new or reordered field
  // changes it.
  f.Bytes(&counts, sizeof counts);
  f.F(Time::time());
  f.I(Time::frameCount());
  // Works on a copy of the state; drawing a number instead would advance the stream and alter the
  // run being measured.
  Random::State rng = Random::GetState();
  f.Bytes(rng.s, sizeof rng.s);
  return f.h;
}

}  // namespace vd
