/*
 * Exercises the creature registry through births, deaths, respawns and a starving world. Creatures
 * made by the fixture register themselves, so the registry has to exist first; unregistering
 * removes one and then checks whether anything is left. When nothing is, a current world is marked
 * extinct, the game is paused, and the game-over screen is asked to show, which a small component
 * counts into the fixture. Other tests cover what a spawn sets up: positions, borders, camera and
 * the statistics text.
 */
#include "simulation/creature_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/camera.h"
#include "platform/sprite_renderer.h"
#include "platform/time.h"
#include "sim_fixture.h"
#include "simulation/egg.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_pool.h"
#include "simulation/tree.h"

namespace vd {
namespace {

using test::SimTest;

// The owner of the game-over screen, as the registry sees it.
class ScreenCounter : public Component, public GameOverScreenSource {
 public:
  // Points at the fixture's counter and must be set before ShowGameOver, which dereferences it
  // without a check. Awake does not use it, so setting it after AddComponent is early enough.
  int* shown = nullptr;
  void Awake() override { Service<GameOverScreenSource>::Provide(this, this); }
  void ShowGameOver() override { ++*shown; }
};

// SetUp creates the screen before a test makes its registry, so a game over has somewhere to
// report to.
class Registry : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    GameObject::Create("GameOverScreen")->AddComponent<ScreenCounter>()->shown = &screensShown;
  }
  // The new creature enters the registry by itself, so call MakeRegistry first; RegisterCreature
  // is needed just for duplicates and returning creatures.
  Creature* Make(CreatureType type) {
    return GeometryCreator::CreateCreature(type, {})->GetComponent<Creature>();
  }
  int screensShown = 0;
};

TEST_F(Registry, RegisteringTwiceKeepsOneEntry) {
  CreatureManager* m = MakeRegistry();
  Creature* c = Make(CreatureType::Yellow);  // registers itself
  m->RegisterCreature(c);
  m->RegisterCreature(c);
  EXPECT_EQ(m->allCreatures().size(), 1u);
  EXPECT_EQ(m->creaturesByType(CreatureType::Yellow).size(), 1u);
  EXPECT_EQ(m->YellowCount(), 1);
  EXPECT_EQ(m->GetTotalCreatureCount(), 1);
  // A value outside the species range counts as zero.
  EXPECT_EQ(m->GetCreatureCount(static_cast<CreatureType>(7)), 0);
}

