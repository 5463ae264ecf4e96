// GroupMemorySystem: a yellow swarm member's remembered places, one short
// list of food and one of danger, each entry stamped with the game time it
// was last confirmed.
//
// Adding a place within the merge radius (strictly) of an entry only renews
// that entry's time (the entry keeps its place); otherwise the place is
// appended, and while a list holds more than its limit the oldest entries
// go. At every turn of the creature's coordinator (each frame, in all but a
// crowd), entries older than memoryDuration are forgotten. Nothing
// in play records food or danger by itself: the lists fill from the Food
// signal and from what neighbours share.
#pragma once

#include <optional>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace vd {

struct MemoryEntry {
  Vector3 location;
  double timestamp = 0;
};

class GroupMemorySystem final : public Component {
 public:
  static constexpr float kFoodMergeRadius = 2;
  static constexpr float kDangerMergeRadius = 3;

  int maxFoodMemory = 10;
  int maxDangerMemory = 10;
  float memoryDuration = 300;

  void AddFoodMemory(Vector3 location);
  void AddDangerMemory(Vector3 location);
  std::vector<Vector3> GetFoodMemory() const;
  std::vector<Vector3> GetDangerMemory() const;
  std::optional<Vector3> GetNearestFood(Vector3 currentPosition) const;
  void ClearAllMemories();

  const std::vector<MemoryEntry>& foodMemory() const { return food_; }
  const std::vector<MemoryEntry>& dangerMemory() const { return danger_; }

  // Its part of the coordinator's turn: forgets what is older than
  // memoryDuration now.
  void Tick();

 private:
  static void Add(std::vector<MemoryEntry>& list, Vector3 location, float mergeRadius, int limit);
  std::vector<MemoryEntry> food_;
  std::vector<MemoryEntry> danger_;
};

}  // namespace vd
