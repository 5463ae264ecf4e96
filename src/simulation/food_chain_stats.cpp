/*
 * Hands out the current context's totals by reference, so callers such as Egg::Hatch count by
 * raising a field, and formats them into one line.
 */
#include "simulation/food_chain_stats.h"

#include <fmt/format.h>

#include "simulation/simulation_context.h"

namespace vd {

FoodChainCounts& FoodChainStats::Counts() { return SimulationContext::Current().foodChain; }

std::string FoodChainStats::Line() {
  const FoodChainCounts& c = Counts();
  return fmt::format("追猎 {0} 撕咬 {1} 猎杀 {2} 结果 {3} 吃果 {4} 产蛋 {5} 孵化 {6} 吃蛋 {7}",
                     c.chasesStarted, c.bites, c.kills, c.fruitsGrown, c.fruitsEaten, c.eggsLaid,
                     c.eggsHatched, c.eggsEaten);
}

}  // namespace vd
