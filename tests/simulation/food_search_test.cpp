// The food chain's searches and hunter counts against their plain scans, in
// living seeded worlds where creatures hunt, flee, eat, breed and die while
// the checks run between them in the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "food_fixture.h"
#include "platform/random.h"
#include "simulation/creature_manager.h"
#include "simulation/creature_tally.h"
#include "simulation/egg.h"
#include "simulation/object_pool.h"
#include "simulation/tree.h"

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

// Each event that takes an object out of a snapshot's world between two
// listings: the searches asked right after it, in the same frame and after
// the end-of-frame flush, answer as the plain scans, while the snapshot still
// lists what the event took.
class SnapshotUpkeep : public FoodTest {
 protected:
  struct Answers {
    int queries = 0, mismatches = 0, found = 0;
  };
  static void CompareAll(Answers& a) {
    for (const Ref<Creature>& ref : CreatureManager::Instance()->allCreatures()) {
      Creature* c = ref.Get();
      if (!c) continue;
      const std::pair<int, int> pairs[] = {{c->FindPrey(100), c->FindPreyByScan(100)},
                                           {c->FindFruit(), c->FindFruitByScan()},
                                           {c->FindEgg(), c->FindEggByScan()}};
      for (auto [fast, scan] : pairs) {
        ++a.queries;
        a.mismatches += fast != scan;
        a.found += scan >= 0;
      }
    }
  }
};

TEST_F(SnapshotUpkeep, SearchesAnswerAsTheScansRightAfterEachEvent) {
  struct Case {
    const char* what;
    // Does the event to the world's objects; returns the object it took,
    // whose handle the check follows.
    Ref<GameObject> (*event)(std::vector<Creature*>& prey, std::vector<GameObject*>& eggs,
                             std::vector<GameObject*>& fruit);
    bool destroyedAtFlush;  // the handle stops resolving at the flush
  };
  const Case cases[] = {
      {"a prey dies (into the pool)",
       [](std::vector<Creature*>& prey, std::vector<GameObject*>&, std::vector<GameObject*>&) {
         Ref<GameObject> go = prey[0]->gameObject();
         prey[0]->Die(DeathCause::Hunted);
         return go;
       },
       false},
      {"a prey destroyed at the end of the frame",
       [](std::vector<Creature*>& prey, std::vector<GameObject*>&, std::vector<GameObject*>&) {
         Ref<GameObject> go = prey[0]->gameObject();
         Destroy(prey[0]->gameObject());
         return go;
       },
       true},
      {"an egg hatches",
       [](std::vector<Creature*>&, std::vector<GameObject*>& eggs, std::vector<GameObject*>&) {
         Ref<GameObject> go = eggs[0];
         eggs[0]->GetComponent<Egg>()->Hatch();
         return go;
       },
       false},
      {"an egg destroyed at the end of the frame",
       [](std::vector<Creature*>&, std::vector<GameObject*>& eggs, std::vector<GameObject*>&) {
         Ref<GameObject> go = eggs[0];
         Destroy(eggs[0]);
         return go;
       },
       true},
      {"a fruit eaten",
       [](std::vector<Creature*>&, std::vector<GameObject*>&, std::vector<GameObject*>& fruit) {
         Ref<GameObject> go = fruit[0];
         Creature* green = test::Spawn(CreatureType::Green, fruit[0]->transform().position());
         green->hunger = 90;
         green->SeekFruit();
         return go;
       },
       false},
      {"a fruit destroyed at the end of the frame",
       [](std::vector<Creature*>&, std::vector<GameObject*>&, std::vector<GameObject*>& fruit) {
         Ref<GameObject> go = fruit[0];
         Destroy(fruit[0]);
         return go;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Random::InitState(5);
    MakeWorld(40, 40);
    MakeRegistry();
    // Hungry hunters, egg eaters and fruit eaters among their food, every
    // creature far from starving so nobody dies but by the event.
    for (int i = 0; i < 60; ++i) {
      Creature* cr = test::Spawn(kAllCreatureTypes[static_cast<size_t>(i % 3)],
                                 {Random::Range(-15.0f, 15.0f), Random::Range(-15.0f, 15.0f), 0});
      cr->hunger = 70;
      cr->SetLifespan(1000);
    }
    for (int i = 0; i < 4; ++i)
      GeometryCreator::CreateTree({Random::Range(-15.0f, 15.0f), Random::Range(-15.0f, 15.0f), 0});
    for (Tree* tree : FindObjectsOfType<Tree>())
      while (tree->currentFruits < tree->maxFruits) tree->GrowFruit();
    for (int i = 0; i < 20; ++i)
      ObjectPool::GetOrCreate()->GetEgg(kAllCreatureTypes[static_cast<size_t>(i % 3)],
                                        {Random::Range(-15.0f, 15.0f), Random::Range(-15.0f, 15.0f), 0});
    Frames(40);  // every snapshot listed, the grids built and moved through
    ObjectCache* cache = ObjectCache::GetOrCreate();
    // The event takes the entry nearest the middle, which many searches meet.
    std::vector<Creature*> prey;
    for (const Ref<Creature>& ref : cache->GetCreatures())
      if (Creature* cr = ref.Get(); cr && cr->creatureType != CreatureType::Red) prey.push_back(cr);
    std::vector<GameObject*> eggs, fruit;
    for (const Ref<GameObject>& ref : cache->GetEggs())
      if (ref.Get()) eggs.push_back(ref.Get());
    for (const Ref<GameObject>& ref : cache->GetFruits())
      if (ref.Get()) fruit.push_back(ref.Get());
    ASSERT_FALSE(prey.empty() || eggs.empty() || fruit.empty());
    auto byMiddle = [](auto* a, auto* b) {
      return a->transform().position().magnitude() < b->transform().position().magnitude();
    };
    std::sort(prey.begin(), prey.end(), byMiddle);
    std::sort(eggs.begin(), eggs.end(), byMiddle);
    std::sort(fruit.begin(), fruit.end(), byMiddle);

    const Ref<GameObject> taken = c.event(prey, eggs, fruit);
    Answers a;
    CompareAll(a);  // in the frame of the event
    const bool creature = taken.Get() && taken.Get()->GetComponent<Creature>();
    Frames(1);
    if (c.destroyedAtFlush) {
      EXPECT_EQ(taken.Get(), nullptr) << "the event must have destroyed it";
      // Still stored: the searches meet the gone entry, not a new listing.
      auto gone = [](const auto& ref) { return ref.Get() == nullptr; };
      EXPECT_TRUE(creature ? std::ranges::any_of(cache->cachedCreatures.stored(), gone)
                           : std::ranges::any_of(cache->cachedEggs.stored(), gone) ||
                                 std::ranges::any_of(cache->cachedFruits.stored(), gone));
    } else {
      ASSERT_NE(taken.Get(), nullptr);
      EXPECT_FALSE(taken.Get()->activeSelf()) << "the event must have put it in the pool";
    }
    CompareAll(a);  // after the flush, before the next listing
    Frames(3);
    CompareAll(a);
    EXPECT_EQ(a.mismatches, 0);
    EXPECT_GT(a.found, a.queries / 2) << "the searches must find things to compare";
  }
}

}  // namespace
}  // namespace vd
