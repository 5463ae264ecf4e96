// The world being visited, through the manager that runs it: running versus
// current, the delayed steps after the start, the periodic save, what a save
// captures, and the save's own random stream.
#include "worlds/world_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>

#include "platform/camera.h"
#include "platform/random.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/geometry_creator.h"
#include "simulation/simulation_context.h"
#include "simulation/tree.h"
#include "simulation/world_digest.h"
#include "world_fixture.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test::WorldManagerTest;
class WorldSessionTest : public WorldManagerTest {};

TEST_F(WorldSessionTest, OneFrameAfterTheStartTheCameraFramesTheCreaturesPresent) {
  struct Case {
    const char* what;
    size_t worldRow;
    std::vector<Vector2> at;
    float size;
    Vector2 centre;
  };
  std::vector<Vector2> ten(10, Vector2{1, 1});
  ten[0] = {6, 1};
  ten[1] = {-4, 1};
  std::vector<Vector2> far(10, Vector2{0, 0});
  far[0] = {28, 0};
  far[1] = {-28, 0};
  const Case cases[] = {
      {"two creatures 3 apart", 0, {{0, 0}, {3, 0}}, 10, {1.5f, 0}},
      {"ten, the farthest 5 from the centre", 1, ten, 8, {1, 1}},
      {"ten, the farthest 28 from the centre", 3, far, 25, {0, 0}},
      {"no creatures", 0, {}, 15, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    log->Clear();
    WorldManager* wm = Launch();
    wm->GetAllWorlds()[0].worldSize = AvailableWorldSizes()[c.worldRow];
    wm->startOverrides = {static_cast<int>(c.at.size()), 0, 0, 1};
    EnterPlayedWorld(wm);
    std::vector<Creature*> creatures = FindObjectsOfType<Creature>();
    ASSERT_EQ(creatures.size(), c.at.size());
    for (size_t i = 0; i < c.at.size(); ++i)
      creatures[i]->transform().SetPosition({c.at[i].x, c.at[i].y, 0});
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->orthographicSize, 15) << "not before the frame";
    Frames(1);
    EXPECT_FLOAT_EQ(cam->orthographicSize, c.size);
    // The creatures take one step in that frame before the camera follows.
    Vector3 p = cam->transform().position();
    EXPECT_NEAR(p.x, c.centre.x, 0.1f);
    EXPECT_NEAR(p.y, c.centre.y, 0.1f);
    EXPECT_EQ(p.z, -10);
    EXPECT_EQ(log->Contains("没有找到生物，保持相机默认位置"), c.at.empty());
    EXPECT_EQ(log->Contains("相机定位完成"), !c.at.empty());
  }
}

TEST_F(WorldSessionTest, OnlyTheRunningWorldCanBeMarkedExtinct) {
  WorldManager* wm = Launch();
  EXPECT_FALSE(wm->MarkCurrentWorldExtinct());
  std::string id = EnterPlayedWorld(wm);
  wm->ShowAllMainPanels();
  EXPECT_FALSE(wm->MarkCurrentWorldExtinct()) << "left for the main screens";
  EXPECT_FALSE(wm->GetCurrentWorld()->isExtinct);
  wm->LoadWorld(id);
  // Killing the whole population ends the world through the registry.
  for (Creature* c : FindObjectsOfType<Creature>()) Destroy(c->gameObject());
  Frames(1);
  EXPECT_TRUE(wm->GetCurrentWorld()->isExtinct);
  EXPECT_TRUE(log->Contains("世界已标记为灭绝状态"));
}

TEST_F(WorldSessionTest, PeriodicSaveEveryTwoSecondsOfScaledTimeAndNoneWhilePaused) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  // Each save adds the play time since the last one, so the file's play time
  // tells when the last save ran.
  auto savedAt = [&] { return DiskWorld(id).totalPlayTime; };
  // A save runs on the first frame more than two seconds of scaled clock
  // after the last one: every 121 frames at normal speed.
  constexpr double kFrame = 1.0 / 60;
  Seconds(1.9);
  EXPECT_EQ(savedAt(), 0);
  Seconds(0.2);
  EXPECT_NEAR(savedAt(), 121 * kFrame, 1e-3);
  Seconds(2);
  EXPECT_NEAR(savedAt(), 242 * kFrame, 1e-3);
  Time::SetTimeScale(0);
  Seconds(10);
  EXPECT_NEAR(savedAt(), 242 * kFrame, 1e-3) << "a stopped clock saves nothing";
  Time::SetTimeScale(2);
  Seconds(1.05);
  // The clock stood 4 frames past the last save at the pause; at double speed
  // it passes the two seconds 59 frames later. Play time is real time: the
  // 246 frames before the pause and those 59.
  EXPECT_NEAR(savedAt(), (246 + 59) * kFrame, 1e-3) << "double speed saves every second of real time";
  Time::SetTimeScale(1);
}

