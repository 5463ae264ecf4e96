/*
 * Checks that cached object lists and the fast nearest searches built on them give the same
 * answers as looking at the scene directly. A snapshot is kept for half a second; handouts and
 * returns by the object pool mark the fruit and egg lists stale sooner. The fast searches return
 * an index into the current snapshot, or -1, and are compared with NearestByScan over the same
 * list. Probe components do this inside the update pass, while creatures move and die between two
 * searches of one frame. The final test rebuilds the lists through random pool traffic and
 * compares their order with a tag search.
 */
#include "simulation/object_cache.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/random.h"
#include "sim_fixture.h"
#include "simulation/egg.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_pool.h"
#include "simulation/reference_manager.h"

namespace vd {
namespace {

using test::SimTest;

class Cache : public SimTest {
 protected:
  // Fetched again at each use, because the cache belongs to the running world and some tests start
  // a new one.
  ObjectCache* cache() { return ObjectCache::GetOrCreate(); }
};

// The list is rebuilt at about 0.6 s. At 1.0 s it is 0.4 s old and still holds the dead creature;
// at 1.2 s it is 0.6 s old and is rebuilt with five. Callers must therefore expect inactive
// entries in a snapshot and check for them.
TEST_F(Cache, SnapshotStaysTheSameForHalfASecondEvenAfterADeath) {
  MakeRegistry()->SpawnInitialCreatures(2, 2, 2, 3);
  Seconds(0.6);
  const auto& first = cache()->GetCreatures();
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(cache()->GetTrees().size(), 3u);
  Creature* victim = first[2].Get();
  victim->Die();
  Seconds(0.4);
  const auto& again = cache()->GetCreatures();
  ASSERT_EQ(again.size(), 6u);
  EXPECT_EQ(again[2].Get(), victim) << "still listed, inactive, until the next rebuild";
  EXPECT_FALSE(victim->gameObject()->activeInHierarchy());
  Seconds(0.2);
  EXPECT_EQ(cache()->GetCreatures().size(), 5u);
}

TEST_F(Cache, PoolHandoutsMarkFruitAndEggSnapshotsStale) {
  // Letting the interval pass first means the next call takes a new snapshot, which then counts as
  // current for the steps below, since no time passes between them.
  Seconds(0.6);
  EXPECT_TRUE(cache()->GetFruits().empty());
  GeometryCreator::CreateFruit({});  // built outside the pool: nobody tells the cache
  EXPECT_TRUE(cache()->GetFruits().empty());
  GameObject* pooled = ObjectPool::GetOrCreate()->GetFruit({1, 0, 0});
  // Two, not one: the handout makes the whole list stale, so the rebuild also picks up the fruit
  // made outside the pool.
  EXPECT_EQ(cache()->GetFruits().size(), 2u);
  ObjectPool::GetOrCreate()->ReturnFruit(pooled);
  EXPECT_EQ(cache()->GetFruits().size(), 1u);

  ObjectPool::GetOrCreate()->GetEgg(CreatureType::Red, {});
  EXPECT_EQ(cache()->GetEggs().size(), 1u);

  EXPECT_TRUE(cache()->GetTrees().empty());
  GeometryCreator::CreateTree({});
  cache()->NotifyObjectCreated("Tree");
  // The message for "Tree" has no effect on its list; the tree turns up once the half second has
  // run out.
  EXPECT_TRUE(cache()->GetTrees().empty()) << "only fruit and egg snapshots are marked";
  Seconds(0.6);
  EXPECT_EQ(cache()->GetTrees().size(), 1u);
}

// The newcomer must give way, so that pointers to the first cache stay good.
TEST_F(Cache, SecondCacheRemovesItself) {
  ObjectCache* first = cache();
  GameObject::Create("ObjectCache")->AddComponent<ObjectCache>();
  Frames(1);
  EXPECT_EQ(ObjectCache::Instance(), first);
}

// Probes the fast searches against the plain scan from inside the update
// pass, between creature moves, deaths and destructions.
class SearchProbe : public Component {
 public:
  // Totals are kept here and checked after the run. A mismatch is an index that differs from the
  // scan's, so equal distance to another creature does not excuse it.
  int queries = 0, found = 0, mismatches = 0;
  void Update() override {
    ObjectCache* cache = ObjectCache::GetOrCreate();
    // The radii run from smaller than a typical gap to larger than the world: from (36, 36) to the
    // far corner (-30, -30) is about 93, so 100 and 200 reach everything in a 60 by 60 world.
    static constexpr float kRadii[] = {0.3f, 2, 8, 100, 200};
    for (int q = 0; q < 12; ++q) {
      // The range goes 6 units past the world's edge on each side, so some searches start outside
      // it.
      Vector3 from{Random::Range(-36.0f, 36.0f), Random::Range(-36.0f, 36.0f), 0};
      if (q == 0) from = {5, 5, 0};     // the spot several creatures share
      if (q == 1) from = {0.1f, 0, 0};  // where the dead are parked
      // The upper bound of an integer range is exclusive, giving indices 0 to 4.
      const float radius = kRadii[Random::Range(0, 5)];
      const int filter = q % 3;
      // Three filters take turns: accept everything, living prey of a red creature, and green ones
      // above a hunger limit. The stricter ones force the search to go on past nearer creatures
      // that are refused.
      auto accept = [filter](const Creature& c) {
        if (filter == 0) return true;
        if (filter == 1) return c.creatureType != CreatureType::Red && c.health > 0;
        return c.creatureType == CreatureType::Green && c.hunger > 100.2f;
      };
      // Both sides must see the same moment, so nothing may move, die or be handed out between the
      // two searches.
      Check(cache->FindNearestCreature(from, radius, accept),
            ObjectCache::NearestByScan(cache->GetCreatures(), from, radius, accept));
      auto anyObject = [](const GameObject&) { return true; };
      Check(cache->FindNearestFruit(from, radius, anyObject),
            ObjectCache::NearestByScan(cache->GetFruits(), from, radius, anyObject));
      auto redEgg = [](const GameObject& go) {
        const Egg* e = go.GetComponent<Egg>();
        return e && e->eggType == CreatureType::Red;
      };
      Check(cache->FindNearestEgg(from, radius, redEgg),
            ObjectCache::NearestByScan(cache->GetEggs(), from, radius, redEgg));
    }
    // Deaths park creatures at the origin; destructions leave missing entries.
    const auto& snapshot = cache->GetCreatures();
    // About one frame in 25 per probe. The change comes after this probe's own checks and is met
    // by probes and creatures updated later in the same frame.
    if (!snapshot.empty() && Random::value() < 0.04f)
      if (Creature* c =
              snapshot[static_cast<size_t>(Random::Range(0, static_cast<int>(snapshot.size())))]
                  .Get();
          c && !c->isDead())
        c->Die();
    // The picked entry may already be missing, so Get is tested before use. The destroyed object's
    // entry stays in the snapshot for later searches to skip.
    if (!snapshot.empty() && Random::value() < 0.03f)
      if (Creature* c =
              snapshot[static_cast<size_t>(Random::Range(0, static_cast<int>(snapshot.size())))]
                  .Get())
        Destroy(c->gameObject());
  }
  // Hits are counted from the scan's answer, so a fast search that wrongly finds nothing cannot
  // lower the number unnoticed.
  void Check(int fast, int reference) {
    ++queries;
    found += reference >= 0;
    mismatches += fast != reference;
  }
};

TEST_F(Cache, FastSearchesMatchThePlainScanOnSeededWorlds) {
  // Odd seeds run at the normal speed, even ones with runners fast enough to
  // cross grid cells between two searches of one frame.
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    const float topSpeed = seed % 2 ? 1.0f : 300.0f;
    StartFresh();
    // Seeding follows the fresh start and precedes the first draw below, so a failing seed can be
    // run again with the same layout.
    Random::InitState(seed);
    MakeWorld(60, 60);
    MakeRegistry();
    std::vector<SearchProbe*> probes;
    for (int i = 0; i < 240; ++i) {
      Vector3 at{Random::Range(-28.5f, 28.5f), Random::Range(-28.5f, 28.5f), 0};
      // Six creatures share (5, 5), the spot each probe searches first, so that equal distances
      // have to be settled in snapshot order.
      if (i % 40 == 0) at = {5, 5, 0};
      GameObject* go = GeometryCreator::CreateCreature(
          kAllCreatureTypes[static_cast<size_t>(Random::Range(0, 3))], at);
      auto* c = go->GetComponent<Creature>();
      c->moveSpeed = Random::Range(0.0f, topSpeed);
      c->wanderRadius = 1000;
      c->hunger = 0;  // fed: no hunt or meal overrides the speeds or empties the world
      // Eight probes are created in between the creatures, not after them, so their searches fall
      // at different points of the update pass.
      if (i % 30 == 0) probes.push_back(GameObject::Create("Probe")->AddComponent<SearchProbe>());
    }
    ObjectPool* pool = ObjectPool::GetOrCreate();
    for (int i = 0; i < 40; ++i)
      pool->GetFruit({Random::Range(-30.0f, 30.0f), Random::Range(-30.0f, 30.0f), 0});
    for (int i = 0; i < 30; ++i)
      pool->GetEgg(kAllCreatureTypes[static_cast<size_t>(i % 3)],
                   {Random::Range(-30.0f, 30.0f), Random::Range(-30.0f, 30.0f), 0});
    Seconds(2.5);
    int queries = 0, found = 0, mismatches = 0;
    for (SearchProbe* p : probes) {
      queries += p->queries;
      found += p->found;
      mismatches += p->mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    // Eight probes with 12 rounds of 3 searches make 288 a frame, so 35 frames are enough to pass
    // this floor.
    EXPECT_GT(queries, 10000);
    EXPECT_GT(found, queries / 3) << "the searches must find things to be a real comparison";
  }
}

// Searches that want only some kinds, in worlds where those are absent,
// alone, few among many or most: the prey search of a hunter and the egg
// search of a yellow creature, with the grid's kind filter, must still
// answer like the scan while everyone moves.
class KindProbe : public Component {
 public:
  int queries = 0, found = 0, mismatches = 0;
  void Update() override {
    ObjectCache* cache = ObjectCache::GetOrCreate();
    for (int q = 0; q < 16; ++q) {
      Vector3 from{Random::Range(-32.0f, 32.0f), Random::Range(-32.0f, 32.0f), 0};
      // Odd rounds reach across the whole world, which is costly for a filtered search when
      // nothing matches; even ones stay between 1 and 20 units.
      const float radius = q % 2 ? 200.0f : Random::Range(1.0f, 20.0f);
      auto prey = [](const Creature& c) {
        return c.creatureType != CreatureType::Red && c.health > 0 && !c.isDead();
      };
      // The mask has to cover each kind the filter can accept. The filter takes whatever is not
      // red, so the mask needs kOtherKind besides green and yellow; leaving a bit out would hide
      // creatures the scan still finds.
      constexpr unsigned kPrey = ObjectCache::KindOf(CreatureType::Green) |
                                 ObjectCache::KindOf(CreatureType::Yellow) |
                                 ObjectCache::kOtherKind;
      Check(cache->FindNearestCreature(from, radius, prey, kPrey),
            ObjectCache::NearestByScan(cache->GetCreatures(), from, radius, prey));
      auto notYellow = [](const GameObject& go) {
        const Egg* e = go.GetComponent<Egg>();
        return e && e->eggType != CreatureType::Yellow;
      };
      constexpr unsigned kFood = ObjectCache::KindOf(CreatureType::Red) |
                                 ObjectCache::KindOf(CreatureType::Green) |
                                 ObjectCache::kOtherKind;
      Check(cache->FindNearestEgg(from, radius, notYellow, kFood),
            ObjectCache::NearestByScan(cache->GetEggs(), from, radius, notYellow));
      // This filter accepts exactly one kind, so its mask is that kind alone and needs no
      // kOtherKind.
      auto yellow = [](const GameObject& go) {
        const Egg* e = go.GetComponent<Egg>();
        return e && e->eggType == CreatureType::Yellow;
      };
      Check(cache->FindNearestEgg(from, radius, yellow, ObjectCache::KindOf(CreatureType::Yellow)),
            ObjectCache::NearestByScan(cache->GetEggs(), from, radius, yellow));
    }
    // Eggs eaten and laid: the snapshot's places move about as it follows.
    ObjectPool* pool = ObjectPool::GetOrCreate();
    // Each round returns an egg or hands one out with even odds, so the number drifts while places
    // change. The list is fetched anew in each round because either step makes it stale.
    for (int k = 0; k < 3; ++k) {
      const auto& eggs = cache->GetEggs();
      if (!eggs.empty() && Random::value() < 0.5f)
        if (GameObject* egg =
                eggs[static_cast<size_t>(Random::Range(0, static_cast<int>(eggs.size())))].Get())
          pool->ReturnEgg(egg);
      if (Random::value() < 0.5f)
        pool->GetEgg(kAllCreatureTypes[static_cast<size_t>(Random::Range(0, 3))],
                     {Random::Range(-29.0f, 29.0f), Random::Range(-29.0f, 29.0f), 0});
    }
  }
  void Check(int fast, int reference) {
    ++queries;
    found += reference >= 0;
    mismatches += fast != reference;
  }
};

// The run is repeated with wanted kinds from absent to dominant, because a kind filter that skips
// cells can go wrong at either end: by passing over the single match, or by stopping too early
// among many.
TEST_F(Cache, KindFilteredSearchesMatchTheScanHoweverFewTheWanted) {
  struct World {
    int red, green, yellow;   // creatures
    int redEggs, yellowEggs;  // eggs
  };
  const World worlds[] = {
      {400, 0, 0, 0, 300},    // nothing wanted anywhere
      {400, 1, 0, 1, 300},    // a single one of each
      {400, 6, 3, 4, 300},    // a few among many
      {60, 200, 200, 150, 10}  // the wanted are most
  };
  for (const World& w : worlds) {
    SCOPED_TRACE(testing::Message() << w.red << "/" << w.green << "/" << w.yellow);
    StartFresh();
    // The seed is mixed from the counts and differs between the four worlds: 1, 33, 212 and 7751.
    Random::InitState(static_cast<uint64_t>(w.green * 31 + w.yellow * 7 + w.redEggs + 1));
    MakeWorld(60, 60);
    MakeRegistry();
    const std::pair<CreatureType, int> species[] = {
        {CreatureType::Red, w.red}, {CreatureType::Green, w.green}, {CreatureType::Yellow, w.yellow}};
    for (auto [type, count] : species)
      for (int i = 0; i < count; ++i) {
        auto* c = GeometryCreator::CreateCreature(
                      type, {Random::Range(-28.5f, 28.5f), Random::Range(-28.5f, 28.5f), 0})
                      ->GetComponent<Creature>();
        c->hunger = 0;  // fed: nobody hunts, eats or starves during the run
        c->wanderRadius = 1000;
      }
    ObjectPool* pool = ObjectPool::GetOrCreate();
    const std::pair<CreatureType, int> eggs[] = {{CreatureType::Red, w.redEggs},
                                                 {CreatureType::Yellow, w.yellowEggs}};
    for (auto [type, count] : eggs)
      for (int i = 0; i < count; ++i)
        pool->GetEgg(type, {Random::Range(-29.0f, 29.0f), Random::Range(-29.0f, 29.0f), 0});
    auto* probe = GameObject::Create("Probe")->AddComponent<KindProbe>();
    Seconds(1.5);
    EXPECT_EQ(probe->mismatches, 0);
    // One probe makes 16 * 3 = 48 searches a frame, so 42 frames are enough.
    EXPECT_GT(probe->queries, 2000);
    // In the first world there is no prey at all, so hits are demanded only where green or yellow
    // creatures were placed.
    if (w.green + w.yellow > 0) {
      EXPECT_GT(probe->found, 0);
    }
  }
}

// The cache keeps creature positions from the movement reports; a write it
// was not told of (here a direct placement between frames, as a rule or a
// loaded save might make) must still be seen by the next search.
TEST_F(Cache, UnreportedCreatureMovesAreSeenByTheNextSearch) {
  MakeWorld(60, 60);
  MakeRegistry();
  std::vector<Creature*> all;
  // The creatures stand in a row along y = 0 from x = -22 to 23, five to a spot, and so start far
  // from the four corners used below.
  for (int i = 0; i < 50; ++i) {
    auto* c = GeometryCreator::CreateCreature(CreatureType::Green,
                                              {static_cast<float>(i % 10) * 5 - 22, 0, 0})
                  ->GetComponent<Creature>();
    c->hunger = 0;
    // Half of them stand still (stunned creatures do not move, so nothing
    // reports a position for them), half walk about.
    if (i % 2 == 0) c->stunEndTime = 1e9f;
    c->moveSpeed = 0.5f;
    all.push_back(c);
  }
  auto any = [](const Creature&) { return true; };
  const Vector3 corners[] = {{25, 25, 0}, {-25, 25, 0}, {25, -25, 0}, {-25, -25, 0}};
  for (int round = 0; round < 4; ++round) {
    const Vector3 corner = corners[round];
    // The first wait is long enough for a snapshot to exist; the later ones keep walkers moving
    // while the same grid is in use.
    Frames(round == 0 ? 40 : 3);  // past the first snapshot, then moving on
    // This search also makes the cache take in the current positions, so the placement that
    // follows contradicts something it already knows.
    ASSERT_EQ(cache()->FindNearestCreature(corner, 100, any),
              ObjectCache::NearestByScan(cache()->GetCreatures(), corner, 100, any));
    // Between frames, one creature is put right beside the corner.
    Creature* moved = all[static_cast<size_t>(round * 6)];  // a still one
    // Indices 0, 6, 12 and 18 are even, hence stunned creatures: no movement report will arrive to
    // correct the stored position. The creature ends up at distance 0 from the corner, so nothing
    // can be nearer.
    moved->transform().SetPosition(corner);
    Frames(1);
    const int fast = cache()->FindNearestCreature(corner, 100, any);
    EXPECT_EQ(fast, ObjectCache::NearestByScan(cache()->GetCreatures(), corner, 100, any));
    ASSERT_GE(fast, 0);
    EXPECT_EQ(cache()->GetCreatures()[static_cast<size_t>(fast)].Get(), moved) << "round " << round;
  }
}

// Four creatures at x = 2 and one at x = -2 are all exactly 2 from the origin. The lowest index
// must win although the grid may visit the other side first; with index 0 refused the answer is 1.
// Rules that pick a target depend on this for repeatable runs.
TEST_F(Cache, NearestTiesGoToTheFirstInSnapshotOrder) {
  MakeRegistry();
  for (int i = 0; i < 5; ++i)
    GeometryCreator::CreateCreature(CreatureType::Green, {i < 4 ? 2.0f : -2.0f, 0, 0})
        ->GetComponent<Creature>()
        ->moveSpeed = 0;
  Seconds(0.6);
  auto all = [](const Creature&) { return true; };
  EXPECT_EQ(cache()->FindNearestCreature({0, 0, 0}, 100, all), 0);
  EXPECT_EQ(ObjectCache::NearestByScan(cache()->GetCreatures(), {0, 0, 0}, 100, all), 0);
  auto notFirst = [&](const Creature& c) { return &c != cache()->GetCreatures()[0].Get(); };
  EXPECT_EQ(cache()->FindNearestCreature({0, 0, 0}, 100, notFirst), 1);
  // A creature exactly at the radius is out of reach, so a search with radius 2 finds nobody here.
  EXPECT_EQ(cache()->FindNearestCreature({0, 0, 0}, 2.0f, all), -1) << "the limit is exclusive";
}

TEST_F(Cache, ADeathBetweenTwoSearchesOfOneFrameIsSeen) {
  MakeRegistry();
  std::vector<Creature*> all;
  for (int i = 0; i < 50; ++i)
    all.push_back(GeometryCreator::CreateCreature(CreatureType::Green,
                                                  {static_cast<float>(i % 10) * 5 - 22.5f,
                                                   static_cast<float>(i / 10) * 5 - 12.5f, 0})
                      ->GetComponent<Creature>());
  Seconds(0.6);
  auto any = [](const Creature&) { return true; };
  const auto& snapshot = cache()->GetCreatures();
  const Vector3 origin{0.1f, 0, 0};
  // The first search gives the cache a reason to store positions; the death below must then undo
  // what was stored for one creature.
  int before = cache()->FindNearestCreature(origin, 100, any);
  ASSERT_GE(before, 0);
  Creature* far = all.back();  // about 30 units away
  ASSERT_GT(Vector3::Distance(far->transform().position(), origin), 20);
  far->Die();  // parked at the origin, still listed
  // No frame runs after the death, so waiting for the next update would be too late. The filter
  // accepts the dead, and the parked creature is 0.1 from the search point, nearer than the
  // others.
  int fast = cache()->FindNearestCreature(origin, 100, any);
  EXPECT_EQ(fast, ObjectCache::NearestByScan(snapshot, origin, 100, any));
  ASSERT_GE(fast, 0);
  EXPECT_EQ(snapshot[static_cast<size_t>(fast)].Get(), far);
}

// Lookups give null until a ReferenceManager exists, even with a creature manager present. After
// that they must follow the scene: null once the manager is destroyed, then its successor.
// Removing the ReferenceManager makes them null again although the successor lives on.
TEST_F(Cache, ReferenceManagerAnswersOnlyOnceItExists) {
  CreatureManager* m = MakeRegistry();
  EXPECT_EQ(ReferenceManager::Get<CreatureManager>(), nullptr);
  GameObject* refs = GameObject::Create("ReferenceManager");
  refs->AddComponent<ReferenceManager>();
  EXPECT_EQ(ReferenceManager::GetCreatureManager(), m);
  Destroy(m->gameObject());
  // A frame has to pass for the destruction to be carried out.
  Frames(1);
  EXPECT_EQ(ReferenceManager::GetCreatureManager(), nullptr);
  CreatureManager* next = MakeRegistry();
  EXPECT_EQ(ReferenceManager::GetCreatureManager(), next);
  Destroy(refs);
  Frames(1);
  EXPECT_EQ(ReferenceManager::GetCreatureManager(), nullptr);
}

}  // namespace
// Rebuilds replay the tag lists' changes; through a storm of handouts,
// returns (some overflowing the pool) and direct destructions of handed-out
// and parked objects, every rebuild must list what the scene search finds,
// in its order, and the grids must answer as the plain scan.
TEST_F(Cache, ReplayedSnapshotsMatchTheSceneSearchThroughAStorm) {
  std::mt19937 rng(20261222);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  // Gives hundredths from -20 to 20.
  auto coordinate = [&] { return static_cast<float>(below(4001) - 2000) / 100.0f; };
  ObjectPool* pool = ObjectPool::GetOrCreate();
  std::vector<Ref<GameObject>> handedOut, parked;
  // Takes a random live entry out of the list by moving the last one into its place. Entries whose
  // object is gone or about to be destroyed are dropped on the way; null means the list ran empty.
  auto takeOne = [&](std::vector<Ref<GameObject>>& from) -> GameObject* {
    while (!from.empty()) {
      size_t k = static_cast<size_t>(below(static_cast<int>(from.size())));
      GameObject* go = from[k].Get();
      from[k] = from.back();
      from.pop_back();
      if (go && !go->destroyPending()) return go;
    }
    return nullptr;
  };
  // Sizes are compared first so that the indexing below stays in range. A failed ASSERT here
  // leaves just this lambda, and the test goes on.
  auto expectSceneOrder = [](std::string_view tag, const std::vector<Ref<GameObject>>& snapshot) {
    const std::vector<GameObject*> found = GameObject::FindGameObjectsWithTag(tag);
    ASSERT_EQ(snapshot.size(), found.size()) << tag;
    for (size_t i = 0; i < found.size(); ++i) ASSERT_EQ(snapshot[i].Get(), found[i]) << tag << i;
  };
  auto active = [](GameObject& go) { return go.activeInHierarchy(); };
  int checks = 0;
  for (int frame = 0; frame < 400; ++frame) {
    // Handouts win for a while, then returns, so the pool fills up and overflows.
    const bool filling = (frame / 100) % 2 == 0;
    for (int op = below(14); op > 0; --op) {
      const Vector3 at{coordinate(), coordinate(), 0};
      switch (below(10)) {
        case 0:
        case 1:
          if (filling || below(2)) handedOut.emplace_back(pool->GetFruit(at));
          break;
        case 2:
        case 3:
          if (filling || below(2))
            handedOut.emplace_back(pool->GetEgg(static_cast<CreatureType>(below(3)), at));
          break;
        case 4:
        case 5:
        case 6:
          if (GameObject* go = takeOne(handedOut)) {
            if (go->tag() == "Fruit")
              pool->ReturnFruit(go);
            else
              pool->ReturnEgg(go);
            // The pool may destroy a returned object when it is full, or hand it out again later.
            // The reference can cope with both, and takeOne sorts out the lost ones.
            parked.emplace_back(go);
          }
          break;
        case 7:
          if (GameObject* go = takeOne(below(2) ? handedOut : parked)) Destroy(go);
          break;
        default: {
          // Backdating both lists forces a rebuild now, in the middle of a frame, when some
          // objects may be marked for destruction but still exist.
          cache()->lastFruitUpdate = cache()->lastEggUpdate = -1;
          expectSceneOrder("Fruit", cache()->GetFruits());
          expectSceneOrder("Egg", cache()->GetEggs());
          for (int q = 0; q < 3; ++q) {
            const Vector3 from{coordinate(), coordinate(), 0};
            ASSERT_EQ(cache()->FindNearestFruit(from, 12, active),
                      ObjectCache::NearestByScan(cache()->GetFruits(), from, 12, active));
            ASSERT_EQ(cache()->FindNearestEgg(from, 12, active),
                      ObjectCache::NearestByScan(cache()->GetEggs(), from, 12, active));
          }
          ++checks;
        }
      }
    }
    Frames(1);
  }
  // With 6.5 operations a frame on average and two in ten of them checks, about 520 are expected;
  // the floor guards against a run that hardly compares anything.
  EXPECT_GT(checks, 200);
}

}  // namespace vd
