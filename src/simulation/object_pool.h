// ObjectPool: idle fruit, egg and dead creature objects, per pool key.
//
// Keys: "Fruit", "Egg_{species}", "Creature_{species}". Each key has a
// first-in first-out queue of inactive objects (at most 50 kept; creatures
// are destroyed at once when 100 are queued) and a count of the objects the
// pool made for it minus those it destroyed. Objects in a queue may have been
// destroyed by someone else since; they are skipped when they reach the
// front. Every creature is built new: the creature queues only receive the
// dead. Fruit and egg handouts and returns mark the matching cache snapshot
// stale, so an eaten fruit is never found again.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/game_object.h"
#include "platform/singleton.h"
#include "simulation/game_config.h"
#include "simulation/game_enums.h"

namespace vd {

class ObjectPool : public Manager<ObjectPool> {
 public:
  // A fixed number the configuration record documents (maxPoolSize).
  static constexpr int kMaxIdlePerKey = kGameConfigDefaults.maxPoolSize;
  static constexpr int kCreatureDestroyThreshold = 100;

  std::map<std::string, std::deque<Ref<GameObject>>, std::less<>> pools;
  std::map<std::string, int32_t, std::less<>> poolSizes;

  // The species table's keys; a value outside the enumeration is keyed by
  // its number. Owned copies (they fit the string's own buffer).
  static std::string_view FruitKey() { return "Fruit"; }
  static std::string EggKey(CreatureType type);
  static std::string CreatureKey(CreatureType type);

  GameObject* GetObject(std::string_view poolKey, const std::function<GameObject*()>& createFunc);
  void ReturnObject(std::string_view poolKey, GameObject* obj);

  GameObject* GetFruit(Vector3 position);
  void ReturnFruit(GameObject* fruit);
  GameObject* GetEgg(CreatureType eggType, Vector3 position);
  void ReturnEgg(GameObject* egg);
  // The death path: stops the creature, unregisters it (which may end the
  // game) and keeps or destroys its object.
  void ReturnCreature(GameObject* creature);

  void ClearPool(std::string_view poolKey);
  void ClearAllPools();

  int32_t IdleCount(std::string_view poolKey) const;
  int32_t CreatedCount(std::string_view poolKey) const;

  void OnDestroy() override;

 private:
  std::deque<Ref<GameObject>>& QueueFor(std::string_view poolKey);
};

}  // namespace vd
