/*
 * Answers how many predators chase a creature by keeping a count on the creature itself, stamped
 * with the epoch it belongs to. Sync starts a new epoch when the snapshot has changed and recounts
 * from the hunters' targets; raising the epoch outdates the old counts at once, without visiting
 * them. Between recounts, TargetChanged and HunterDestroyed shift single counts.
 */
#include "simulation/creature_tally.h"

#include "simulation/creature.h"
#include "simulation/object_cache.h"
#include "simulation/simulation_context.h"
#include "simulation/species.h"

namespace vd {
namespace {

CreatureTallyState& State() { return SimulationContext::Current().tally; }

}  // namespace

void CreatureTally::Sync(ObjectCache& cache) {
  // Fetched before the version is compared, as fetching may rebuild the snapshot and change the
  // version.
  const std::vector<Ref<Creature>>& snapshot = cache.GetCreatures();
  CreatureTallyState& s = State();
  // The cache is compared too, since two caches can have the same version number.
  if (s.cache == cache.handle() && s.cacheVersion == cache.creatureSnapshotVersion()) return;
  s.cache = cache.handle();
  s.cacheVersion = cache.creatureSnapshotVersion();
  ++s.epoch;
  for (auto& list : s.species) list.clear();
  // Missing entries are skipped but keep their index: red, missing, green gives red {0} and green
  // {2}.
  for (size_t i = 0; i < snapshot.size(); ++i) {
    Creature* c = snapshot[i].Get();
    if (!c) continue;
    if (IsSpecies(c->creatureType))
      s.species[SpeciesIndex(c->creatureType)].push_back(static_cast<int>(i));
    if (!IsPredator(c->creatureType)) continue;
    c->tallyEpoch_ = s.epoch;
    Creature* target = c->currentTarget.Get();
    // Remembers whom this hunter was counted for, so a later subtraction reaches the same
    // creature.
    c->countedTarget_ = target;
    Bump(target, +1);
  }
}

void CreatureTally::Bump(Creature* target, int delta) {
  if (!target) return;
  const uint64_t epoch = State().epoch;
  // A count of 3 from an older epoch is dropped first, so the first hunter of the new epoch makes
  // it 1.
  if (target->huntersEpoch_ != epoch) {
    target->huntersEpoch_ = epoch;
    target->huntersOnMe_ = 0;
  }
  target->huntersOnMe_ += delta;
}

int CreatureTally::Count(const Creature& target) {
  return target.huntersEpoch_ == State().epoch ? target.huntersOnMe_ : 0;
}

int CreatureTally::OtherHunters(ObjectCache& cache, const Creature& target,
                                const Creature& hunter) {
  Sync(cache);
  int n = Count(target);
  // The asking hunter is taken off only if it was counted for this target; otherwise the result
  // would be one too low.
  if (hunter.tallyEpoch_ == State().epoch && hunter.countedTarget_ == &target) --n;
  return n;
}

int CreatureTally::OtherHuntersByScan(ObjectCache& cache, const Creature& target,
                                      const Creature& hunter) {
  int n = 0;
  for (const Ref<Creature>& ref : cache.GetCreatures()) {
    const Creature* c = ref.Get();
    if (!c || c == &hunter || !IsPredator(c->creatureType)) continue;
    if (c->currentTarget == &target) ++n;
  }
  return n;
}

const std::vector<int>& CreatureTally::SpeciesEntries(ObjectCache& cache, CreatureType type) {
  Sync(cache);
  static const std::vector<int> none;
  return IsSpecies(type) ? State().species[SpeciesIndex(type)] : none;
}

void CreatureTally::TargetChanged(Creature& hunter, Creature* newTarget) {
  // A hunter the current tally does not list is not counted; if the snapshot
  // was rebuilt since the last Sync, the next Sync recounts from the targets
  // themselves, so adjusting the old tally here does no harm.
  if (hunter.tallyEpoch_ != State().epoch) return;
  // If old and new target are the same, the two steps cancel out; a null target is ignored.
  Bump(hunter.countedTarget_.Get(), -1);
  Bump(newTarget, +1);
  hunter.countedTarget_ = newTarget;
}

void CreatureTally::HunterDestroyed(Creature& hunter) {
  // A destroyed entry reads as missing, so it no longer counts for its target.
  if (hunter.tallyEpoch_ != State().epoch) return;
  Bump(hunter.countedTarget_.Get(), -1);
  hunter.countedTarget_.Reset();
  hunter.tallyEpoch_ = 0;
}

}  // namespace vd
