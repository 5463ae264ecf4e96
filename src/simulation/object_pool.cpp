/*
 * Hands out fruit and eggs from queues of inactive objects and takes them back, along with dead
 * creatures. GetFruit and GetEgg draw through GetObject, which builds a new object only when its
 * queue yields no living one. The Return methods pass what they keep to ReturnObject, which resets
 * and queues it, or destroys it when the queue is full. That reset wipes position and scale, so
 * the getters set both again.
 */
#include "simulation/object_pool.h"

#include <fmt/format.h>

#include "platform/engine.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/egg.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"
#include "simulation/species.h"

namespace vd {
namespace {

bool Exists(GameObject* go) {
  return go && !go->destroyPending();
}

}  // namespace

std::string ObjectPool::EggKey(CreatureType type) {
  if (const SpeciesTraits* species = FindSpecies(type)) return std::string(species->eggPoolKey);
  return fmt::format("Egg_{0}", ToString(type));
}

std::string ObjectPool::CreatureKey(CreatureType type) {
  if (const SpeciesTraits* species = FindSpecies(type))
    return std::string(species->creaturePoolKey);
  return fmt::format("Creature_{0}", ToString(type));
}

// Adding the zero count together with the queue lets the other methods dereference
// poolSizes.find() unchecked once a queue exists. Map references survive later insertions, so a
// caller may hold on to the queue.
std::deque<Ref<GameObject>>& ObjectPool::QueueFor(std::string_view poolKey) {
  auto it = pools.find(poolKey);
  if (it == pools.end()) {
    it = pools.emplace(std::string(poolKey), std::deque<Ref<GameObject>>{}).first;
    poolSizes[std::string(poolKey)] = 0;
  }
  return it->second;
}

GameObject* ObjectPool::GetObject(std::string_view poolKey,
                                  const std::function<GameObject*()>& createFunc) {
  auto& queue = QueueFor(poolKey);
  while (!queue.empty()) {
    GameObject* go = queue.front().Get();
    queue.pop_front();
    if (!Exists(go)) continue;
    go->SetActive(true);
    return go;
  }
  GameObject* made = createFunc();
  // Only a newly built object raises the count; a reused one leaves it alone.
  poolSizes.find(poolKey)->second += 1;
  return made;
}

void ObjectPool::ReturnObject(std::string_view poolKey, GameObject* obj) {
  if (!Exists(obj)) return;
  auto& queue = QueueFor(poolKey);
  // The check comes before the push, so with a limit of 50 a queue of 49 takes one more and a
  // queue of 50 takes none.
  if (static_cast<int>(queue.size()) >= kMaxIdlePerKey) {
    Destroy(obj);
    poolSizes.find(poolKey)->second -= 1;
    return;
  }
  obj->SetActive(false);
  Transform& t = obj->transform();
  t.SetPosition({0, 0, 0});
  t.SetRotation(0);
  t.SetLocalScale({1, 1, 1});
  queue.push_back(obj);
}

GameObject* ObjectPool::GetFruit(Vector3 position) {
  GameObject* fruit = GetObject(FruitKey(), [] {
    return GeometryCreator::CreateFruit(Vector3{0, 0, 0});
  });
  fruit->transform().SetPosition(position);
  const float s = GeometryCreator::kFruitScale;
  fruit->transform().SetLocalScale({s, s, s});
  ObjectCache::GetOrCreate()->NotifyObjectCreated("Fruit");
  return fruit;
}

void ObjectPool::ReturnFruit(GameObject* fruit) {
  if (!Exists(fruit)) return;
  ObjectCache::GetOrCreate()->NotifyObjectDestroyed("Fruit");
  // Only the pool's own fruit is kept for the trees: food made elsewhere
  // (the shop's) looks different and would hang on a tree as it is.
  if (fruit->name() != FruitKey()) {
    fruit->SetActive(false);
    Destroy(fruit);
    return;
  }
  ReturnObject(FruitKey(), fruit);
}

GameObject* ObjectPool::GetEgg(CreatureType eggType, Vector3 position) {
  GameObject* egg =
      GetObject(EggKey(eggType), [&] { return GeometryCreator::CreateEgg(eggType, position); });
  egg->transform().SetPosition(position);
  egg->transform().SetLocalScale(GeometryCreator::kEggScale);
  // A reused egg still has the timer value of its earlier use, which would carry over into the new
  // one.
  if (Egg* e = egg->GetComponent<Egg>()) e->hatchTimer = 0;
  ObjectCache::GetOrCreate()->NotifyObjectCreated("Egg");
  return egg;
}

void ObjectPool::ReturnEgg(GameObject* egg) {
  if (!Exists(egg)) return;
  Egg* e = egg->GetComponent<Egg>();
  // Without an Egg there is no species to build a key from, so the object is left as it is.
  if (!e) return;
  ObjectCache::GetOrCreate()->NotifyObjectDestroyed("Egg");
  ReturnObject(EggKey(e->eggType), egg);
}

void ObjectPool::ReturnCreature(GameObject* go) {
  if (!Exists(go)) return;
  Creature* creature = go->GetComponent<Creature>();
  if (!creature) {
    Destroy(go);
    return;
  }
  // The creature is disabled and unregistered first, so the registry receives it before its object
  // is reset or destroyed.
  creature->SetEnabled(false);
  if (CreatureManager* registry = CreatureManager::Instance())
    registry->UnregisterCreature(creature);
  const std::string key = CreatureKey(creature->creatureType);
  auto it = pools.find(key);
  if (it != pools.end() && static_cast<int>(it->second.size()) >= kCreatureDestroyThreshold) {
    Destroy(go);
    if (auto count = poolSizes.find(key); count != poolSizes.end()) count->second -= 1;
    return;
  }
  ReturnObject(key, go);
}

void ObjectPool::ClearPool(std::string_view poolKey) {
  auto it = pools.find(poolKey);
  if (it == pools.end()) return;
  // Only idle objects end here; those handed out live on, although the count restarts at 0.
  for (const Ref<GameObject>& ref : it->second)
    if (GameObject* go = ref.Get()) Destroy(go);
  it->second.clear();
  poolSizes.find(poolKey)->second = 0;
}

void ObjectPool::ClearAllPools() {
  for (auto& [key, queue] : pools) {
    for (const Ref<GameObject>& ref : queue)
      if (GameObject* go = ref.Get()) Destroy(go);
    // The queues are emptied but their keys stay, so `pools` and `poolSizes` remain paired.
    queue.clear();
  }
  for (auto& [key, count] : poolSizes) count = 0;
}

void ObjectPool::OnDestroy() {
  ClearAllPools();
}

int32_t ObjectPool::IdleCount(std::string_view poolKey) const {
  // An unknown key gives 0 without being added. Queued objects destroyed elsewhere still count
  // until GetObject drops them.
  auto it = pools.find(poolKey);
  return it == pools.end() ? 0 : static_cast<int32_t>(it->second.size());
}

int32_t ObjectPool::CreatedCount(std::string_view poolKey) const {
  auto it = poolSizes.find(poolKey);
  return it == poolSizes.end() ? 0 : it->second;
}

}  // namespace vd
