// A frame in which nothing is born and nothing dies allocates nothing: the
// searches, grids, counts and passes reuse their buffers.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "sim_fixture.h"
#include "simulation/creature.h"
#include "simulation/food_chain_stats.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"

namespace vd {
namespace {

class SteadyFrame : public test::SimTest {};

TEST_F(SteadyFrame, HuntingFleeingAndSearchingAllocateNothing) {
  MakeWorld(60, 60);
  MakeRegistry();
  Random::InitState(5);
  // Hungry hunters that cannot kill (their prey does not run out of
  // health), hungry prey that finds nothing to eat (no trees, no eggs), no
  // breeding and no old age: searches, chases, bites and flights every
  // frame, but no births and no deaths.
  for (int i = 0; i < 600; ++i) {
    const CreatureType type = kAllCreatureTypes[static_cast<size_t>(i % 3)];
    auto* c = GeometryCreator::CreateCreature(
                  type, {Random::Range(-28.0f, 28.0f), Random::Range(-28.0f, 28.0f), 0})
                  ->GetComponent<Creature>();
    c->health = 1e9f;
    c->hunger = type == CreatureType::Red ? 60 : 40;
    c->breedCooldown = 1e9f;
    c->SetLifespan(1e9f);
  }
  // Past the first snapshots, with every buffer grown to its size.
  Frames(120);
  const int64_t bitesBefore = FoodChainStats::Counts().bites;
  const size_t before = ObjectTable::LiveCount();
  long allocations = 0;
  {
    test::AllocationCounter count;
    Frames(120);
    allocations = count.allocations();
  }
  EXPECT_EQ(ObjectTable::LiveCount(), before) << "nothing was born or died";
  EXPECT_GT(FoodChainStats::Counts().bites, bitesBefore) << "the hunters did hunt";
  EXPECT_EQ(allocations, 0) << "heap allocations in 120 steady frames";
}

}  // namespace
}  // namespace vd
