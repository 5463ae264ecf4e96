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
  SearchState& s = Shared();
  const int64_t frame = Time::frameCount();
  if (s.driftFrame != frame) {
    s.driftFrame = frame;
    s.drift = 0;
  }
  s.drift = std::max(s.drift, distance);
}

void ObjectCache::NoteObjectTeleported(GameObject* object) {
  ObjectCache* cache = Instance();
  if (object && cache)
    cache->OnTeleported(*object);
  else
    ++Shared().teleports;
}

bool ObjectCache::GridDue(Indexed& ix) {
  if (seenTeleports_ != Shared().teleports) {
    // An unnamed jump invalidates every grid built this frame.
    seenTeleports_ = Shared().teleports;
    fruitIndex_.frame = eggIndex_.frame = creatureIndex_.frame = -1;
  }
  return !(ix.frame == Time::frameCount() && ix.builtVersion == ix.version);
}

bool ObjectCache::GridCurrent(const Indexed& ix) const {
  return ix.frame == Time::frameCount() && ix.builtVersion == ix.version &&
         seenTeleports_ == Shared().teleports;
}

void ObjectCache::NoteJump(Indexed& ix, const std::vector<Ref<GameObject>>& snapshot,
                           const GameObject& object) {
  for (size_t i = 0; i < snapshot.size(); ++i)
    if (snapshot[i].handle() == object.handle()) {
      ix.jumped.push_back(static_cast<int>(i));
      return;
    }
}

void ObjectCache::NoteCreatureMoved(Creature& creature) {
  if (ObjectCache* cache = Instance()) cache->FollowCreatureMove(creature);
}

void ObjectCache::FollowCreatureMove(Creature& creature) {
  // Only copies that knew every write but this one can follow it.
  if (!positionsValid_ || Transform::CountedMoves() != positionsSeen_ + 1) {
    positionsValid_ = false;
    return;
  }
  if (IsListed(creature))
    creaturePositions_[static_cast<size_t>(creature.listedAt_)] =
        PositionOf(&creature).xy();
  ++positionsSeen_;
}

void ObjectCache::NoteCreatureGone(Creature& creature) {
  ObjectCache* cache = Instance();
  if (cache && cache->IsListed(creature) &&
      static_cast<size_t>(creature.listedAt_) < cache->creatureGone_.size())
    cache->creatureGone_[static_cast<size_t>(creature.listedAt_)] = 1;
}

void ObjectCache::ReadCreaturePositions() {
  const size_t n = cachedCreatures.size();
  creaturePositions_.resize(n);
  creatureGone_.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    // Each position is three reads away (slot, creature, transform); ask
    // for them in stages ahead of the entry that needs them.
    if (i + 16 < n) ObjectTable::Prefetch(cachedCreatures[i + 16].handle());
    if (i + 8 < n)
      if (Creature* ahead = cachedCreatures[i + 8].Get()) __builtin_prefetch(ahead);
    if (i + 4 < n)
      if (Creature* ahead = cachedCreatures[i + 4].Get()) __builtin_prefetch(&ahead->transform());
    if (Creature* c = cachedCreatures[i].Get())
      creaturePositions_[i] = PositionOf(c).xy();
    else
      creatureGone_[i] = 1;
  }
  positionsValid_ = true;
  positionsSeen_ = Transform::CountedMoves();
}

void ObjectCache::RefreshCreatures() {
  Indexed& ix = creatureIndex_;
  if (!GridDue(ix)) return;
  const int64_t frame = Time::frameCount();
  if (!positionsValid_ || Transform::CountedMoves() != positionsSeen_) ReadCreaturePositions();
  ix.grid.Begin();
  for (size_t i = 0; i < cachedCreatures.size(); ++i)
    if (!creatureGone_[i]) ix.grid.Add(static_cast<int>(i), creaturePositions_[i], creatureKinds_[i]);
  ix.grid.Finish();
  ix.jumped.clear();
  ix.frame = frame;
  ix.builtVersion = ix.version;
}

void ObjectCache::OnTeleported(GameObject& object) {
  // Pending-destroyed components are still snapshot entries.
  for (const auto& c : object.components())
    if (auto* creature = dynamic_cast<Creature*>(c.get())) {
      FollowCreatureMove(*creature);
      // A grid not built this frame is rebuilt from current positions before
      // its next search, so only this frame's grid needs to know.
      if (GridCurrent(creatureIndex_) && IsListed(*creature))
        creatureIndex_.jumped.push_back(creature->listedAt_);
    }
  if (GridCurrent(fruitIndex_)) NoteJump(fruitIndex_, cachedFruits, object);
  if (GridCurrent(eggIndex_)) NoteJump(eggIndex_, cachedEggs, object);
}

void ObjectCache::UpdateFruits() {
  if (Due(lastFruitUpdate)) {
    Resnapshot(fruitFollow_, "Fruit", cachedFruits, fruitIndex_, false);
    lastFruitUpdate = Time::time();
  }
}

void ObjectCache::UpdateEggs() {
  if (Due(lastEggUpdate)) {
    Resnapshot(eggFollow_, "Egg", cachedEggs, eggIndex_, true);
    lastEggUpdate = Time::time();
  }
}

