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
// among the accepted, existing entries, ties to the first. They go through a
// grid rebuilt once per frame. Whoever moves a listed object during a frame
// reports it: NoteMoved(distance) for a step (creature movement does), or
// NoteObjectTeleported(object) for a jump (the pool does); the grid widens
// its search by the largest step, and checks a jumped entry of this frame's
// grid on every search until the next rebuild (an unnamed jump rebuilds).
//
// Eggs are filed by species (entries that are no egg of a species under a
// kind of their own), so a search that can only accept some species passes
// over the others without looking at them; a search names them in its
// `kinds` mask. An egg's species never changes while it is listed (the pool
// files eggs by it).
//
// Fruit and egg snapshots follow the engine's journal of their tag: a
// rebuild replays the changes since the last one onto the snapshot and onto
// a grid built this frame, ending with exactly the list the tag search
// returns, at a cost that grows with the changes instead of the count. When
// the journal cannot tell (dropped changes, a new cache, reference searches)
// the scene is searched. cachedFruits and cachedEggs then hold the engine's
// list, in which objects marked for destruction at the rebuild (the tag
// search skips them) are no entries: indices count only the entries, and the
// full vector is built only when someone asks for it (Get*).
//
// SearchMode::Reference makes the creatures answer every search, hunter
// count and death clean-up by the plain scans instead, for comparisons and
// benchmarks; both modes give the same answers, so a run's outcome does not
// depend on the mode.
//
// What all caches share (the mode, this frame's largest step, the unnamed
// jumps, the snapshot stamps) is the simulation context's SearchState.
#pragma once

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/singleton.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/simulation_context.h"
#include "simulation/game_config.h"
#include "simulation/snapshot_index.h"
#include "simulation/tree.h"

namespace vd {

class ObjectCache : public Manager<ObjectCache> {
 public:
  // Seconds a cached list stays valid: the number the configuration record
  // documents as cacheUpdateInterval (the file does not change it).
  static constexpr float kRefreshInterval = kGameConfigDefaults.cacheUpdateInterval;

  std::vector<Ref<GameObject>> cachedFruits;
  std::vector<Ref<GameObject>> cachedEggs;
  std::vector<Ref<Creature>> cachedCreatures;
  std::vector<Ref<Tree>> cachedTrees;
  float lastFruitUpdate = 0;
  float lastEggUpdate = 0;
  float lastCreatureUpdate = 0;
  float lastTreeUpdate = 0;

  const std::vector<Ref<GameObject>>& GetFruits();
  const std::vector<Ref<GameObject>>& GetEggs();
  // Entry `index` of the current snapshot, as GetFruits()[index] (without a
  // rebuild, and without building the vector).
  const Ref<GameObject>& FruitAt(int index) const;
  const Ref<GameObject>& EggAt(int index) const;
  const std::vector<Ref<Creature>>& GetCreatures();
  const std::vector<Ref<Tree>>& GetTrees();

  // "Fruit" and "Egg" mark their snapshot stale; other tags do nothing.
  void NotifyObjectCreated(std::string_view tag);
  void NotifyObjectDestroyed(std::string_view tag);

  // accept(T&) -> bool. Entries are searched in the current snapshot (which
  // the call may rebuild first, as Get* would).
  // Creatures are filed by species, with the bits of FindNearestEgg's kinds
  // below; `kinds` names those `accept` can take (it must reject the rest).
  template <typename Accept>
  int FindNearestCreature(Vector3 from, float maxDistance, Accept&& accept,
                          unsigned kinds = 0xFu);
  template <typename Accept>
  int FindNearestFruit(Vector3 from, float maxDistance, Accept&& accept);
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

  // The reference search: every entry, in order.
  template <typename T, typename Accept>
  static int NearestByScan(const std::vector<Ref<T>>& snapshot, Vector3 from, float maxDistance,
                           Accept&& accept);

  static void NoteMoved(float distance);
  // `creature` stands where it moved to (creature movement reports each
  // step). Creatures' transforms are counted (Transform::SetMovesCounted):
  // the cache keeps the listed creatures' positions from these reports, so
  // a grid rebuild need not visit every creature in memory, and reads them
  // from the creatures again after any write it was not told of.
  static void NoteCreatureMoved(Creature& creature);
  // `creature` is being destroyed.
  static void NoteCreatureGone(Creature& creature);
  // `object` jumped (null: some object, unknown which).
  static void NoteObjectTeleported(GameObject* object = nullptr);

