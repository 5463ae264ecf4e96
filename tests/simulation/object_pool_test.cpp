/*
 * Takes objects out of the pool, hands them back and checks what becomes of them: parked inactive,
 * reused, or destroyed once 50 of a kind are idle. The tests follow two numbers per pool key, idle
 * and created, together with the state of the objects themselves. Destruction is deferred, so a
 * test either asks for destroyPending() straight after the call or steps a frame before it looks
 * through the engine's roots. Keys are not object names: red eggs count under "Egg_Red", while a
 * green egg object is called "GreenEgg".
 */
#include "simulation/object_pool.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "simulation/egg.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"

namespace vd {
namespace {

using test::SimTest;

class Pool : public SimTest {
 protected:
  ObjectPool* pool() { return ObjectPool::GetOrCreate(); }
};

TEST_F(Pool, ReturningSixtyFruitsKeepsFiftyAndDestroysTen) {
  std::vector<GameObject*> fruits;
  for (int i = 0; i < 60; ++i) fruits.push_back(pool()->GetFruit({1, 1, 0}));
  EXPECT_EQ(pool()->CreatedCount("Fruit"), 60);
  for (GameObject* f : fruits) pool()->ReturnFruit(f);
  EXPECT_EQ(pool()->IdleCount("Fruit"), 50);
  // Destroying a surplus object takes it off the created count too: 60 built less 10 destroyed
  // leaves 50.
  EXPECT_EQ(pool()->CreatedCount("Fruit"), 50);
  Frames(1);
  size_t alive = 0;
  for (GameObject* r : Engine::roots()) alive += r && r->name() == "Fruit";
  EXPECT_EQ(alive, 50u);
  EXPECT_EQ(GameObject::CountWithTag("Fruit"), 0u) << "idle fruit is inactive";
}

TEST_F(Pool, IdleObjectsAreParkedAndReusedOldestFirst) {
  std::vector<GameObject*> eggs;
  for (int i = 0; i < 3; ++i)
    eggs.push_back(pool()->GetEgg(CreatureType::Red, {static_cast<float>(i) + 1, 2, 0}));
  for (GameObject* e : eggs) {
    // Rotation and timer are moved off zero first, so the zeros checked later prove a reset and
    // not just untouched defaults.
    e->transform().SetRotation(15);
    e->GetComponent<Egg>()->hatchTimer = 5;
    pool()->ReturnEgg(e);
  }
  for (GameObject* e : eggs) {
    EXPECT_FALSE(e->activeSelf());
    EXPECT_EQ(e->transform().position(), Vector3(0, 0, 0));
    EXPECT_EQ(e->transform().rotation(), 0);
    EXPECT_EQ(e->transform().localScale(), Vector3(1, 1, 1));
  }
  // A green egg never comes from the red queue.
  GameObject* green = pool()->GetEgg(CreatureType::Green, {});
  EXPECT_EQ(green->name(), "GreenEgg");
  EXPECT_EQ(pool()->IdleCount("Egg_Red"), 3);

  GameObject* reused = pool()->GetEgg(CreatureType::Red, {4, 5, 0});
  EXPECT_EQ(reused, eggs[0]);
  EXPECT_TRUE(reused->activeSelf());
  EXPECT_EQ(reused->transform().position(), Vector3(4, 5, 0));
  EXPECT_EQ(reused->transform().localScale(), Vector3(0.3f, 0.4f, 1));
  EXPECT_EQ(reused->GetComponent<Egg>()->hatchTimer, 0);
  EXPECT_EQ(pool()->CreatedCount("Egg_Red"), 3) << "reuse builds nothing";

  // Destroyed while idle: skipped at the front of the queue.
  Destroy(eggs[1]);
  Frames(1);
  // eggs[0] has left and eggs[1] is gone, so the pool passes over the dead entry and hands out
  // eggs[2], which empties the queue.
  EXPECT_EQ(pool()->GetEgg(CreatureType::Red, {}), eggs[2]);
  EXPECT_EQ(pool()->IdleCount("Egg_Red"), 0);
}

TEST_F(Pool, ReturnEggIgnoresObjectsThatAreNotEggs) {
  GameObject* fruit = pool()->GetFruit({});
  pool()->ReturnEgg(fruit);
  pool()->ReturnEgg(nullptr);
  pool()->ReturnFruit(nullptr);
  EXPECT_TRUE(fruit->activeSelf());
  EXPECT_EQ(pool()->IdleCount("Egg_Red"), 0);
}

TEST_F(Pool, DeadCreaturesAreParkedUntilFiftyThenDestroyed) {
  MakeRegistry();
  std::vector<Creature*> creatures;
  for (int i = 0; i < 52; ++i)
    creatures.push_back(
        GeometryCreator::CreateCreature(CreatureType::Green, {})->GetComponent<Creature>());
  Frames(1);
  for (Creature* c : creatures) c->Die();
  EXPECT_EQ(pool()->IdleCount("Creature_Green"), 50);
  // These creatures come from GeometryCreator, so the count starts at 0. Of 52 deaths 50 are
  // parked and 2 destroyed, each taking one off: 0 - 2 = -2.
  EXPECT_EQ(pool()->CreatedCount("Creature_Green"), -2)
      << "the pool never built those it destroyed";
  EXPECT_FALSE(creatures[0]->enabled());
  EXPECT_FALSE(creatures[0]->gameObject()->activeSelf());
  // The last to die finds the queue already at 50.
  EXPECT_TRUE(creatures[51]->gameObject()->destroyPending());
  EXPECT_EQ(CreatureManager::Instance()->GreenCount(), 0);
}

TEST_F(Pool, ObjectWithoutCreatureIsDestroyedOnReturn) {
  GameObject* go = GameObject::Create("NotACreature");
  pool()->ReturnCreature(go);
  EXPECT_TRUE(go->destroyPending());
}

TEST_F(Pool, ClearingDestroysTheIdleObjectsAndResetsCounts) {
  GameObject* a = pool()->GetFruit({});
  GameObject* e = pool()->GetEgg(CreatureType::Yellow, {});
  pool()->ReturnFruit(a);
  pool()->ReturnEgg(e);
  pool()->ClearPool("Fruit");
  EXPECT_TRUE(a->destroyPending());
  EXPECT_FALSE(e->destroyPending());
  EXPECT_EQ(pool()->CreatedCount("Fruit"), 0);
  Destroy(pool()->gameObject());
  Frames(1);
  // The pool's end clears every queue.
  int eggs = 0;
  for (GameObject* r : Engine::roots()) eggs += r && r->name() == "YellowEgg";
  EXPECT_EQ(eggs, 0);
}

}  // namespace
}  // namespace vd