const std::vector<Ref<GameObject>>& ObjectCache::GetFruits() {
  UpdateFruits();
  return Listed(fruitFollow_, cachedFruits, fruitIndex_);
}

const std::vector<Ref<GameObject>>& ObjectCache::GetEggs() {
  UpdateEggs();
  return Listed(eggFollow_, cachedEggs, eggIndex_);
}

const Ref<GameObject>& ObjectCache::FruitAt(int index) const {
  return cachedFruits[StoredOf(fruitFollow_.excluded, index)];
}

const Ref<GameObject>& ObjectCache::EggAt(int index) const {
  return cachedEggs[StoredOf(eggFollow_.excluded, index)];
}

size_t ObjectCache::StoredOf(const std::vector<int>& excluded, int entry) {
  // Before the k-th excluded place lie x[k] - k entries, growing with k:
  // the entry comes after every excluded place with at most `entry` before.
  size_t lo = 0, hi = excluded.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (excluded[mid] - static_cast<int>(mid) <= entry)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<size_t>(entry) + lo;
}

const std::vector<Ref<GameObject>>& ObjectCache::Listed(Followed& f,
                                                        const std::vector<Ref<GameObject>>& stored,
                                                        const Indexed& ix) {
  if (f.excluded.empty()) return stored;
  if (f.listedVersion != ix.version) {
    f.listed.clear();
    size_t skip = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
      if (skip < f.excluded.size() && f.excluded[skip] == static_cast<int>(i)) {
        ++skip;
        continue;
      }
      f.listed.push_back(stored[i]);
    }
    f.listedVersion = ix.version;
  }
  return f.listed;
}

void ObjectCache::Resnapshot(Followed& f, std::string_view tag,
                             std::vector<Ref<GameObject>>& snapshot, Indexed& ix, bool eggs) {
  if (referenceSearches()) {
    // Comparisons need the scene search itself.
    f.mirrored = false;
  } else {
    if (!f.journal) f.journal = &Engine::FollowTag(tag);
    if (f.mirrored && f.seq >= f.journal->begin() && Replay(f, snapshot, ix, eggs)) return;
  }
  f.excluded.clear();
  f.isExcluded.assign(snapshot.size(), 0);
  foundObjects_.clear();
  GameObject::FindGameObjectsWithTag(tag, foundObjects_);
  snapshot.assign(foundObjects_.begin(), foundObjects_.end());
  f.isExcluded.assign(snapshot.size(), 0);
  f.kinds.clear();
  for (GameObject* go : foundObjects_) f.kinds.push_back(KindToFile(*go, eggs));
  ++ix.version;
  if (f.journal && !referenceSearches()) {
    // With nothing marked for destruction the search returned the whole list.
    f.mirrored = f.journal->hidden() == 0;
    f.seq = f.journal->end();
    f.journal->Forget(f.seq);
    f.hiddenEpoch = f.journal->hiddenEpoch();
    f.hiddenSeen = f.journal->hidden();
  }
}

uint8_t ObjectCache::KindToFile(const GameObject& go, bool eggs) {
  if (!eggs) return 1;
  const Egg* egg = go.GetComponent<Egg>();
  return static_cast<uint8_t>(egg ? KindFor(egg->eggType) : kOtherKind);
}

bool ObjectCache::FileEntry(int entry, GameObject& go, Indexed& ix, uint8_t kind) {
  return ix.grid.Insert(entry, PositionOf(&go).xy(), kind);
}

void ObjectCache::UnfileEntry(int entry, Indexed& ix) { ix.grid.Remove(entry); }

