/*
 * Answers requests for fruits, eggs, creatures and trees from stored lists, each with its own time
 * stamp that decides whether a request rebuilds it first. Fruits and eggs share one rebuild path:
 * it replays the tag journal onto the list when it can and otherwise searches the scene and starts
 * following afresh. Creatures and trees are searched whole each time. The scratch vectors are
 * members, cleared before each search.
 */
#include "simulation/object_cache.h"

#include "platform/engine.h"
#include "platform/time.h"
#include "simulation/egg.h"

namespace vd {
namespace {

// Strictly greater: with a 0.5 s interval, a list rebuilt at 10.0 still serves at 10.5 and is
// rebuilt at 10.6.
bool Due(double lastUpdate) {
  return Time::timeAsDouble() - lastUpdate > ObjectCache::kRefreshInterval;
}

}  // namespace

void ObjectCache::UpdateFruits() {
  if (Due(lastFruitUpdate)) {
    Resnapshot(fruitFollow_, "Fruit", cachedFruits, false);
    lastFruitUpdate = Time::timeAsDouble();
  }
}

void ObjectCache::UpdateEggs() {
  if (Due(lastEggUpdate)) {
    Resnapshot(eggFollow_, "Egg", cachedEggs, true);
    lastEggUpdate = Time::timeAsDouble();
  }
}

int ObjectCache::FindNearestFruit(Vector3 from, float maxDistance) {
  UpdateFruits();
  // The mask takes every kind and 0 names none to be asked about, so the lambda only fills the
  // parameter.
  return cachedFruits.NearestOfKinds(from, maxDistance, ~0u, 0,
                                     [](const GameObject&) { return true; });
}

const std::vector<Ref<GameObject>>& ObjectCache::GetFruits() {
  UpdateFruits();
  return cachedFruits.Entries();
}

const std::vector<Ref<GameObject>>& ObjectCache::GetEggs() {
  UpdateEggs();
  return cachedEggs.Entries();
}

void ObjectCache::Resnapshot(Followed& f, std::string_view tag,
                             TrackedSnapshot<GameObject>& snapshot, bool eggs) {
  if (referenceSearches()) {
    // Comparisons need the scene search itself.
    f.mirrored = false;
  } else {
    if (!f.journal) f.journal = &Engine::FollowTag(tag);
    // If the journal now begins after seq, changes were dropped and replay would leave gaps. A
    // replay that fails also falls through to the search.
    if (f.mirrored && f.seq >= f.journal->begin() && Replay(f, snapshot, eggs)) return;
  }
  foundObjects_.clear();
  GameObject::FindGameObjectsWithTag(tag, foundObjects_);
  snapshot.Clear();
  for (GameObject* go : foundObjects_) snapshot.Append(*go, KindToFile(*go, eggs));
  if (f.journal && !referenceSearches()) {
    // With nothing marked for destruction the search returned the whole list.
    f.mirrored = f.journal->hidden() == 0;
    f.seq = f.journal->end();
    f.journal->Forget(f.seq);
    f.hiddenEpoch = f.journal->hiddenEpoch();
    f.hiddenSeen = f.journal->hidden();
  }
}

// Fruits all share kind 1. An egg object without an Egg component, or with a type that is no
// species, gets kOtherKind.
uint8_t ObjectCache::KindToFile(const GameObject& go, bool eggs) {
  if (!eggs) return 1;
  const Egg* egg = go.GetComponent<Egg>();
  return static_cast<uint8_t>(egg ? KindFor(egg->eggType) : kOtherKind);
}

bool ObjectCache::Replay(Followed& f, TrackedSnapshot<GameObject>& snapshot, bool eggs) {
  const TagJournal& journal = *f.journal;
  // Check the whole run first, so a failure leaves the snapshot untouched.
  size_t size = snapshot.places();
  for (uint64_t seq = f.seq; seq < journal.end(); ++seq) {
    const TagChange& change = journal.at(seq);
    // Additions must land at the end and removals inside the list. From size 5, adding at 5 gives
    // 6 and removing at 2 gives 5; adding at 4 then fails.
    if (change.added ? change.position != size : (size == 0 || change.position >= size))
      return false;
    size = change.added ? size + 1 : size - 1;
  }
  for (uint64_t seq = f.seq; seq < journal.end(); ++seq) {
    const TagChange& change = journal.at(seq);
    if (change.added) {
      const GameObject* go = change.object.Get();
      // An object already gone still takes its place, or later positions would shift; kind 0
      // shares no bit with any mask.
      snapshot.Append(change.object, go ? KindToFile(*go, eggs) : uint8_t{0});
    } else {
      snapshot.RemoveAt(static_cast<int>(change.position));
    }
  }
  f.seq = journal.end();
  f.journal->Forget(f.seq);
  // What the tag search would skip is kept, but as no entry.
  if (f.hiddenEpoch != journal.hiddenEpoch()) {
    // A new epoch makes the old count meaningless, so the hidden list is read again from its
    // start.
    f.hiddenEpoch = journal.hiddenEpoch();
    f.hiddenSeen = 0;
  }
  for (; f.hiddenSeen < journal.hidden(); ++f.hiddenSeen) {
    const int at = Engine::HiddenPosition(journal, f.hiddenSeen);
    if (at >= 0) snapshot.Exclude(at);
  }
  return true;
}

const std::vector<Ref<Creature>>& ObjectCache::GetCreatures() {
  if (Due(lastCreatureUpdate)) {
    foundComponents_.clear();
    Engine::FindAllByType(typeid(Creature), foundComponents_);
    cachedCreatures.Clear();
    const size_t n = foundComponents_.size();
    for (size_t i = 0; i < n; ++i) {
      // Listing reads where each creature stands and marks its transform:
      // ask for the creature, then its object, ahead of the one that needs them.
      if (i + 8 < n) __builtin_prefetch(foundComponents_[i + 8]);
      // Reads the component fetched four rounds earlier to find its transform.
      if (i + 4 < n) __builtin_prefetch(&foundComponents_[i + 4]->transform());
      auto* creature = static_cast<Creature*>(foundComponents_[i]);
      cachedCreatures.Append(*creature, static_cast<uint8_t>(KindFor(creature->creatureType)));
    }
    lastCreatureUpdate = Time::timeAsDouble();
  }
  return cachedCreatures.stored();
}

const std::vector<Ref<Tree>>& ObjectCache::GetTrees() {
  if (Due(lastTreeUpdate)) {
    foundComponents_.clear();
    Engine::FindAllByType(typeid(Tree), foundComponents_);
    cachedTrees.clear();
    for (Component* c : foundComponents_) cachedTrees.emplace_back(static_cast<Tree*>(c));
    lastTreeUpdate = Time::timeAsDouble();
  }
  return cachedTrees;
}

// Only clears the stamp, so several changes between two requests share one rebuild.
void ObjectCache::NotifyObjectCreated(std::string_view tag) {
  if (tag == "Fruit") lastFruitUpdate = 0;
  if (tag == "Egg") lastEggUpdate = 0;
}

void ObjectCache::NotifyObjectDestroyed(std::string_view tag) {
  NotifyObjectCreated(tag);
}

}  // namespace vd
