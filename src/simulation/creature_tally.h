// CreatureTally: facts about the creature snapshot that the food chain asks
// every frame, kept up to date between rebuilds instead of rescanning.
//
// For each creature: how many red creatures listed in the snapshot chase it
// (their `currentTarget` is that creature). For each species: the snapshot
// indices of its entries, in snapshot order. Sync() rebuilds both from the
// snapshot whenever the cache has rebuilt it; between rebuilds the hunter
// counts follow every change of a listed hunter's target, which is why every
// write of `currentTarget` goes through Creature::SetCurrentTarget. The
// answers equal those of a scan of the snapshot at the moment of the call
// (HuntersByScan is that scan, kept as the reference). The tally's state is
// the simulation context's (CreatureTallyState).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "simulation/game_enums.h"

namespace vd {

class Creature;
class ObjectCache;

class CreatureTally {
 public:
  // Brings the tally up to the cache's current creature snapshot (asking for
  // the snapshot may rebuild it first).
  static void Sync(ObjectCache& cache);

  // Red creatures of the snapshot other than `hunter` whose target is `target`.
  static int OtherHunters(ObjectCache& cache, const Creature& target, const Creature& hunter);
  static int OtherHuntersByScan(ObjectCache& cache, const Creature& target, const Creature& hunter);

  // Snapshot indices of one species, as of the last Sync (entries may have
  // gone missing since).
  static const std::vector<int>& SpeciesEntries(ObjectCache& cache, CreatureType type);

  // Creature hooks.
  static void TargetChanged(Creature& hunter, Creature* newTarget);
  static void HunterDestroyed(Creature& hunter);

 private:
  static void Bump(Creature* target, int delta);
  static int Count(const Creature& target);
};

}  // namespace vd
