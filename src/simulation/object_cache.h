// ObjectCache: snapshots of every fruit, egg, creature and tree, rebuilt at
// most every half second instead of searching the scene on each question.
//
// A snapshot is rebuilt when it is asked for and more than 0.5 s of game time
// have passed since its last rebuild; marking it stale (a fruit or egg taken
// from or given back to the pool) forces the next request to rebuild. Between
// rebuilds a snapshot may list objects destroyed since (readers skip them)
// and inactive ones (dead creatures in the pool). The order is the order of
// the scene search; rules that take "the first" use it.
//
// Nearest searches: FindNearest* return the index of the snapshot entry the
// plain scan (NearestByScan) returns: the smallest distance below the limit
// among the accepted, existing entries, ties to the first. Each snapshot of
// creatures, fruit and eggs is a TrackedSnapshot (tracked_snapshot.h): it
// marks the transforms it lists, and the engine tells it of every write of
// a marked position inside the write, so its grid follows every move
// without anyone reporting one, and of every destruction at the flush. The
// fruit and egg searches of the food chain read positions and species from
// the snapshot's own arrays and touch no fruit or egg object; only the one
// a creature eats is resolved.
//
// Creatures and eggs are filed by species (entries that are no egg of a
// species under a kind of their own), so a search that can only accept some
// species passes over the others without looking at them; a search names
// them in its `kinds` mask. A species never changes while it is listed (the
// builder fixes a creature's, the pool files eggs by it).
//
// Fruit and egg snapshots follow the engine's journal of their tag: a
// rebuild replays the changes since the last one onto the snapshot (and its
// grid), ending with exactly the list the tag search returns, at a cost that
// grows with the changes instead of the count. When the journal cannot tell
// (dropped changes, a new cache, reference searches) the scene is searched.
// Objects marked for destruction at the rebuild (the tag search skips them)
// stay stored but are no entries: indices count only the entries.
//
// SearchMode::Reference makes the creatures answer every search, hunter
// count and death clean-up by the plain scans instead, for comparisons and
// benchmarks; both modes give the same answers, so a run's outcome does not
// depend on the mode, which is the simulation context's SearchState.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/singleton.h"
#include "simulation/creature.h"
#include "simulation/game_config.h"
#include "simulation/simulation_context.h"
#include "simulation/tracked_snapshot.h"
#include "simulation/tree.h"

namespace vd {

class ObjectCache : public Manager<ObjectCache> {
 public:
  // Seconds a cached list stays valid: the number the configuration record
  // documents as cacheUpdateInterval (the file does not change it).
  static constexpr float kRefreshInterval = kGameConfigDefaults.cacheUpdateInterval;

  // An egg lies where a creature of its species laid it, so those that a
  // creature may eat are seldom those next to it.
  ObjectCache() { cachedEggs.PreferKindGrids(); }

  TrackedSnapshot<GameObject> cachedFruits;
  TrackedSnapshot<GameObject> cachedEggs;
  TrackedSnapshot<Creature> cachedCreatures;
  std::vector<Ref<Tree>> cachedTrees;
  double lastFruitUpdate = 0;
  double lastEggUpdate = 0;
  double lastCreatureUpdate = 0;
  double lastTreeUpdate = 0;

  const std::vector<Ref<GameObject>>& GetFruits();
  const std::vector<Ref<GameObject>>& GetEggs();
  // Entry `index` of the current snapshot, as GetFruits()[index] (without a
  // rebuild, and without building the vector).
  const Ref<GameObject>& FruitAt(int index) const { return cachedFruits.EntryAt(index); }
  const Ref<GameObject>& EggAt(int index) const { return cachedEggs.EntryAt(index); }
  // Where the fruit or egg of entry `index` stands (as its transform has it),
  // without touching the object: what a seeker walks towards.
  Vector3 FruitStandingAt(int index) const {
    return cachedFruits.StandingAt(cachedFruits.PlaceOf(index));
  }
  Vector3 EggStandingAt(int index) const {
    return cachedEggs.StandingAt(cachedEggs.PlaceOf(index));
  }
  const std::vector<Ref<Creature>>& GetCreatures();
  const std::vector<Ref<Tree>>& GetTrees();

  // "Fruit" and "Egg" mark their snapshot stale; other tags do nothing.
  void NotifyObjectCreated(std::string_view tag);
  void NotifyObjectDestroyed(std::string_view tag);

