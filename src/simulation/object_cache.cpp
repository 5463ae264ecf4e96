#include "simulation/object_cache.h"

#include <algorithm>

#include "platform/engine.h"
#include "simulation/egg.h"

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

void ObjectCache::NoteObjectTeleported(GameObject* object) {
  ObjectCache* cache = Instance();
  if (object && cache)
    cache->OnTeleported(*object);
  else
    ++teleports_;
}

bool ObjectCache::GridCurrent(const Indexed& ix) const {
  return ix.frame == Time::frameCount() && ix.builtVersion == ix.version &&
         seenTeleports_ == teleports_;
}

void ObjectCache::NoteJump(Indexed& ix, const std::vector<Ref<GameObject>>& snapshot,
                           const GameObject& object) {
  for (size_t i = 0; i < snapshot.size(); ++i)
    if (snapshot[i].handle() == object.handle()) {
      ix.jumped.push_back(static_cast<int>(i));
      return;
    }
}

void ObjectCache::OnTeleported(GameObject& object) {
  // A grid not built this frame is rebuilt from current positions before its
  // next search, so only this frame's grids need to know.
  if (GridCurrent(creatureIndex_)) {
    // Pending-destroyed components are still snapshot entries.
    for (const auto& c : object.components())
      if (auto* creature = dynamic_cast<Creature*>(c.get()); creature && IsListed(*creature))
        creatureIndex_.jumped.push_back(creature->listedAt_);
  }
  if (GridCurrent(fruitIndex_)) NoteJump(fruitIndex_, cachedFruits, object);
  if (GridCurrent(eggIndex_)) NoteJump(eggIndex_, cachedEggs, object);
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
    listing_ = ++nextListing_;
    for (Component* c : foundComponents_) {
      auto* creature = static_cast<Creature*>(c);
      creature->listing_ = listing_;
      creature->listedAt_ = static_cast<int>(cachedCreatures.size());
      cachedCreatures.emplace_back(creature);
    }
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

void ObjectCache::RefreshEggs() {
  Indexed& ix = eggIndex_;
  const int64_t frame = Time::frameCount();
  if (ix.frame == frame && ix.builtVersion == ix.version && seenTeleports_ == teleports_) return;
  if (seenTeleports_ != teleports_) {
    seenTeleports_ = teleports_;
    fruitIndex_.frame = eggIndex_.frame = creatureIndex_.frame = -1;
  }
  ix.grid.Begin();
  for (SnapshotIndex& grid : eggsBySpecies_) grid.Begin();
  for (size_t i = 0; i < cachedEggs.size(); ++i) {
    GameObject* go = cachedEggs[i].Get();
    if (!go) continue;
    const Egg* egg = go->GetComponent<Egg>();
    SnapshotIndex& grid = egg && IsSpecies(egg->eggType)
                              ? eggsBySpecies_[static_cast<size_t>(SpeciesIndex(egg->eggType))]
                              : ix.grid;
    grid.Add(static_cast<int>(i), PositionOf(go).xy());
  }
  ix.grid.Finish();
  for (SnapshotIndex& grid : eggsBySpecies_) grid.Finish();
  ix.jumped.clear();
  ix.frame = frame;
  ix.builtVersion = ix.version;
}

void ObjectCache::NotifyObjectCreated(std::string_view tag) {
  if (tag == "Fruit") lastFruitUpdate = 0;
  if (tag == "Egg") lastEggUpdate = 0;
}

void ObjectCache::NotifyObjectDestroyed(std::string_view tag) {
  NotifyObjectCreated(tag);
}

}  // namespace vd
