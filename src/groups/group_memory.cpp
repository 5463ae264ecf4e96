/*
 * Keeps remembered places in two vectors that share one rule for merging and trimming, in Add.
 * Entries stand in the order they were first added, and a renewal changes only the timestamp, so
 * trimming goes by position while forgetting in Tick goes by time.
 */
#include "groups/group_memory.h"

#include <algorithm>

#include "platform/time.h"

namespace vd {

void GroupMemorySystem::Add(std::vector<MemoryEntry>& list, Vector3 location, float mergeRadius,
                            int limit) {
  const double now = Time::timeAsDouble();
  // The first entry within reach is renewed, not the nearest, and its location stays put, so
  // repeated sightings cannot make a place drift.
  for (MemoryEntry& e : list)
    if (Vector3::Distance(e.location, location) < mergeRadius) {
      e.timestamp = now;
      return;
    }
  list.push_back({location, now});
  // The oldest go first; a limit lowered below the count takes several.
  const size_t keep = static_cast<size_t>(std::max(limit, 0));
  // With a limit of 10, an eleventh place pushes out the first; if the limit was lowered from 10
  // to 4, the same addition removes seven. A limit of zero or less empties the list, the new place
  // included.
  if (list.size() > keep) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(keep));
}

void GroupMemorySystem::AddFoodMemory(Vector3 location) {
  Add(food_, location, kFoodMergeRadius, maxFoodMemory);
}

void GroupMemorySystem::AddDangerMemory(Vector3 location) {
  Add(danger_, location, kDangerMergeRadius, maxDangerMemory);
}

std::vector<Vector3> GroupMemorySystem::GetFoodMemory() const {
  std::vector<Vector3> out;
  for (const MemoryEntry& e : food_) out.push_back(e.location);
  return out;
}

std::vector<Vector3> GroupMemorySystem::GetDangerMemory() const {
  std::vector<Vector3> out;
  for (const MemoryEntry& e : danger_) out.push_back(e.location);
  return out;
}

std::optional<Vector3> GroupMemorySystem::GetNearestFood(Vector3 currentPosition) const {
  std::optional<Vector3> best;
  float bestD = 0;
  for (const MemoryEntry& e : food_) {
    const float d = Vector3::Distance(e.location, currentPosition);
    // The first entry is taken whatever its distance; on a tie the earlier entry stays.
    if (!best || d < bestD) {
      best = e.location;
      bestD = d;
    }
  }
  return best;
}

void GroupMemorySystem::ClearAllMemories() {
  food_.clear();
  danger_.clear();
}

void GroupMemorySystem::Tick() {
  if (food_.empty() && danger_.empty()) return;
  const double now = Time::timeAsDouble();
  // An entry exactly memoryDuration old is still kept.
  auto expired = [&](const MemoryEntry& e) { return now - e.timestamp > memoryDuration; };
  std::erase_if(food_, expired);
  std::erase_if(danger_, expired);
}

}  // namespace vd