  // Process-wide; Fast unless a comparison or benchmark says otherwise.
  static void SetSearchMode(SearchMode mode) { Shared().mode = mode; }
  static SearchMode searchMode() { return Shared().mode; }
  static bool referenceSearches() { return Shared().mode == SearchMode::Reference; }

  // Grows by one with every rebuild of the creature snapshot.
  uint64_t creatureSnapshotVersion() const { return creatureIndex_.version; }
  // Whether `c` is an entry of the current creature snapshot (it may have
  // died since; a destroyed one is no entry), and at which index.
  bool IsListed(const Creature& c) const { return c.listing_ == listing_ && listing_ != 0; }

 private:
  struct Indexed {
    SnapshotIndex grid;
    int64_t frame = -1;
    uint64_t version = 0;  // snapshot version the grid was built from
    uint64_t builtVersion = ~0ull;
    // Entries of this grid that jumped since it was built; searched always.
    std::vector<int> jumped;
  };
  static SearchState& Shared() { return SimulationContext::Current().search; }
  // Grids built earlier this frame saw positions before the steps noted since.
  static float Slack() {
    const SearchState& s = Shared();
    return s.driftFrame == Time::frameCount() ? s.drift : 0;
  }
  template <typename T>
  static Vector3 PositionOf(T* t) {
    return t->transform().position();
  }
  void RefreshFruits(const std::vector<int>* excluded);
  void RefreshEggs();
  void RefreshCreatures();
  void ReadCreaturePositions();
  void FollowCreatureMove(Creature& creature);
  template <typename T, typename Accept>
  int FindNearest(Indexed& ix, const std::vector<Ref<T>>& snapshot, Vector3 from, float maxDistance,
                  Accept&& accept, const std::vector<int>* excluded = nullptr,
                  unsigned kinds = kAllKinds);
  // Creatures are filed under their species, taken once per snapshot (a
  // species never changes), so a rebuild reads no more of a creature than
  // where it stands; fruit are all of one kind.
  std::vector<uint8_t> creatureKinds_;
  // By entry of the creature snapshot: where each creature stands, as the
  // reports since the last read from the creatures tell it, and whether it
  // is gone. Valid while every write of a counted transform was reported.
  std::vector<Vector2> creaturePositions_;
  std::vector<uint8_t> creatureGone_;
  bool positionsValid_ = false;
  uint64_t positionsSeen_ = 0;
  void OnTeleported(GameObject& object);
  bool GridCurrent(const Indexed& ix) const;
  // Whether `ix` must be rebuilt before a search (seeing unnamed jumps first).
  bool GridDue(Indexed& ix);
  static void NoteJump(Indexed& ix, const std::vector<Ref<GameObject>>& snapshot,
                       const GameObject& object);

  // A snapshot kept in step with the engine's list of one tag.
  struct Followed {
    TagJournal* journal = nullptr;
    uint64_t seq = 0;                 // journal position the snapshot matches
    bool mirrored = false;            // the snapshot is the engine's list at `seq`
    std::vector<int> excluded;        // stored places that are no entries, ascending
    std::vector<uint8_t> isExcluded;  // by stored place
    // The kind each stored place is filed under, taken when it was listed:
    // an egg's species (it never changes while listed), 1 for fruit.
    std::vector<uint8_t> kinds;
    uint64_t hiddenEpoch = 0;
    size_t hiddenSeen = 0;                // of the journal's hidden objects
    std::vector<Ref<GameObject>> listed;  // the entries, when asked for
    uint64_t listedVersion = ~0ull;
  };
  static bool IsExcluded(const std::vector<int>& excluded, int stored) {
    return !excluded.empty() && std::binary_search(excluded.begin(), excluded.end(), stored);
  }
  static int EntryOf(const std::vector<int>& excluded, int stored) {
    return stored - static_cast<int>(std::lower_bound(excluded.begin(), excluded.end(), stored) -
                                     excluded.begin());
  }
  static size_t StoredOf(const std::vector<int>& excluded, int entry);
  const std::vector<Ref<GameObject>>& Listed(Followed& f,
                                             const std::vector<Ref<GameObject>>& stored,
                                             const Indexed& ix);
  void UpdateFruits();
  void UpdateEggs();
  void Resnapshot(Followed& f, std::string_view tag, std::vector<Ref<GameObject>>& snapshot,
                  Indexed& ix, bool eggs);
  bool Replay(Followed& f, std::vector<Ref<GameObject>>& snapshot, Indexed& ix, bool eggs);
  bool FileEntry(int entry, GameObject& go, Indexed& ix, uint8_t kind);
  void UnfileEntry(int entry, Indexed& ix);
  static uint8_t KindToFile(const GameObject& go, bool eggs);