  // accept(T&) -> bool, without side effects. Entries are searched in the
  // current snapshot (which the call may rebuild first, as Get* would).
  // Creatures are filed by species, with the bits of FindNearestEgg's kinds
  // below; `kinds` names those `accept` can take (it must reject the rest).
  template <typename Accept>
  int FindNearestCreature(Vector3 from, float maxDistance, Accept&& accept,
                          unsigned kinds = kAllKinds);
  // Of the accepted creatures at most `radius` from `from`, the `k` nearest
  // (ties to the first), as snapshot indices in ascending order in `out`;
  // the same answer as NearestUpToByScan over GetCreatures().
  template <typename Accept>
  void FindCreaturesNear(Vector3 from, float radius, size_t k, Accept&& accept,
                         std::vector<int>& out, unsigned kinds = kAllKinds);
  // The same with an acceptance by snapshot index, each creature's position
  // read from the snapshot's places (where its transform stands).
  template <typename AcceptEntry>
  void FindCreatureEntriesNear(Vector3 from, float radius, size_t k, AcceptEntry&& acceptEntry,
                               std::vector<int>& out, unsigned kinds = kAllKinds) {
    GetCreatures();
    cachedCreatures.NearestEntriesUpTo(from, radius, k, acceptEntry, out, kinds);
  }
  template <typename Accept>
  int FindNearestFruit(Vector3 from, float maxDistance, Accept&& accept);
  // The nearest of every fruit: found from the snapshot's places alone,
  // without touching a fruit object.
  int FindNearestFruit(Vector3 from, float maxDistance);
  // Bits of `kinds`: 1 << SpeciesIndex for eggs of a species, kOtherKind
  // for entries that are no egg of a species. `accept` must reject the rest.
  static constexpr unsigned kOtherKind = 1u << 3;
  static constexpr unsigned kAllKinds = 0xFu;
  static constexpr unsigned KindOf(CreatureType species) { return 1u << SpeciesIndex(species); }
  // The kind of an entry of this type: its species, or the other kind.
  static constexpr unsigned KindFor(CreatureType type) {
    return IsSpecies(type) ? KindOf(type) : kOtherKind;
  }
  template <typename Accept>
  int FindNearestEgg(Vector3 from, float maxDistance, Accept&& accept, unsigned kinds = kAllKinds);
  // The same for an `accept` that takes every egg of a species in `kinds`
  // and decides only on entries of kOtherKind: eggs of a species are found
  // from the snapshot's places alone (an egg keeps its species and its Egg
  // while it is listed), the others are asked.
  template <typename Accept>
  int FindNearestEggOfKinds(Vector3 from, float maxDistance, Accept&& accept, unsigned kinds);

  // The reference search: every entry, in order.
  template <typename T, typename Accept>
  static int NearestByScan(const std::vector<Ref<T>>& snapshot, Vector3 from, float maxDistance,
                           Accept&& accept) {
    return vd::NearestByScan(snapshot, from, maxDistance, accept);
  }

  // Process-wide; Fast unless a comparison or benchmark says otherwise.
  static void SetSearchMode(SearchMode mode) { Shared().mode = mode; }
  static SearchMode searchMode() { return Shared().mode; }
  static bool referenceSearches() { return Shared().mode == SearchMode::Reference; }

  // Grows with every rebuild of the creature snapshot.
  uint64_t creatureSnapshotVersion() const { return cachedCreatures.version(); }
  // Whether `c` is an entry of the current creature snapshot (it may have
  // died since; a destroyed one is no entry).
  bool IsListed(const Creature& c) const { return cachedCreatures.Lists(c.transform()); }
  // Where the creature of snapshot entry `index` stands (as its transform has it).
  Vector3 CreatureStandingAt(int index) const {
    return cachedCreatures.StandingAt(cachedCreatures.PlaceOf(index));
  }
  // Its index in the current creature snapshot, -1 when not listed.
  int SnapshotIndexOf(const Creature& c) const {
    return IsListed(c) ? cachedCreatures.EntryOf(c.transform().trackedPlace()) : -1;
  }

 private:
  static SearchState& Shared() { return SimulationContext::Current().search; }
  // A snapshot kept in step with the engine's list of one tag.
  struct Followed {
    TagJournal* journal = nullptr;
    uint64_t seq = 0;       // journal position the snapshot matches
    bool mirrored = false;  // the snapshot is the engine's list at `seq`
    uint64_t hiddenEpoch = 0;
    size_t hiddenSeen = 0;  // of the journal's hidden objects
  };
  void UpdateFruits();
  void UpdateEggs();
  void Resnapshot(Followed& f, std::string_view tag, TrackedSnapshot<GameObject>& snapshot,
                  bool eggs);
  bool Replay(Followed& f, TrackedSnapshot<GameObject>& snapshot, bool eggs);
  static uint8_t KindToFile(const GameObject& go, bool eggs);

  Followed fruitFollow_, eggFollow_;
  std::vector<GameObject*> foundObjects_;
  std::vector<Component*> foundComponents_;
};

template <typename Accept>
int ObjectCache::FindNearestCreature(Vector3 from, float maxDistance, Accept&& accept,
                                     unsigned kinds) {
  GetCreatures();
  return cachedCreatures.Nearest(from, maxDistance, accept, kinds);
}

template <typename Accept>
void ObjectCache::FindCreaturesNear(Vector3 from, float radius, size_t k, Accept&& accept,
                                    std::vector<int>& out, unsigned kinds) {
  GetCreatures();
  cachedCreatures.NearestUpTo(from, radius, k, accept, out, kinds);
}

template <typename Accept>
int ObjectCache::FindNearestFruit(Vector3 from, float maxDistance, Accept&& accept) {
  UpdateFruits();
  return cachedFruits.Nearest(from, maxDistance, accept);
}

template <typename Accept>
int ObjectCache::FindNearestEgg(Vector3 from, float maxDistance, Accept&& accept, unsigned kinds) {
  UpdateEggs();
  return cachedEggs.Nearest(from, maxDistance, accept, kinds);
}

template <typename Accept>
int ObjectCache::FindNearestEggOfKinds(Vector3 from, float maxDistance, Accept&& accept,
                                       unsigned kinds) {
  UpdateEggs();
  return cachedEggs.NearestOfKinds(from, maxDistance, kinds, kOtherKind, accept);
}

}  // namespace vd