TEST_F(WorldSessionTest, WhatASaveWritesLoadsAgainWithoutARepair) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  Frames(30);  // past the DNA restore
  ClearPopulation();
  Engine::FlushDestroyed();
  Creature* c = GeometryCreator::CreateCreature(CreatureType::Red, {50, -50, 0})
                    ->GetComponent<Creature>();
  c->health = 1e9f;
  c->hunger = 1e9f;
  dnaManager = true;
  dna = 5e9f;
  dnaLevels = {{{99, 2, 3}, {4, 5, 6}, {7, 8, -1}}};
  wm->SaveCurrentWorld();
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "超出范围的值已修正"));
  const WorldSaveData w = DiskWorld(id);  // read back without a single warning
  ASSERT_EQ(w.creatures.size(), 1u);
  const CreatureBounds b = CreatureBounds::Of(CreatureType::Red);
  EXPECT_EQ(w.creatures[0].position, (Vector2{5.8f, -5.8f}));
  EXPECT_EQ(w.creatures[0].health, b.maxHealth);
  EXPECT_EQ(w.creatures[0].hunger, b.maxHunger);
  EXPECT_EQ(w.currentDNA, kMaxWorldDna);
  EXPECT_EQ(w.Levels(CreatureType::Red).attackLevel, kMaxLevel);
  EXPECT_EQ(w.Levels(CreatureType::Yellow).speedLevel, 0);
  EXPECT_EQ(w.Levels(CreatureType::Green), (SpeciesLevels{4, 5, 6}));
}

TEST_F(WorldSessionTest, PlayTimeCountsRealTimeWhileRunningAndNothingWhilePaused) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  struct Step {
    float scale;
    double realSeconds;
    float playTimeAfter;
  };
  // Ten real seconds at each speed; the paused ten add nothing.
  const Step steps[] = {{1, 10, 10}, {4, 10, 20}, {0, 10, 20}, {2, 10, 30}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.scale);
    Time::SetTimeScale(s.scale);
    Seconds(s.realSeconds);
    wm->SaveCurrentWorld();
    EXPECT_NEAR(DiskWorld(id).totalPlayTime, s.playTimeAfter, 0.05f);
  }
  Time::SetTimeScale(1);
  // Back on the main screens the world is no longer running: no play time.
  wm->ShowAllMainPanels();
  Seconds(5);
  wm->SaveCurrentWorld();
  EXPECT_NEAR(DiskWorld(id).totalPlayTime, 30, 0.05f);
}