  Indexed fruitIndex_, eggIndex_, creatureIndex_;
  Followed fruitFollow_, eggFollow_;
  std::vector<GameObject*> foundObjects_;
  std::vector<Component*> foundComponents_;
  uint64_t seenTeleports_ = 0;
  // Stamp of the current creature snapshot, unique across caches (0: none).
  uint64_t listing_ = 0;
};

template <typename T, typename Accept>
int ObjectCache::NearestByScan(const std::vector<Ref<T>>& snapshot, Vector3 from, float maxDistance,
                               Accept&& accept) {
  int best = -1;
  float bestD = maxDistance;
  for (size_t i = 0; i < snapshot.size(); ++i) {
    T* t = snapshot[i].Get();
    if (!t || !accept(*t)) continue;
    float d = Vector3::Distance(from, PositionOf(t));
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

template <typename T, typename Accept>
int ObjectCache::FindNearest(Indexed& ix, const std::vector<Ref<T>>& snapshot, Vector3 from,
                             float maxDistance, Accept&& accept, const std::vector<int>* excluded,
                             unsigned kinds) {
  if constexpr (std::is_same_v<T, Creature>)
    RefreshCreatures();
  else
    RefreshFruits(excluded);
  const float slack = Slack();
  auto distanceOf = [&](int e) {
    T* t = snapshot[static_cast<size_t>(e)].Get();
    if (!t || !accept(*t)) return std::numeric_limits<float>::infinity();
    return Vector3::Distance(from, PositionOf(t));
  };
  float bestD = maxDistance;
  int best = ix.grid.Nearest(from.xy(), maxDistance, slack, distanceOf, &bestD, kinds);
  // A jumped entry may sit where the grid does not look; the same rule
  // decides between it and the grid's answer.
  for (int e : ix.jumped) {
    if (excluded && IsExcluded(*excluded, e)) continue;
    float d = distanceOf(e);
    if (d < bestD || (d == bestD && best >= 0 && e < best)) {
      bestD = d;
      best = e;
    }
  }
  return best >= 0 && excluded ? EntryOf(*excluded, best) : best;
}

template <typename Accept>
int ObjectCache::FindNearestCreature(Vector3 from, float maxDistance, Accept&& accept,
                                     unsigned kinds) {
  const auto& snapshot = GetCreatures();
  return FindNearest(creatureIndex_, snapshot, from, maxDistance, accept, nullptr, kinds);
}

template <typename Accept>
int ObjectCache::FindNearestFruit(Vector3 from, float maxDistance, Accept&& accept) {
  UpdateFruits();
  return FindNearest(fruitIndex_, cachedFruits, from, maxDistance, accept, &fruitFollow_.excluded);
}

template <typename Accept>
int ObjectCache::FindNearestEgg(Vector3 from, float maxDistance, Accept&& accept, unsigned kinds) {
  UpdateEggs();
  const auto& snapshot = cachedEggs;
  RefreshEggs();
  const float slack = Slack();
  auto distanceOf = [&](int e) {
    GameObject* t = snapshot[static_cast<size_t>(e)].Get();
    if (!t || !accept(*t)) return std::numeric_limits<float>::infinity();
    return Vector3::Distance(from, PositionOf(t));
  };
  float bestD = maxDistance;
  int best = eggIndex_.grid.Nearest(from.xy(), maxDistance, slack, distanceOf, &bestD, kinds);
  for (int e : eggIndex_.jumped) {
    if (IsExcluded(eggFollow_.excluded, e)) continue;
    float d = distanceOf(e);
    if (d < bestD || (d == bestD && best >= 0 && e < best)) {
      bestD = d;
      best = e;
    }
  }
  return best >= 0 ? EntryOf(eggFollow_.excluded, best) : best;
}

}  // namespace vd
