// FoodChainStats: running totals of what happened in the food chain since the
// process started (or the last reset of the simulation context, which holds
// them), for the statistics line of a run and for tests. Counting only:
// nothing in the game reads these to decide.
#pragma once

#include <cstdint>
#include <string>

namespace vd {

struct FoodChainCounts {
  int64_t chasesStarted = 0;  // a hunter picked a prey
  int64_t bites = 0;
  int64_t kills = 0;
  int64_t fruitsGrown = 0;
  int64_t fruitsEaten = 0;
  int64_t eggsLaid = 0;
  int64_t eggsHatched = 0;
  int64_t eggsEaten = 0;
};

class FoodChainStats {
 public:
  static FoodChainCounts& Counts();
  // One line: "追猎 a 撕咬 b 猎杀 c 结果 d 吃果 e 产蛋 f 孵化 g 吃蛋 h".
  static std::string Line();
};

}  // namespace vd