TEST_F(WorldSessionTest, PlayTimeStaysWithinTheTimeSinceTheCreationAndKeepsGrowingWhenLarge) {
  // Large totals as a long-lived world would hold them (created long enough
  // ago), and one no clock allows. Ten saves of two seconds each follow.
  struct Case {
    const char* what;
    double daysSinceCreation;
    float playTime;
    double after;  // the total after the ten saves; 0: the bound of the saved dates
    bool warned;
  };
  const double twoYears = 2 * 365.0 * 86400;
  const Case cases[] = {
      {"an hour", 1, 3600, 3600 + 20 * 121.0 / 120, false},
      {"388 days, where a float's step is 4 s", 800, 33554432.0f, 33554432.0 + 20 * 121.0 / 120,
       false},
      {"two years played in a day", 1, static_cast<float>(twoYears), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    log->Clear();
    WorldManager* wm = Launch();
    WorldSaveData& world = wm->GetAllWorlds()[0];
    world.createdTime = LocalDateTime::Now().SecondsEarlier(c.daysSinceCreation * 86400);
    world.totalPlayTime = c.playTime;
    std::string id = EnterPlayedWorld(wm);
    Seconds(20.2);  // ten periodic saves
    // The clock may tick into the next second between the dates' reads.
    const float step = std::max(std::nextafter(c.playTime, INFINITY) - c.playTime, 1.0f);
    const WorldSaveData saved = DiskWorld(id);
    const double bound =
        LocalDateTime::SecondsBetween(saved.createdTime, saved.lastPlayTime) + kLocalClockShift;
    EXPECT_LE(saved.totalPlayTime, bound);
    EXPECT_NEAR(saved.totalPlayTime, c.after > 0 ? c.after : bound, step);
    EXPECT_EQ(log->Contains(LogLevel::Warning, "超出范围的值已修正"), c.warned);
  }
}

TEST_F(WorldSessionTest, SaveCapturesTheRunningPopulationAndCountsPlayTime) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  MakeTagged("Red", {100, 100});  // tagged but no creature: counted, not recorded
  MakeTagged("Tree", {7, 7});     // likewise for trees
  GeometryCreator::CreateFruit({1.5f, -2, 0});
  MakeTagged("Egg", {-3, 4});
  GameObject* hidden = GeometryCreator::CreateCreature(CreatureType::Green, {4, 4, 0});
  hidden->SetActive(false);
  Frames(30);  // past the DNA restore
  dnaManager = true;
  dna = 12.5f;
  dnaLevels = {{{1, 2, 3, 4}, {4, 5, 6, 0}, {7, 8, 9, 10}}};
  Time::SetTimeScale(0);
  Seconds(30);  // paused time is not play time
  Time::SetTimeScale(1);
  wm->SaveCurrentWorld();
  WorldSaveData w = DiskWorld(id);
  EXPECT_TRUE(w.hasBeenInitialized);
  using Row = std::tuple<int, float, float, float, float>;
  std::multiset<Row> live, saved;
  for (Creature* c : FindObjectsOfType<Creature>()) {
    Vector3 p = c->transform().position();
    live.insert({int(c->creatureType), p.x, p.y, c->health, c->hunger});
  }
  for (const CreatureData& c : w.creatures) {
    saved.insert({int(c.type), c.position.x, c.position.y, c.health, c.hunger});
    EXPECT_EQ(c.stamina, 100);
  }
  EXPECT_FALSE(live.empty());
  EXPECT_EQ(saved, live);
  EXPECT_EQ(w.trees.size(), FindObjectsOfType<Tree>().size());
  EXPECT_NEAR(w.trees[0].nextFruitDropTime, Time::time() + 5, 1e-4);
  std::vector<Vector2> fruits;
  for (GameObject* f : GameObject::FindGameObjectsWithTag("Fruit"))
    fruits.push_back({f->transform().position().x, f->transform().position().y});
  EXPECT_EQ(w.fruits, fruits);
  EXPECT_EQ(w.eggs, (std::vector<Vector2>{{-3, 4}}));
  EXPECT_EQ(w.maxCreaturesAlive, static_cast<int>(live.size()) + 1);
  EXPECT_EQ(w.currentDNA, 12.5f);
  EXPECT_EQ(w.Levels(CreatureType::Red).attackLevel, 1);
  EXPECT_EQ(w.Levels(CreatureType::Green).speedLevel, 6);
  EXPECT_EQ(w.Levels(CreatureType::Yellow).speedLevel, 9);
  EXPECT_EQ(w.Levels(CreatureType::Red).reproductionLevel, 4);
  EXPECT_EQ(w.Levels(CreatureType::Yellow).reproductionLevel, 10);
  EXPECT_NEAR(w.totalPlayTime, 0.5f, 0.02f);
  // maxCreaturesAlive only grows.
  ClearPopulation();
  Engine::FlushDestroyed();
  wm->SaveCurrentWorld();
  EXPECT_EQ(DiskWorld(id).maxCreaturesAlive, w.maxCreaturesAlive);
  EXPECT_TRUE(DiskWorld(id).creatures.empty());
}

TEST_F(WorldSessionTest, TheLastWorldsDnaIsNotTakenBeforeThisWorldsIsRestored) {
  WorldManager* wm = Launch();
  wm->GetAllWorlds()[0].currentDNA = 5;
  dnaManager = true;  // still holding another world's balance
  dna = 9999;
  EnterPlayedWorld(wm);
  Engine::NotifyPause(true);
  EXPECT_EQ(wm->GetCurrentWorld()->currentDNA, 5);
  Seconds(0.3);
  dna = 6;
  Engine::NotifyPause(true);
  EXPECT_EQ(wm->GetCurrentWorld()->currentDNA, 6);
}

TEST_F(WorldSessionTest, LeavingForTheMainScreensStopsCapturingButTheWorldStaysCurrent) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  Seconds(3);
  // The HUD's exit, all in one frame: save, clear the world, bring the main
  // screens back.
  wm->SaveCurrentWorld();
  WorldSaveData atExit = DiskWorld(id);
  ClearPopulation();
  wm->ShowAllMainPanels();
  Frames(1);
  EXPECT_FALSE(wm->GetCurrentWorld()->isExtinct) << "leaving is not dying out";
  EXPECT_FALSE(wm->IsWorldRunning());
  ASSERT_NE(wm->GetCurrentWorld(), nullptr);
  // e.g. the main screen's own scenery
  CreatureManager::GetOrCreate()->SpawnInitialCreatures(4, 4, 4, 2);
  Seconds(10);
  Engine::NotifyFocus(false);
  EXPECT_TRUE(log->Contains("世界数据已在应用失去焦点时保存"));
  EXPECT_EQ(DumpJson(ToJson(DiskWorld(id))), DumpJson(ToJson(atExit)));
  EXPECT_NEAR(atExit.totalPlayTime, 3, 0.05);
}