// Registrations and removals in a seeded mix, with reads in between and
// without: both lists must always equal a plain ordered list that erases.
TEST_F(Registry, ListsKeepRegistrationOrderThroughChurn) {
  CreatureManager* m = MakeRegistry();
  std::vector<Creature*> model;  // every registered creature, in order
  // A fixed seed repeats the same sequence on each run, so a failing step number can be
  // reproduced.
  std::mt19937 rng(11);
  // A failed ASSERT inside the lambda returns from the lambda, not from the test, so later steps
  // still run. The step number in the message tells where the lists first went wrong.
  auto expectLists = [&](int step) {
    std::vector<Creature*> all;
    for (const Ref<Creature>& r : m->allCreatures()) all.push_back(r.Get());
    ASSERT_EQ(all, model) << "step " << step;
    for (CreatureType type : kAllCreatureTypes) {
      std::vector<Creature*> want, got;
      for (Creature* c : model)
        if (c->creatureType == type) want.push_back(c);
      for (const Ref<Creature>& r : m->creaturesByType(type)) got.push_back(r.Get());
      ASSERT_EQ(got, want) << "step " << step << " species " << SpeciesIndex(type);
      ASSERT_EQ(m->GetCreatureCount(type), static_cast<int32_t>(want.size()));
    }
  };
  // These creatures have left the registry but still exist as objects, so they can be registered
  // again later.
  std::vector<Creature*> unregistered;
  for (int step = 0; step < 400; ++step) {
    // Rolls 0 to 3 add a creature, 4 to 7 remove up to three, and 8 or 9 bring one back. An empty
    // model always gets a birth, so the removal branch starts with something to remove.
    const uint32_t roll = rng() % 10;
    if (roll < 4 || model.empty()) {
      Creature* c = Make(kAllCreatureTypes[rng() % 3]);  // registers itself
      model.push_back(c);
    } else if (roll < 8) {
      // Several removals before anyone reads, from anywhere in the list.
      for (int k = 0; k < 3 && !model.empty(); ++k) {
        const size_t at = rng() % model.size();
        Creature* c = model[at];
        m->UnregisterCreature(c);
        m->UnregisterCreature(c);  // a second removal changes nothing
        // Erasing keeps the survivors in their order, which is the order the registry must report.
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        unregistered.push_back(c);
      }
    } else if (!unregistered.empty()) {
      // A creature that left may come back; it joins at the end.
      const size_t at = rng() % unregistered.size();
      m->RegisterCreature(unregistered[at]);
      model.push_back(unregistered[at]);
      unregistered.erase(unregistered.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_EQ(m->GetTotalCreatureCount(), static_cast<int32_t>(model.size()));
    // Lists are read on every seventh step, so removals and returns from several steps pile up
    // between reads. The total is compared on every step, without reading the lists.
    if (step % 7 == 0) expectLists(step);
  }
  expectLists(400);
}

// Nobody reads the lists during a headless visit: births and deaths alone
// must not make them grow with every creature that ever lived.
TEST_F(Registry, ListsStayNearThePopulationWithoutReads) {
  CreatureManager* m = MakeRegistry();
  std::vector<Creature*> alive;
  for (int i = 0; i < 10; ++i) alive.push_back(Make(CreatureType::Green));
  for (int birth = 0; birth < 3000; ++birth) {
    // Each round removes one of ten creatures and then adds one, so the registry never falls below
    // nine and the game does not end.
    m->UnregisterCreature(alive[static_cast<size_t>(birth) % alive.size()]);
    alive[static_cast<size_t>(birth) % alive.size()] = Make(CreatureType::Green);
  }
  EXPECT_EQ(m->GetTotalCreatureCount(), 10);
  // At most 85 places for a population of 10, against 3010 registrations. This comes before the
  // list reads below, so the bound has to hold without their help.
  EXPECT_LE(m->registeredPlaces(), 2u * 10 + 64 + 1);
  EXPECT_EQ(m->creaturesByType(CreatureType::Green).size(), 10u);
  EXPECT_EQ(m->allCreatures().size(), 10u);
}

TEST_F(Registry, LastDeathEndsTheGameAndAnEmptyRegistryEndsItAgain) {
  test::TestWorld* world = MakeWorld(20, 20);
  CreatureManager* m = MakeRegistry();
  Creature* a = Make(CreatureType::Red);
  Creature* b = Make(CreatureType::Green);
  LogCapture log;
  // One Green creature is left, so the game goes on, but every species without members is logged,
  // including Yellow, which never had any here.
  m->UnregisterCreature(a);
  EXPECT_EQ(screensShown, 0);
  EXPECT_TRUE(log.Contains("Red生物已经灭绝！"));
  EXPECT_TRUE(log.Contains("Yellow生物已经灭绝！"));
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(world->isExtinct);

  // Now nothing is left: the world is marked, the screen shown and the clock stopped, all within
  // this call.
  m->UnregisterCreature(b);
  EXPECT_TRUE(log.Contains("所有生物都已死亡！游戏结束！"));
  EXPECT_TRUE(log.Contains("世界已标记为灭绝状态"));
  EXPECT_TRUE(world->isExtinct);
  EXPECT_EQ(screensShown, 1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);

  // A creature that was never registered still runs the check.
  Time::SetTimeScale(1);
  GameObject* stray = GameObject::Create("Stray");
  m->UnregisterCreature(stray->AddComponent<Creature>());
  // The check depends on the registry being empty, not on whether this call removed something, so
  // the screen is shown a second time and the clock stops again.
  EXPECT_EQ(screensShown, 2);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
}

TEST_F(Registry, WithoutAWorldTheGameStillEndsButNothingIsMarked) {
  CreatureManager* m = MakeRegistry();
  LogCapture log;
  // Null is accepted: it removes nothing but still runs the check on the empty registry.
  m->UnregisterCreature(nullptr);
  EXPECT_TRUE(log.Contains("所有生物都已死亡！游戏结束！"));
  EXPECT_FALSE(log.Contains("世界已标记为灭绝状态"));
  EXPECT_EQ(screensShown, 1);
}

// Counts pause requests and leaves the time scale alone, so a scale still at 1 proves that the
// registry handed the pause over.
class Speed : public Component, public SimulationSpeedSource {
 public:
  int pauses = 0;
  void Awake() override { Service<SimulationSpeedSource>::Provide(this, this); }
  void PauseForSystem() override { ++pauses; }
};

TEST_F(Registry, ASpeedControllerPausesInsteadOfTheTimeScale) {
  auto* speed = GameObject::Create("Speed")->AddComponent<Speed>();
  MakeRegistry()->UnregisterCreature(nullptr);
  EXPECT_EQ(speed->pauses, 1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(Registry, DeathsWhileOneSpeciesLivesOnLogTheExtinctOnesAndPlayContinues) {
  CreatureManager* m = MakeRegistry();
  Creature* g1 = Make(CreatureType::Green);
  Make(CreatureType::Green);
  Make(CreatureType::Green);
  Frames(1);
  LogCapture log;
  // Dying takes the creature out of the registry, and the check then runs once. Comparing whole
  // lines and counting them shows that each extinct species is logged a single time per death.
  g1->Die();
  int red = 0, yellow = 0;
  for (auto& line : log.lines()) {
    red += line.text == "Red生物已经灭绝！";
    yellow += line.text == "Yellow生物已经灭绝！";
  }
  EXPECT_EQ(red, 1);
  EXPECT_EQ(yellow, 1);
  EXPECT_EQ(m->GreenCount(), 2);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(screensShown, 0);
}

TEST_F(Registry, StarvingWorldEndsWhenTheLastCreatureDies) {
  test::TestWorld* world = MakeWorld(20, 20);
  CreatureManager* m = MakeRegistry();
  // Nothing to eat: no trees for the green creatures, no eggs for the yellow
  // ones (nobody is fed enough to breed) and no hunters to feed on them.
  m->SpawnInitialCreatures(0, 3, 3, 0);
  // The time scale drops to 0 at game over and ends the loop; the limit of 2400 steps makes a
  // world that never dies out fail the test instead of hanging it.
  for (int i = 0; i < 60 * 40 && Time::timeScale() > 0; ++i) Engine::Step();
  EXPECT_EQ(m->GetTotalCreatureCount(), 0);
  EXPECT_EQ(screensShown, 1);
  EXPECT_TRUE(world->isExtinct);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  // Frames still run after game over, but with a time scale of 0 they add nothing to the game
  // time.
  const float stopped = Time::time();
  Frames(10);
  EXPECT_FLOAT_EQ(Time::time(), stopped) << "the game clock stands still after game over";
}

TEST_F(Registry, RespawningWithoutCreaturesLeavesOnlyTreesAndEndsTheGame) {
  MakeWorld(30, 30);
  CreatureManager* m = MakeRegistry();
  m->SpawnInitialCreatures(3, 3, 3, 2);
  // An egg and a fruit give the next spawn more to clear than creatures and trees.
  ObjectPool::GetOrCreate()->GetEgg(CreatureType::Red, {1, 1, 0});
  ObjectPool::GetOrCreate()->GetFruit({2, 2, 0});
  Frames(1);
  m->SpawnInitialCreatures(0, 0, 0, 5);
  EXPECT_EQ(m->GetTotalCreatureCount(), 0);
  EXPECT_EQ(screensShown, 0) << "the lists were cleared, not unregistered";
  Frames(1);  // the destroyed creatures unregister at the end of the frame
  // Nine creatures are destroyed, and each one unregistering from an empty registry can show the
  // screen, so the exact number is left open.
  EXPECT_GE(screensShown, 1);
  EXPECT_TRUE(FindObjectsOfType<Creature>().empty());
  // Five, not seven: the two trees of the first population are gone.
  EXPECT_EQ(FindObjectsOfType<Tree>().size(), 5u);
  EXPECT_TRUE(FindObjectsOfType<Egg>().empty());
  EXPECT_EQ(GameObject::CountWithTag("Fruit"), 0u);
  EXPECT_EQ(GameObject::CountWithTag("Tree"), 5u);
  EXPECT_NE(GameObject::Find("WorldBoundaries"), nullptr);
}

TEST_F(Registry, SpawnPositionsStayInsideTheirRanges) {
  struct Case {
    float size, creatureRange, treeRange;
  };
  // Creatures keep 1.5 from the world's edge and trees 2.5. For size 60 the half is 30, giving
  // 28.5 and 27.5; for size 10 it is 5, giving 3.5 and 2.5.
  const Case cases[] = {{60, 28.5f, 27.5f}, {10, 3.5f, 2.5f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    // The totals below are exact, so the first case's population must not carry over into the
    // second.
    StartFresh();
    MakeWorld(k.size, k.size);
    LogCapture log;
    MakeRegistry()->SpawnInitialCreatures(100, 100, 100, 100);
    EXPECT_TRUE(log.Contains("开始生成初始生物群 - 红:100, 绿:100, 黄:100, 树:100"));
    EXPECT_TRUE(log.Contains("初始生物群生成完成！"));
    // Leaves in `far` the largest absolute x or y among the objects, and checks on the way that
    // each lies at z = 0.
    auto widest = [](const std::vector<GameObject*>& objects, float& far) {
      far = 0;
      for (GameObject* go : objects) {
        Vector3 p = go->transform().position();
        far = std::max({far, std::fabs(p.x), std::fabs(p.y)});
        EXPECT_EQ(p.z, 0);
      }
    };
    float creatures = 0, trees = 0;
    std::vector<GameObject*> all;
    for (auto* c : FindObjectsOfType<Creature>()) all.push_back(c->gameObject());
    ASSERT_EQ(all.size(), 300u);
    widest(all, creatures);
    widest(GameObject::FindGameObjectsWithTag("Tree"), trees);
    EXPECT_LE(creatures, k.creatureRange);
    // 300 creatures give 600 coordinates, so with an even spread it is next to impossible that
    // none reaches the outer tenth; a failure points to a range that is too narrow.
    EXPECT_GT(creatures, k.creatureRange * 0.9f) << "the whole range is used";
    EXPECT_LE(trees, k.treeRange);
    EXPECT_GT(trees, k.treeRange * 0.9f);
  }
}

TEST_F(Registry, BordersFollowTheCurrentWorld) {
  MakeWorld(60, 40);
  CreatureManager* m = MakeRegistry();
  // The bounds are half extents: a world of 60 by 40 gives 30 and 20.
  EXPECT_EQ(m->GetWorldBounds(), Vector2(30, 20));
  LogCapture log;
  m->SpawnInitialCreatures(0, 1, 0, 0);
  EXPECT_TRUE(log.Contains("世界边界已创建: 60 x 40"));
  GameObject* root = GameObject::Find("WorldBoundaries");
  ASSERT_NE(root, nullptr);
  struct Line {
    const char* name;
    Vector3 position, scale;
  };
  // Each line is centred on its edge and longer than the side by its own thickness, 60 + 0.1, so
  // the lines overlap at the corners. The rows follow the order of the children, which are
  // compared by index.
  const Line lines[] = {{"TopBoundary", {0, 20, 0}, {60.1f, 0.1f, 1}},
                        {"BottomBoundary", {0, -20, 0}, {60.1f, 0.1f, 1}},
                        {"LeftBoundary", {-30, 0, 0}, {0.1f, 40.1f, 1}},
                        {"RightBoundary", {30, 0, 0}, {0.1f, 40.1f, 1}}};
  ASSERT_EQ(root->transform().childCount(), 4);
  for (int i = 0; i < 4; ++i) {
    GameObject* child = root->transform().GetChild(i)->gameObject();
    EXPECT_EQ(child->name(), lines[i].name);
    EXPECT_EQ(child->transform().position(), lines[i].position);
    EXPECT_EQ(child->transform().localScale(), lines[i].scale);
    auto* r = child->GetComponent<SpriteRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sortingOrder, 2);
    // With a sprite of one unit, the scale checked above is also the line's size in the world.
    EXPECT_EQ(r->sprite->size(), Vector2(1, 1));
    EXPECT_EQ(r->sprite->texture->GetPixel32(0, 0), (Color32{0, 0, 0, 255}));
  }
  // Spawning again replaces the lines.
  m->SpawnInitialCreatures(0, 1, 0, 0);
  // The old root is gone after a frame; counting earlier could find two. Entries of the root list
  // can be null, hence the test in the loop.
  Frames(1);
  int roots = 0;
  for (GameObject* r : Engine::roots()) roots += r && r->name() == "WorldBoundaries";
  EXPECT_EQ(roots, 1);
}

TEST_F(Registry, WithoutAWorldTheFallbackSizeAppliesAndNoBordersAreDrawn) {
  CreatureManager* m = MakeRegistry();
  // The fallback is half of worldSize on both axes: 30 gives 15, so the 50 found here stands for a
  // default of 100.
  EXPECT_EQ(m->GetWorldBounds(), Vector2(50, 50));
  m->worldSize = 30;
  EXPECT_EQ(m->GetWorldBounds(), Vector2(15, 15));
  LogCapture log;
  m->SpawnInitialCreatures(1, 0, 0, 0);
  // Spawning goes ahead without a world, with a warning, and leaves the borders out.
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "无法获取当前世界信息，使用默认边界"));
  EXPECT_EQ(GameObject::Find("WorldBoundaries"), nullptr);
}

TEST_F(Registry, CreationSetsUpTheCameraAndASecondManagerRemovesItself) {
  GameObject* camObject = GameObject::Create("Main Camera");
  camObject->SetTag("MainCamera");
  auto* cam = camObject->AddComponent<Camera>();
  // Position, rotation and projection start out different from what the manager sets, so each
  // check below proves a change. The camera has to exist before MakeRegistry, because the setup
  // happens while the manager is created.
  camObject->transform().SetPosition({4, 5, 6});
  camObject->transform().SetRotation(30);
  cam->orthographic = false;
  LogCapture log;
  CreatureManager* m = MakeRegistry();
  EXPECT_EQ(camObject->transform().position(), Vector3(0, 0, -10));
  EXPECT_EQ(camObject->transform().rotation(), 0);
  EXPECT_TRUE(cam->orthographic);
  EXPECT_EQ(cam->orthographicSize, 15);
  EXPECT_EQ(cam->backgroundColor, Color(0.95f, 0.95f, 0.95f, 1));
  EXPECT_TRUE(log.Contains("相机已调整为2D正交视角"));
  EXPECT_TRUE(log.Contains("设置相机背景色为浅灰白色"));
  EXPECT_TRUE(log.Contains("2D环境初始化完成"));

  GameObject* second = GameObject::Create("CreatureManager");
  second->AddComponent<CreatureManager>();
  // The second manager's object is gone after this frame, and the instance is still the first one.
  Frames(1);
  EXPECT_EQ(CreatureManager::Instance(), m);
  int managers = 0;
  for (GameObject* r : Engine::roots()) managers += r && r->name() == "CreatureManager";
  EXPECT_EQ(managers, 1);
}

TEST_F(Registry, StatsTextHasEightLines) {
  CreatureManager* m = MakeRegistry();
  EXPECT_EQ(
      m->GetStatsText(),
      "红色生物: 0\n绿色生物: 0\n黄色生物: 0\n树木: 0\n红色蛋: 0\n绿色蛋: 0\n黄色蛋: 0\n果实: 0");

  Make(CreatureType::Red);
  // Fed, so they leave the eggs alone.
  Make(CreatureType::Yellow)->hunger = 0;
  Make(CreatureType::Yellow)->hunger = 0;
  // A tree that bears nothing within the test.
  GeometryCreator::CreateTree({3, 3, 0})->GetComponent<Tree>()->fruitGrowTime = 1e6f;
  // Eggs and fruit come from the pool here, and the statistics must count those in use like
  // everything else.
  ObjectPool* pool = ObjectPool::GetOrCreate();
  pool->GetEgg(CreatureType::Green, {});
  pool->GetEgg(CreatureType::Green, {});
  pool->GetEgg(CreatureType::Yellow, {});
  pool->GetFruit({});
  Seconds(0.6);  // the object snapshots refresh every half second
  EXPECT_EQ(
      m->GetStatsText(),
      "红色生物: 1\n绿色生物: 0\n黄色生物: 2\n树木: 1\n红色蛋: 0\n绿色蛋: 2\n黄色蛋: 1\n果实: 1");
  // A new population clears the old one; the snapshots still list it until
  // their next rebuild, but the counts are of what is there.
  m->SpawnInitialCreatures(0, 1, 0, 0);
  Frames(1);
  // Besides the old creatures, the tree, eggs and fruit must drop out of the counts at once,
  // although less than half a second has passed since the 0.6 second wait.
  EXPECT_EQ(
      m->GetStatsText(),
      "红色生物: 0\n绿色生物: 1\n黄色生物: 0\n树木: 0\n红色蛋: 0\n绿色蛋: 0\n黄色蛋: 0\n果实: 0");
}

}  // namespace
}  // namespace vd
