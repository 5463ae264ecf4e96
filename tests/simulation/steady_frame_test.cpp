// A frame in which nothing is born and nothing dies allocates nothing: the
// searches, grids, counts and passes reuse their buffers. Every heap
// allocation of the process goes through the operators below, which count
// while a measurement is on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim_fixture.h"
#include "simulation/creature.h"
#include "simulation/food_chain_stats.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
  g_allocations = 0;
  g_counting = true;
  Frames(120);
  g_counting = false;
  EXPECT_EQ(ObjectTable::LiveCount(), before) << "nothing was born or died";
  EXPECT_GT(FoodChainStats::Counts().bites, bitesBefore) << "the hunters did hunt";
  EXPECT_EQ(g_allocations.load(), 0) << "heap allocations in 120 steady frames";
}

}  // namespace
}  // namespace vd
