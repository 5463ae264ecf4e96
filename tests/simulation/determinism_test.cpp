// Same seed, same world: N frames, then an exact hash of every creature.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "platform/random.h"
#include "sim_fixture.h"
#include "simulation/world_digest.h"
#include "simulation/object_cache.h"

namespace vd {
namespace {

using test::SimTest;

class Determinism : public SimTest {
 protected:
  uint64_t RunWorld(uint64_t seed, int frames) {
    CreatureManager* m = SpawnSeededWorld(seed);
    for (int i = 0; i < frames; ++i) Engine::Step();
    DigestHasher f;
    f.I(m->GetTotalCreatureCount());
    for (const Ref<Creature>& ref : m->allCreatures()) {
      const Creature* c = ref.Get();
      f.I(static_cast<int64_t>(c->creatureType));
      f.V(c->transform().position());
      f.V(c->moveDirection);
      f.F(c->health);
      f.F(c->hunger);
      f.F(c->directionTimer);
    }
    f.I(static_cast<int64_t>(ObjectCache::GetOrCreate()->GetCreatures().size()));
    f.F(Time::time());
    return f.h;
  }
};

TEST_F(Determinism, SeededWorldHashesTheSameEveryRun) {
  const uint64_t a = RunWorld(42, 1500);
  const uint64_t b = RunWorld(42, 1500);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, RunWorld(43, 1500)) << "the hash must see the world";
  // Recorded from this build; a change of the rules changes it on purpose
  // (last: hunting, feeding and breeding joined the frame).
  EXPECT_EQ(a, 0x17ae3bfa436e062bull) << std::hex << a;
}

}  // namespace
}  // namespace vd
