/*
 * Folds the state of the group layer into one number by walking the scene once per component type
 * and feeding each object's fields to a single hasher. The order of the walks, and of the fields
 * within each, is part of the result, so reordering them changes every digest. Creatures are
 * numbered first, because their addresses would differ between equal runs.
 */
#include "groups/group_digest.h"

#include <unordered_map>
#include <vector>

#include "groups/group_coordinator.h"
#include "groups/group_memory.h"
#include "groups/group_state_manager.h"
#include "groups/species_group_behaviors.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "simulation/creature.h"
#include "simulation/world_digest.h"

namespace vd {

uint64_t GroupDigest::Compute() {
  DigestHasher f;
  std::unordered_map<const Creature*, int64_t> place;
  // The size is read before the insertion, so the creatures get 0, 1, 2 and so on in scene order.
  for (Creature* c : FindObjectsOfType<Creature>())
    place.emplace(c, static_cast<int64_t>(place.size()));
  auto placeOf = [&](const Creature* c) -> int64_t {
    // No creature (-1) and a creature the scene walk did not list (-2) hash differently.
    if (!c) return -1;
    auto it = place.find(c);
    return it == place.end() ? -2 : it->second;
  };
  for (GroupBehaviorCoordinator* g : FindObjectsOfType<GroupBehaviorCoordinator>()) {
    f.I(placeOf(g->creature()));
    f.V(g->GetTotalGroupInfluence());
    f.F(g->detectionRadius);
    const std::vector<Creature*> near = g->GetNearbyCreatures();
    // The count goes in ahead of the places, so two neighbouring lists split at another point do
    // not feed the same sequence.
    f.I(static_cast<int64_t>(near.size()));
    for (const Creature* c : near) f.I(placeOf(c));
  }
  for (GroupStateManager* s : FindObjectsOfType<GroupStateManager>()) {
    f.I(static_cast<int64_t>(s->currentState()));
    f.V(s->groupCenter);
    f.V(s->groupDirection);
    f.F(s->groupCohesion);
    for (const Creature* c : s->GetMembers()) f.I(placeOf(c));
  }
  for (GreenGroupBehavior* g : FindObjectsOfType<GreenGroupBehavior>()) {
    f.I(g->IsInStampede());
    f.F(static_cast<float>(g->stampedeEndTime()));
  }
  for (RedGroupBehavior* r : FindObjectsOfType<RedGroupBehavior>()) {
    f.I(placeOf(r->GetCurrentPrey()));
    f.I(r->formationSlot());
  }
  for (GroupMemorySystem* m : FindObjectsOfType<GroupMemorySystem>()) {
    for (const MemoryEntry& e : m->foodMemory()) f.V(e.location);
    for (const MemoryEntry& e : m->dangerMemory()) f.V(e.location);
  }
  const GroupEventCounts& counts = GroupEvents();
  // Takes the raw bytes of the struct: padding or a pointer in it could make equal runs differ.
  f.Bytes(&counts, sizeof counts);
  return f.h;
}

}  // namespace vd
