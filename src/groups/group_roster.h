// GroupRoster: who of the creature snapshot is alive, by snapshot index, for
// the group searches: the creature, its species and whether it lives.
//
// Made afresh whenever the creature snapshot is rebuilt (twice a second);
// in between, the group layer is told of every creature that leaves the
// world (a death, or a living creature destroyed) and strikes it off at
// once. So a search that asks the roster who lives answers as one that asks
// the creatures themselves, without touching them, and a row's creature may
// be followed while its row lives.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "simulation/game_enums.h"

namespace vd {

class Creature;

class GroupRoster {
 public:
  struct Row {
    Creature* creature = nullptr;
    CreatureType type = CreatureType::Red;
    bool alive = false;
  };

  // The roster of the current creature snapshot.
  static GroupRoster& Current();
  // The row of snapshot entry `entry`; null outside the roster.
  const Row* At(int entry) const {
    return entry >= 0 && static_cast<size_t>(entry) < rows_.size()
               ? &rows_[static_cast<size_t>(entry)]
               : nullptr;
  }
  // The snapshot it was made from (ObjectCache::creatureSnapshotVersion).
  uint64_t snapshotVersion() const { return version_; }
  // `creature` has left the world: its row no longer lives.
  static void StrikeOff(const Creature& creature);

 private:
  void Build(uint64_t version);
  std::vector<Row> rows_;
  uint64_t version_ = 0;
  Handle cache_;
};

}  // namespace vd