bool ObjectCache::Replay(Followed& f, std::vector<Ref<GameObject>>& snapshot, Indexed& ix,
                         bool eggs) {
  const TagJournal& journal = *f.journal;
  // Check the whole run first, so a failure leaves the snapshot untouched.
  size_t size = snapshot.size();
  for (uint64_t seq = f.seq; seq < journal.end(); ++seq) {
    const TagChange& change = journal.at(seq);
    if (change.added ? change.position != size : (size == 0 || change.position >= size))
      return false;
    size = change.added ? size + 1 : size - 1;
  }
  // The grid follows along only if it is this frame's and knows every jump.
  bool gridLive = GridCurrent(ix);
  if (gridLive) {
    // Jumped entries are filed again where they are now.
    for (int e : ix.jumped) {
      if (static_cast<size_t>(e) >= snapshot.size()) continue;
      UnfileEntry(e, ix);
      if (GameObject* go = snapshot[static_cast<size_t>(e)].Get())
        gridLive = gridLive && FileEntry(e, *go, ix, f.kinds[static_cast<size_t>(e)]);
    }
    ix.jumped.clear();
  }
  for (uint64_t seq = f.seq; seq < journal.end(); ++seq) {
    const TagChange& change = journal.at(seq);
    if (change.added) {
      const int entry = static_cast<int>(snapshot.size());
      snapshot.push_back(change.object);
      f.isExcluded.push_back(0);
      GameObject* go = change.object.Get();
      f.kinds.push_back(go ? KindToFile(*go, eggs) : static_cast<uint8_t>(kOtherKind));
      if (gridLive && go) gridLive = FileEntry(entry, *go, ix, f.kinds.back());
    } else {
      const int at = static_cast<int>(change.position);
      const int last = static_cast<int>(snapshot.size()) - 1;
      if (gridLive) {
        UnfileEntry(at, ix);
        if (at != last) ix.grid.Renumber(last, at);
      }
      snapshot[static_cast<size_t>(at)] = snapshot[static_cast<size_t>(last)];
      snapshot.pop_back();
      // Excluded places move with their objects.
      const auto ua = static_cast<size_t>(at), ul = static_cast<size_t>(last);
      if (f.isExcluded[ua])
        f.excluded.erase(std::lower_bound(f.excluded.begin(), f.excluded.end(), at));
      if (at != last && f.isExcluded[ul]) {
        f.excluded.pop_back();  // the last place is the largest
        f.excluded.insert(std::lower_bound(f.excluded.begin(), f.excluded.end(), at), at);
      }
      f.isExcluded[ua] = f.isExcluded[ul];
      f.isExcluded.pop_back();
      f.kinds[ua] = f.kinds[ul];
      f.kinds.pop_back();
    }
  }
  f.seq = journal.end();
  f.journal->Forget(f.seq);
  // What the tag search would skip is kept, but as no entry.
  if (f.hiddenEpoch != journal.hiddenEpoch()) {
    f.hiddenEpoch = journal.hiddenEpoch();
    f.hiddenSeen = 0;
  }
  for (; f.hiddenSeen < journal.hidden(); ++f.hiddenSeen) {
    const int at = Engine::HiddenPosition(journal, f.hiddenSeen);
    if (at < 0 || f.isExcluded[static_cast<size_t>(at)]) continue;
    f.isExcluded[static_cast<size_t>(at)] = 1;
    f.excluded.insert(std::lower_bound(f.excluded.begin(), f.excluded.end(), at), at);
    if (gridLive) UnfileEntry(at, ix);
  }
  ++ix.version;
  if (gridLive) ix.builtVersion = ix.version;
  return true;
}

const std::vector<Ref<Creature>>& ObjectCache::GetCreatures() {
  if (Due(lastCreatureUpdate)) {
    foundComponents_.clear();
    Engine::FindAllByType(typeid(Creature), foundComponents_);
    cachedCreatures.clear();
    creatureKinds_.clear();
    listing_ = ++Shared().lastListing;
    for (Component* c : foundComponents_) {
      auto* creature = static_cast<Creature*>(c);
      creature->listing_ = listing_;
      creature->listedAt_ = static_cast<int>(cachedCreatures.size());
      cachedCreatures.emplace_back(creature);
      creatureKinds_.push_back(static_cast<uint8_t>(KindFor(creature->creatureType)));
    }
    // The new entries' positions are read on the next grid rebuild.
    positionsValid_ = false;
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

void ObjectCache::RefreshFruits(const std::vector<int>* excluded) {
  Indexed& ix = fruitIndex_;
  if (!GridDue(ix)) return;
  const int64_t frame = Time::frameCount();
  ix.grid.Begin();
  size_t skip = 0;
  const size_t n = cachedFruits.size();
  for (size_t i = 0; i < n; ++i) {
    // The slot, then the object, ahead of the fruit that needs them.
    if (i + 16 < n) ObjectTable::Prefetch(cachedFruits[i + 16].handle());
    if (i + 8 < n)
      if (GameObject* ahead = cachedFruits[i + 8].Get()) __builtin_prefetch(ahead);
    if (excluded && skip < excluded->size() && (*excluded)[skip] == static_cast<int>(i)) {
      ++skip;
      continue;
    }
    if (GameObject* go = cachedFruits[i].Get()) ix.grid.Add(static_cast<int>(i), PositionOf(go).xy());
  }
  ix.grid.Finish();
  ix.jumped.clear();
  ix.frame = frame;
  ix.builtVersion = ix.version;
}

void ObjectCache::RefreshEggs() {
  Indexed& ix = eggIndex_;
  if (!GridDue(ix)) return;
  const int64_t frame = Time::frameCount();
  ix.grid.Begin();
  size_t skip = 0;
  const std::vector<int>& excluded = eggFollow_.excluded;
  const size_t n = cachedEggs.size();
  for (size_t i = 0; i < n; ++i) {
    // The slot, then the object, ahead of the egg that needs them.
    if (i + 16 < n) ObjectTable::Prefetch(cachedEggs[i + 16].handle());
    if (i + 8 < n)
      if (GameObject* ahead = cachedEggs[i + 8].Get()) __builtin_prefetch(ahead);
    if (skip < excluded.size() && excluded[skip] == static_cast<int>(i)) {
      ++skip;
      continue;
    }
    GameObject* go = cachedEggs[i].Get();
    if (!go) continue;
    ix.grid.Add(static_cast<int>(i), PositionOf(go).xy(), eggFollow_.kinds[i]);
  }
  ix.grid.Finish();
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
