/*
 * Holds one row per entry of the creature snapshot, in the same order, so a snapshot index serves
 * for both. Current rebuilds the rows when the snapshot has changed; between rebuilds StrikeOff
 * only clears a row's alive flag.
 */
#include "groups/group_roster.h"

#include "platform/game_object.h"
#include "simulation/creature.h"
#include "simulation/object_cache.h"
#include "simulation/simulation_context.h"

namespace vd {

GroupRoster& GroupRoster::Current() {
  GroupRoster& r = ContextState<GroupRoster>();
  ObjectCache* cache = ObjectCache::GetOrCreate();
  // Called for its effect on the snapshot, which it may renew; the version must be read after it.
  cache->GetCreatures();
  const uint64_t version = cache->creatureSnapshotVersion();
  // The cache's handle is compared too, since another cache could have reached the same version
  // number.
  if (r.version_ != version || r.cache_ != cache->handle()) {
    r.cache_ = cache->handle();
    r.Build(version);
  }
  return r;
}

void GroupRoster::Build(uint64_t version) {
  version_ = version;
  const std::vector<Ref<Creature>>& snapshot = ObjectCache::GetOrCreate()->GetCreatures();
  const size_t n = snapshot.size();
  rows_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Only hints to the processor: the table slot is fetched 16 entries ahead, so that it is
    // likely at hand when the creature it leads to is fetched 8 ahead.
    if (i + 16 < n) ObjectTable::Prefetch(snapshot[i + 16].handle());
    if (i + 8 < n)
      if (const Creature* ahead = snapshot[i + 8].Get()) __builtin_prefetch(ahead);
    Creature* c = snapshot[i].Get();
    // A dead or vanished creature leaves a default row, whose type reads Red and whose pointer is
    // null, so check alive before either.
    rows_[i] = c && !c->isDead() ? Row{c, c->creatureType, true} : Row{};
  }
}

void GroupRoster::StrikeOff(const Creature& creature) {
  GroupRoster& r = ContextState<GroupRoster>();
  ObjectCache* cache = ObjectCache::Instance();
  // A roster of another snapshot is left alone: Current will rebuild it before its next use and
  // pass over the dead then.
  if (!cache || r.cache_ != cache->handle() || r.version_ != cache->creatureSnapshotVersion())
    return;
  const int entry = cache->SnapshotIndexOf(creature);
  if (entry >= 0 && static_cast<size_t>(entry) < r.rows_.size())
    r.rows_[static_cast<size_t>(entry)].alive = false;
}

}  // namespace vd
