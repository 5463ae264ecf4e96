#include "simulation/object_cache.h"

#include <algorithm>

#include "platform/engine.h"

namespace vd {
namespace {

bool Due(float lastUpdate) {
  return Time::time() - lastUpdate > ObjectCache::kRefreshInterval;
}

}  // namespace

void ObjectCache::NoteMoved(float distance) {
  const int64_t frame = Time::frameCount();
  if (driftFrame_ != frame) {
    driftFrame_ = frame;
    drift_ = 0;
  }
  drift_ = std::max(drift_, distance);
}

void ObjectCache::NoteObjectTeleported() {
  ++teleports_;
}

const std::vector<Ref<GameObject>>& ObjectCache::GetFruits() {
  if (Due(lastFruitUpdate)) {
    foundObjects_.clear();
    GameObject::FindGameObjectsWithTag("Fruit", foundObjects_);
    cachedFruits.assign(foundObjects_.begin(), foundObjects_.end());
    lastFruitUpdate = Time::time();
    ++fruitIndex_.version;
  }
  return cachedFruits;
}

const std::vector<Ref<GameObject>>& ObjectCache::GetEggs() {
  if (Due(lastEggUpdate)) {
    foundObjects_.clear();
    GameObject::FindGameObjectsWithTag("Egg", foundObjects_);
    cachedEggs.assign(foundObjects_.begin(), foundObjects_.end());
    lastEggUpdate = Time::time();
    ++eggIndex_.version;
  }
  return cachedEggs;
}

const std::vector<Ref<Creature>>& ObjectCache::GetCreatures() {
  if (Due(lastCreatureUpdate)) {
    foundComponents_.clear();
    Engine::FindAllByType(typeid(Creature), foundComponents_);
    cachedCreatures.clear();
    for (Component* c : foundComponents_) cachedCreatures.emplace_back(static_cast<Creature*>(c));
    lastCreatureUpdate = Time::time();
    ++creatureIndex_.version;
  }
  return cachedCreatures;
}

const std::vector<Ref<Tree>>& ObjectCache::GetTrees() {
  if (Due(lastTreeUpdate)) {
    foundComponents_.clear();
    Engine::FindAllByType(typeid(Tree), foundComponents_);
    cachedTrees.clear();
    for (Component* c : foundComponents_) cachedTrees.emplace_back(static_cast<Tree*>(c));
    lastTreeUpdate = Time::time();
  }
  return cachedTrees;
}

void ObjectCache::NotifyObjectCreated(std::string_view tag) {
  if (tag == "Fruit") lastFruitUpdate = 0;
  if (tag == "Egg") lastEggUpdate = 0;
}

void ObjectCache::NotifyObjectDestroyed(std::string_view tag) {
  NotifyObjectCreated(tag);
}

}  // namespace vd
