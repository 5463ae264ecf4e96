// The food chain's searches and hunter counts against their plain scans, in
// living seeded worlds where creatures hunt, flee, eat, breed and die while
// the checks run between them in the same frame.
#include <gtest/gtest.h>

#include <vector>

#include "food_fixture.h"
#include "platform/random.h"
#include "simulation/creature_manager.h"
#include "simulation/creature_tally.h"
#include "simulation/object_pool.h"

namespace vd {
namespace {

using test::FoodTest;

struct Tallies {
  int queries = 0, mismatches = 0;
  int prey = 0, partners = 0, fruit = 0, eggs = 0, packs = 0;
};

// Placed among the creatures, so it runs after some of them moved and acted
// in a frame and before the others.
class FoodSearchProbe : public Component {
 public:
  Tallies* tallies = nullptr;
  int slot = 0, slots = 1;
  void Update() override {
    CreatureManager* registry = CreatureManager::Instance();
    ObjectCache* cache = ObjectCache::GetOrCreate();
    const auto& all = registry->allCreatures();
    for (size_t i = static_cast<size_t>((Time::frameCount() + slot) % slots); i < all.size();
         i += static_cast<size_t>(slots)) {
      Creature* c = all[i].Get();
      if (!c) continue;
      Check(c->FindPrey(100), c->FindPreyByScan(100), tallies->prey);
      Check(c->FindPrey(200), c->FindPreyByScan(200), tallies->prey);
      Check(c->FindPartner(), c->FindPartnerByScan(), tallies->partners);
      Check(c->FindFruit(), c->FindFruitByScan(), tallies->fruit);
      Check(c->FindEgg(), c->FindEggByScan(), tallies->eggs);
      if (Creature* t = c->CurrentTarget()) {
        int scan = CreatureTally::OtherHuntersByScan(*cache, *t, *c);
        int fast = c->OtherHuntersOf(*t);
        ++tallies->queries;
        tallies->mismatches += fast != scan;
        tallies->packs += scan > 0;
      }
    }
  }
  void Check(int fast, int reference, int& found) {
    ++tallies->queries;
    tallies->mismatches += fast != reference;
    found += reference >= 0;
  }
};

class FoodSearch : public FoodTest {};

TEST_F(FoodSearch, FastAnswersMatchThePlainScansInLivingWorlds) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    StartFresh();
    Random::InitState(seed);
    MakeWorld(50, 50);
    MakeRegistry();
    Tallies tallies;
    int probes = 0;
    for (int i = 0; i < 210; ++i) {
      Vector3 at{Random::Range(-24.0f, 24.0f), Random::Range(-24.0f, 24.0f), 0};
      auto type = kAllCreatureTypes[static_cast<size_t>(i % 3)];
      Creature* c = test::Spawn(type, at);
      // A mix of the hungry, the fed and the starving.
      c->hunger = Random::Range(0.0f, 100.0f);
      if (i % 35 == 0) {
        auto* probe = GameObject::Create("Probe")->AddComponent<FoodSearchProbe>();
        probe->tallies = &tallies;
        probe->slot = probes++;
      }
    }
    for (auto* p : FindObjectsOfType<FoodSearchProbe>()) p->slots = probes * 3;
    for (int i = 0; i < 12; ++i)
      GeometryCreator::CreateTree({Random::Range(-23.0f, 23.0f), Random::Range(-23.0f, 23.0f), 0});
    ObjectPool* pool = ObjectPool::GetOrCreate();
    for (int i = 0; i < 30; ++i)
      pool->GetEgg(kAllCreatureTypes[static_cast<size_t>(i % 3)],
                   {Random::Range(-24.0f, 24.0f), Random::Range(-24.0f, 24.0f), 0});
    Seconds(12);
    EXPECT_EQ(tallies.mismatches, 0);
    EXPECT_GT(tallies.queries, 20000);
    // Each kind of search must have found things to be a real comparison.
    EXPECT_GT(tallies.prey, 1000);
    EXPECT_GT(tallies.partners, 1000);
    EXPECT_GT(tallies.fruit, 1000);
    EXPECT_GT(tallies.eggs, 500);
    EXPECT_GT(tallies.packs, 100);
    const FoodChainCounts& counts = FoodChainStats::Counts();
    EXPECT_GT(counts.kills, 0);
    EXPECT_GT(counts.fruitsEaten, 0);
    EXPECT_GT(counts.eggsEaten, 0);
    EXPECT_GT(counts.eggsLaid, 0);
  }
}

}  // namespace
}  // namespace vd