TEST_F(WorldSessionTest, CameraFramesTheCreatures) {
  struct Case {
    std::vector<Vector2> at;
    float size;
  };
  std::vector<Vector2> ten(10, Vector2{0, 0});
  ten[0] = {5, 0};
  ten[1] = {-5, 0};
  std::vector<Vector2> far = ten;
  far[0] = {30, 0};
  far[1] = {-30, 0};
  const Case cases[] = {
      {{{0, 0}, {3, 0}}, 10},
      {ten, 8},
      {far, 25},
      {{{0, 0}, {20, 0}}, 12},  // two creatures but 10 apart each way: 1.2 * 10
  };
  for (const Case& c : cases) {
    CameraFraming f = WorldSession::FrameCreatures(c.at);
    EXPECT_FLOAT_EQ(f.orthographicSize, c.size);
  }
  CameraFraming two = WorldSession::FrameCreatures({{0, 0}, {3, 0}});
  EXPECT_EQ(two.centre, (Vector2{1.5f, 0}));
  EXPECT_FLOAT_EQ(two.farthest, 1.5f);
}

TEST_F(WorldSessionTest, DelayedStepsRunAfterTheStartAndEndWithTheRun) {
  struct Case {
    const char* what;
    int leaveAfterFrames;  // -1: stays
    bool framed, dnaRestored, tutorial;
  };
  const Case cases[] = {
      {"a run that lasts", -1, true, true, true},
      {"left after half a second", 30, true, true, false},
      {"left in its first frame", 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    log->Clear();
    restored = tutorialsStarted = 0;
    WorldManager* wm = Launch();
    EnterPlayedWorld(wm);
    EXPECT_EQ(rigCamera, Camera::main()) << "the rig gets the main camera";
    if (c.leaveAfterFrames >= 0) {
      Frames(c.leaveAfterFrames);
      wm->ShowAllMainPanels();
    }
    Frames(120);
    EXPECT_EQ(log->Contains("相机定位完成"), c.framed);
    EXPECT_EQ(restored, c.dnaRestored ? 1 : 0);
    EXPECT_EQ(tutorialsStarted, c.tutorial ? 1 : 0);
  }
}

TEST_F(WorldSessionTest, TutorialStartsOneSecondAfterTheStart) {
  WorldManager* wm = Launch();
  EnterPlayedWorld(wm);
  Frames(59);
  EXPECT_EQ(tutorialsStarted, 0);
  Frames(2);
  EXPECT_EQ(tutorialsStarted, 1);
}

// Saves take each creature's sex from a stream of their own: the main stream,
// and with it everything the world does next, is the same whether or not
// the world was saved, and the same seed saves the same sexes.
class SaveDraws : public WorldManagerTest {
 protected:
  struct Run {
    uint64_t digest = 0;
    std::vector<bool> sexes;  // of every save, in order
  };
  Run Play(uint64_t seed, int saveEvery) {
    StartFresh();
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    Random::InitState(seed);
    WorldManager* wm = Launch();
    if (saveEvery == 0) wm->session().autoSaveInterval = 1e9f;
    std::string id = EnterPlayedWorld(wm);
    Run run;
    for (int frame = 1; frame <= 600; ++frame) {
      Engine::Step();
      if (saveEvery > 0 && frame % saveEvery == 0) {
        Random::State before = Random::GetState();
        wm->SaveCurrentWorld();
        Random::State after = Random::GetState();
        EXPECT_TRUE(std::equal(std::begin(before.s), std::end(before.s), std::begin(after.s)))
            << "frame " << frame;
        for (const CreatureData& c : wm->GetCurrentWorld()->creatures)
          run.sexes.push_back(c.isMale);
      }
    }
    run.digest = WorldDigest::Compute();
    EXPECT_EQ(DiskWorld(id).creatures.size(), wm->GetCurrentWorld()->creatures.size());
    return run;
  }
};

TEST_F(SaveDraws, SavingLeavesTheWorldsFutureAsItWas) {
  Run unsaved = Play(11, 0);
  Run saved = Play(11, 7);
  EXPECT_EQ(saved.digest, unsaved.digest);
  EXPECT_NE(Play(12, 7).digest, saved.digest) << "the digest must see the world";
}

TEST_F(SaveDraws, TheSameSeedSavesTheSameSexes) {
  Run a = Play(5, 60), b = Play(5, 60);
  ASSERT_FALSE(a.sexes.empty());
  EXPECT_EQ(a.sexes, b.sexes);
  std::set<bool> seen(a.sexes.begin(), a.sexes.end());
  EXPECT_EQ(seen.size(), 2u) << "both sexes are drawn";
}

}  // namespace
}  // namespace vd
