// Same seed, same world: N frames, then an exact hash of every creature; and
// the same again for a second world after the one reset in the same process.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/random.h"
#include "sim_fixture.h"
#include "simulation/game_settings.h"
#include "simulation/object_cache.h"
#include "simulation/world_digest.h"

namespace vd {
namespace {

using test::SimTest;

class Determinism : public SimTest {
 protected:
  // The whole simulated state after `frames` frames of the seeded world,
  // built on whatever the engine and the game hold now.
  static uint64_t DigestOfSeededWorld(int frames) {
    SeedWorld(42);
    Frames(frames);
    return WorldDigest::Compute();
  }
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
  // scripts/cross-test compares this line between processors.
  std::printf("seeded world digest: %016llx\n", static_cast<unsigned long long>(a));
  // Recorded from this build; a change of the rules changes it on purpose
  // (last: timers read the clock as a double, so a cooldown that ends exactly
  // on a frame no longer depends on how a float rounds the clock).
  EXPECT_EQ(a, 0x4bbed06d595d94c6ull) << std::hex << a;
}

TEST_F(Determinism, ASecondSeededWorldAfterTheResetHashesLikeTheFirst) {
  StartFresh();
  const uint64_t first = DigestOfSeededWorld(600);
  // Beyond what the first world left (its objects, totals, tallies and
  // stamps), other searches and start settings.
  ObjectCache::SetSearchMode(SearchMode::Reference);
  GameSettings::Current().redCreatureCount = 1;
  StartFresh();
  EXPECT_EQ(ObjectCache::searchMode(), SearchMode::Fast);
  EXPECT_EQ(GameSettings::Current().redCreatureCount, 10);
  EXPECT_EQ(DigestOfSeededWorld(600), first);
  // The engine's reset alone keeps the game's totals, and the digest sees them.
  Engine::Reset();
  EXPECT_NE(DigestOfSeededWorld(600), first);
}

}  // namespace
}  // namespace vd
