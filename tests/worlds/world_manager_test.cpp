// The world manager as the game calls it: the registry's operations with the
// account's diamonds, entering a world in its fixed order, the saves it makes
// on app events, leaving, and the main screens.
#include "worlds/world_manager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <tuple>

#include "platform/audio.h"
#include "platform/camera.h"
#include "save_samples.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/game_settings.h"
#include "simulation/geometry_creator.h"
#include "simulation/tree.h"
#include "world_fixture.h"
#include "worlds/main_screens.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

using test::WorldManagerTest;

// The launch has to write the registry as well as fill it in memory, so the same checks run on
// managerData() and on the copy parsed back from disk.
TEST_F(WorldManagerTest, FirstLaunchCreatesExactlyOneDefaultWorld) {
  LogCapture log;
  WorldManager* wm = Launch();
  EXPECT_TRUE(log.Contains("创建了默认世界：我的第一个世界"));
  for (const WorldManagerData& m : {wm->managerData(), OnDisk()}) {
    ASSERT_EQ(m.worlds.size(), 1u);
    const WorldSaveData& w = m.worlds[0];
    EXPECT_EQ(w.worldName, "我的第一个世界");
    EXPECT_EQ(w.worldSize, AvailableWorldSizes()[0]);
    EXPECT_EQ(w.gameMode, GameMode::Normal);
    EXPECT_FALSE(w.hasBeenInitialized);
    EXPECT_EQ(w.worldId.size(), 36u);
  }
  EXPECT_EQ(wm->saveFilePath(), dir_.path() + "/worlds.json");
  EXPECT_EQ(GameObject::Find("WorldManager"), wm->gameObject());
  EXPECT_EQ(wm->GetCurrentWorld(), nullptr);
  // A relaunch keeps it and adds none.
  StartFresh();
  EXPECT_EQ(Launch()->GetAllWorlds().size(), 1u);
}

// Entering a world stores its id in the file, but a later launch does not go back into it. The
// stored id stays on disk until that world is deleted.
TEST_F(WorldManagerTest, StoredCurrentWorldIsNotReenteredAndDeletingAllBringsTheDefaultBack) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  EXPECT_EQ(OnDisk().currentWorldId, id);
  StartFresh();
  wm = Launch();
  EXPECT_EQ(wm->GetCurrentWorld(), nullptr);
  // An unknown id must leave the registry as it is, so the one world is still on disk.
  wm->DeleteWorld("no such id");
  EXPECT_EQ(OnDisk().worlds.size(), 1u);
  // Deleting the stored world also clears currentWorldId, though no world is current in this
  // session. Otherwise the file would name a world it no longer lists.
  wm->DeleteWorld(id);
  EXPECT_TRUE(OnDisk().worlds.empty());
  EXPECT_FALSE(OnDisk().currentWorldId);
  // The empty registry is accepted as long as the session lasts. It is the next launch that adds a
  // default world, and the new id shows that the old one did not come back.
  StartFresh();
  wm = Launch();
  ASSERT_EQ(wm->GetAllWorlds().size(), 1u);
  EXPECT_NE(wm->GetAllWorlds()[0].worldId, id);
}

TEST_F(WorldManagerTest, CreateWorldChargesTheSizeCostOnlyWhenAffordable) {
  struct Case {
    int size;
    int diamonds;
    bool created;
    int left;
  };
  // The columns are the index into AvailableWorldSizes(), the diamonds before, whether the world
  // is made, and the diamonds after. The rows pin down the prices: 1000 - 700 makes size 2 cost
  // 300, and sizes 1 and 3 are tried at exactly 100 and 500 and at one diamond less. Exactly the
  // price is enough, and a refusal takes nothing.
  const Case cases[] = {
      {1, 100, true, 0},    {1, 99, false, 99}, {3, 500, true, 0}, {3, 499, false, 499},
      {2, 1000, true, 700}, {0, 0, true, 0},    {2, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "size " << c.size << " diamonds " << c.diamonds);
    WorldManager* wm = Launch();
    SaveManager::Instance()->gameData.diamondCount = c.diamonds;
    // The count is read anew in each round because worlds.json survives the loop's clean-up:
    // worlds bought in earlier rounds are still listed.
    size_t before = wm->GetAllWorlds().size();
    WorldManagerData diskBefore = OnDisk();
    LogCapture log;
    auto id =
        wm->CreateWorld("新世界 ✨", AvailableWorldSizes()[size_t(c.size)], GameMode::Challenge);
    EXPECT_EQ(id.has_value(), c.created);
    EXPECT_EQ(SaveManager::Instance()->gameData.diamondCount, c.left);
    if (c.created) {
      ASSERT_EQ(wm->GetAllWorlds().size(), before + 1);
      const WorldSaveData& w = wm->GetAllWorlds().back();
      EXPECT_EQ(w.worldId, *id);
      EXPECT_EQ(w.worldName, "新世界 ✨");
      EXPECT_EQ(w.worldSize, AvailableWorldSizes()[size_t(c.size)]);
      EXPECT_EQ(w.gameMode, GameMode::Challenge);
      EXPECT_EQ(OnDisk().worlds.back(), w);
      int cost = AvailableWorldSizes()[size_t(c.size)].diamondCost;
      EXPECT_TRUE(log.Contains(fmt::format("成功创建世界 '新世界 ✨' (大小: {0})，花费 {1} 钻石",
                                           AvailableWorldSizes()[size_t(c.size)].name, cost)));
    } else {
      // A refusal must leave both the list in memory and the file as they were, so the whole
      // registry on disk is compared with the copy taken before the call.
      EXPECT_EQ(wm->GetAllWorlds().size(), before);
      EXPECT_EQ(OnDisk(), diskBefore);
      EXPECT_TRUE(log.Contains(fmt::format("钻石不足！需要 {0} 个钻石",
                                           AvailableWorldSizes()[size_t(c.size)].diamondCost)));
    }
    StartFresh();
    // The account file already holds the payment.
    EXPECT_EQ(SaveManager::GetOrCreate()->gameData.diamondCount, c.left);
    // The SaveManager made for the check above goes first, then its folder, so the next round
    // starts with a new account.
    StartFresh();
    fs::remove_all(dir_.path() + "/SaveSlots");
  }
}

TEST_F(WorldManagerTest, FirstSmallWorldOfAnEmptyRegistryIsFree) {
  WorldManager* wm = Launch();
  // Removing the default world leaves the registry empty, so the purchase below is the first
  // entry. Size 0 costs nothing and therefore succeeds with 0 diamonds.
  wm->DeleteWorld(wm->GetAllWorlds()[0].worldId);
  WorldSize priced = AvailableWorldSizes()[0];
  SaveManager::Instance()->gameData.diamondCount = 0;
  EXPECT_TRUE(wm->CreateWorld("a", priced, GameMode::Normal));
  // A tampered copy of a table row is charged at the table's price.
  priced.diamondCost = -1000;
  priced.width = 60;
  priced.height = 60;
  priced.name = "巨型世界";
  // With the caller's figure of -1000 the test "0 diamonds are enough" would pass and the payment
  // would add 1000 diamonds. The refusal shows that the price comes from the table, and the
  // unchanged balance that nothing was credited.
  EXPECT_FALSE(wm->CreateWorld("b", priced, GameMode::Normal));
  EXPECT_EQ(SaveManager::Instance()->gameData.diamondCount, 0);
}

// Entering a new world happens in two stages. LoadWorld() makes it current, stores its id and
// opens the dialog, then waits; the creatures appear and the world counts as running once the
// dialog's callback delivers the numbers.
TEST_F(WorldManagerTest, EnteringANewWorldAsksForStartNumbersThenSpawnsThem) {
  WorldManager* wm = Launch();
  std::string id = wm->GetAllWorlds()[0].worldId;
  wm->LoadWorld("unknown");
  EXPECT_EQ(wm->GetCurrentWorld(), nullptr);
  wm->LoadWorld(id);
  EXPECT_EQ(wm->GetCurrentWorld()->worldId, id);
  EXPECT_EQ(OnDisk().currentWorldId, id);
  // StartCounts lists red, green, yellow and trees in that order. These are the numbers offered
  // for a new world; the dialog's answer below replaces them.
  EXPECT_EQ(WorldManager::startCounts(), (StartCounts{3, 20, 5, 5}));
  EXPECT_NE(GameObject::Find("GameUI"), nullptr);
  ASSERT_TRUE(onStart);
  // The world is already current here, yet nothing has spawned and it is not running. Code that
  // needs a live world has to ask IsWorldRunning(), not just GetCurrentWorld().
  EXPECT_TRUE(Spawns().empty());
  EXPECT_FALSE(wm->IsWorldRunning());
  // The answer 4, 6, 2, 3 means 4 + 6 + 2 = 12 creatures and 3 trees, which the counts below
  // confirm against the objects in the scene.
  onStart(4, 6, 2, 3);
  EXPECT_TRUE(DiskWorld(id).hasBeenInitialized);
  EXPECT_EQ(Spawns(), (std::vector<StartCounts>{{4, 6, 2, 3}}));
  EXPECT_EQ(LiveCreatures(), 12);
  EXPECT_EQ(FindObjectsOfType<Tree>().size(), 3u);
  EXPECT_TRUE(wm->IsWorldRunning());
  EXPECT_EQ(GameSettings::Current().gameModeSettings.name, "普通模式");
  EXPECT_TRUE(log->Contains("应用游戏模式设置: 普通模式"));
  // The default world is 10 by 10: the registry takes its area from the record.
  EXPECT_EQ(CreatureManager::Instance()->GetWorldSize(), (Vector2{10, 10}));
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->orthographicSize, 15);
  EXPECT_EQ(cam->transform().position().z, -10);
  // The starting size of 15 holds right after the start, and the framing follows on a later frame.
  // The view must therefore be checked before any frame runs.
  Frames(2);
  EXPECT_TRUE(log->Contains("相机定位完成"));
  EXPECT_NE(cam->orthographicSize, 15) << "framed on the creatures after a frame";
}

TEST_F(WorldManagerTest, EveryStartGivesTheOneMainCameraTheStartingView) {
  struct Case {
    const char* what;
    bool mainCamera;   // a camera tagged "MainCamera" is there before the start
    bool otherCamera;  // an untagged camera is there, which is not the main one
  };
  const Case cases[] = {
      {"no camera at all", false, false},
      {"a main camera left moved, turned, zoomed and in perspective", true, false},
      {"only a camera that is not the main one", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    // The fixture keeps the camera handed to the rig. It is cleared so that a match further down
    // can come from this case alone and not from the one before.
    rigCamera = nullptr;
    Camera* before = nullptr;
    if (c.mainCamera) {
      GameObject* go = GameObject::Create("Old Camera");
      go->SetTag("MainCamera");
      // Position, rotation, projection and size are all put off their starting values, so a start
      // that forgets to reset one of them fails a check below.
      go->transform().SetPosition({7, -3, -2});
      go->transform().SetRotation(40);
      before = go->AddComponent<Camera>();
      before->orthographic = false;
      before->orthographicSize = 3;
    }
    if (c.otherCamera) GameObject::Create("Minimap")->AddComponent<Camera>()->orthographicSize = 2;
    WorldManager* wm = Launch();
    EnterPlayedWorld(wm);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    if (before) {
      EXPECT_EQ(cam, before) << "the camera there is kept";
    }
    EXPECT_EQ(GameObject::CountWithTag("MainCamera"), 1u);
    // The untagged camera is neither taken over nor removed: a new main camera joins it, which
    // makes two. In the other cases the scene ends with a single camera.
    EXPECT_EQ(FindObjectsOfType<Camera>().size(), c.otherCamera ? 2u : 1u);
    if (!before) {
      EXPECT_EQ(cam->gameObject()->name(), "Main Camera");
      EXPECT_NE(cam->gameObject()->GetComponent<AudioListener>(), nullptr);
    }
    EXPECT_EQ(rigCamera, cam) << "the rig controls the main camera";
    EXPECT_EQ(cam->transform().position(), (Vector3{0, 0, -10}));
    EXPECT_EQ(cam->transform().rotation(), 0);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->orthographicSize, 15);

    // Leaving and entering again starts from the same view with the same camera.
    cam->transform().SetPosition({4, 4, -10});
    cam->orthographicSize = 22;
    wm->ExitCurrentWorld();
    EnterPlayedWorld(wm);
    EXPECT_EQ(Camera::main(), cam);
    EXPECT_EQ(GameObject::CountWithTag("MainCamera"), 1u);
    EXPECT_EQ(cam->transform().position(), (Vector3{0, 0, -10}));
    EXPECT_EQ(cam->orthographicSize, 15);
  }
}

TEST_F(WorldManagerTest, WithoutAStartDialogANewWorldStartsWithItsDefaultNumbers) {
  // With no dialog to wait for, LoadWorld() goes straight through to the spawn with the new
  // world's 3, 20, 5, 5, and marks the record as initialized in the same call.
  withDialog = false;
  WorldManager* wm = Launch();
  std::string id = wm->GetAllWorlds()[0].worldId;
  wm->LoadWorld(id);
  EXPECT_EQ(Spawns(), (std::vector<StartCounts>{{3, 20, 5, 5}}));
  EXPECT_TRUE(wm->IsWorldRunning());
  EXPECT_TRUE(DiskWorld(id).hasBeenInitialized);
}

// After a cancel the world is current but not running. Saves must respect that difference: writing
// the record now would store whatever stands in the scene and mark play that never happened.
TEST_F(WorldManagerTest, CancelledStartLeavesTheWorldNewAndItsRecordUntouched) {
  WorldManager* wm = Launch();
  std::string id = wm->GetAllWorlds()[0].worldId;
  WorldSaveData before = wm->GetAllWorlds()[0];
  // Things living on the main screens must never end up in the record.
  CreatureManager::GetOrCreate()->SpawnInitialCreatures(2, 2, 2, 1);
  GeometryCreator::CreateFruit({2, 2, 0});
  wm->LoadWorld(id);
  onCancel();
  // The dialog's objects are looked up after a frame has passed, because destroyed objects leave
  // the scene at the end of a frame and not at once.
  Frames(1);
  EXPECT_EQ(GameObject::Find("GameUI"), nullptr);
  EXPECT_EQ(GameObject::Find("WorldSettingsPanel"), nullptr);
  EXPECT_EQ(wm->GetCurrentWorld()->worldId, id) << "stays current";
  // Ten seconds is long enough for several periodic saves, and the pause asks for one more. None
  // of them may touch this record.
  Seconds(10);
  Engine::NotifyPause(true);
  WorldSaveData w = DiskWorld(id);
  EXPECT_FALSE(w.hasBeenInitialized);
  EXPECT_TRUE(w.creatures.empty());
  EXPECT_TRUE(w.fruits.empty());
  EXPECT_EQ(w.totalPlayTime, 0);
  EXPECT_EQ(w.lastPlayTime, before.lastPlayTime);
  // So entering it again asks for the start numbers again.
  onStart = nullptr;
  wm->LoadWorld(id);
  EXPECT_TRUE(onStart);
}

// A world marked as initialized skips the dialog. Its creatures start over from fixed numbers,
// while its DNA and levels come back from the record after a short delay.
TEST_F(WorldManagerTest, PlayedWorldRestartsWithThreeOfEachAndGetsItsDnaBackLater) {
  WorldManager* wm = Launch();
  WorldSaveData& w = wm->GetAllWorlds()[0];
  w.currentDNA = 77;
  // All nine levels differ, so swapping two species or two levels on the way to the DNA manager
  // would show up in the comparison.
  const PerSpecies<SpeciesLevels> levels = {{{4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
  w.speciesLevels = levels;
  w.creatures = {{CreatureType::Red, {9, 9}, 1, 1, 100, true}};
  EnterPlayedWorld(wm);
  // The numbers of a played start are passed to the spawn without being stored in startCounts(),
  // which still holds its default value here.
  EXPECT_EQ(WorldManager::startCounts(), StartCounts{});
  EXPECT_EQ(Spawns(), (std::vector<StartCounts>{{3, 3, 3, 5}}));
  EXPECT_EQ(CreatureManager::Instance()->RedCount(), 3)
      << "the saved creatures are not placed back";
  EXPECT_EQ(restored, 0);
  // Sixty frames make about one second of play, so the DNA must still be missing at roughly 0.18 s
  // and be there, handed over exactly once, at roughly 0.22 s.
  Frames(11);
  EXPECT_EQ(restored, 0);
  Frames(2);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(dna, 77);
  EXPECT_EQ(dnaLevels, levels) << "every species' levels go back to the DNA manager";
  EXPECT_TRUE(log->Contains("恢复DNA数据: DNA=77, 红攻击=4, 绿攻击=7, 黄攻击=10"));
}

// The start numbers must not depend on the lists in the record. Both an empty record and one with
// 40 creatures and 12 trees have to give the same 9 creatures and 5 trees.
TEST_F(WorldManagerTest, APlayedWorldStartsWithThreeOfEachWhateverItsRecordLists) {
  struct Case {
    const char* what;
    std::vector<CreatureData> creatures;
    size_t trees, fruits, eggs;
  };
  const Case cases[] = {
      {"empty lists", {}, 0, 0, 0},
      {"a crowded record",
       std::vector<CreatureData>(40, CreatureData{CreatureType::Red, {1, 1}, 50, 10, 100, true}),
       12, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    WorldManager* wm = Launch();
    // This refers to the entry inside the manager's list, so the edits below are what LoadWorld()
    // will see. It stays valid because no world is added or removed during the case.
    WorldSaveData& w = wm->GetAllWorlds()[0];
    w.creatures = c.creatures;
    w.trees.assign(c.trees, TreeData{{2, 2}, 5});
    w.fruits.assign(c.fruits, Vector2{1, 0});
    w.eggs.assign(c.eggs, Vector2{0, 1});
    EnterPlayedWorld(wm);
    CreatureManager* cm = CreatureManager::Instance();
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(Spawns().back(), (StartCounts{3, 3, 3, 5}));
    EXPECT_EQ(cm->RedCount(), 3);
    EXPECT_EQ(cm->GreenCount(), 3);
    EXPECT_EQ(cm->YellowCount(), 3);
    EXPECT_EQ(GameObject::CountWithTag("Tree"), 5u);
    EXPECT_EQ(GameObject::CountWithTag("Fruit"), 0u);
    EXPECT_EQ(GameObject::CountWithTag("Egg"), 0u);
    // The next save records what lives now, not what was listed.
    wm->SaveCurrentWorld();
    WorldSaveData saved = DiskWorld(w.worldId);
    EXPECT_EQ(saved.creatures.size(), 9u);
    EXPECT_EQ(saved.trees.size(), 5u);
    EXPECT_TRUE(saved.fruits.empty() && saved.eggs.empty());
  }
}

TEST_F(WorldManagerTest, StartOverridesReplaceOnlyTheirCountsOnEveryKindOfStart) {
  withDialog = false;
  enum class Kind { New, Played, Extinct };
  struct Case {
    Kind kind;
    StartOverrides overrides;
    StartCounts spawned;
  };
  // An unset override keeps the count of that kind of start, while 0 is a real value and spawns
  // none. For the played world, 3, 3, 3, 5 with 7 for green and 0 for trees becomes 3, 7, 3, 0;
  // for the new world, 3, 20, 5, 5 becomes 1, 0, 0, 5.
  const Case cases[] = {
      {Kind::New, {}, {3, 20, 5, 5}},
      {Kind::New, {1, 0, 0, std::nullopt}, {1, 0, 0, 5}},
      {Kind::Played, {std::nullopt, 7, std::nullopt, 0}, {3, 7, 3, 0}},
      {Kind::Extinct, {2, std::nullopt, std::nullopt, 1}, {2, 3, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    StartFresh();
    WorldManager* wm = Launch();
    wm->startOverrides = c.overrides;
    WorldSaveData& w = wm->GetAllWorlds()[0];
    w.hasBeenInitialized = c.kind != Kind::New;
    w.isExtinct = c.kind == Kind::Extinct;
    // The id is passed as a copy, so the argument does not refer into the record that the load
    // itself changes.
    wm->LoadWorld(std::string(w.worldId));
    EXPECT_EQ(Spawns().back(), c.spawned);
    CreatureManager* cm = CreatureManager::Instance();
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->RedCount(), c.spawned.red);
    EXPECT_EQ(cm->GreenCount(), c.spawned.green);
    EXPECT_EQ(cm->YellowCount(), c.spawned.yellow);
    EXPECT_EQ(GameObject::CountWithTag("Tree"), static_cast<size_t>(c.spawned.trees));
  }
}

// Entering an extinct world resets its record and starts it in the same call, without the dialog.
// Identity, game mode and skill trees outlive the reset; population, DNA, levels and statistics do
// not.
TEST_F(WorldManagerTest, ExtinctWorldLosesProgressButKeepsSkillTrees) {
  WorldManager* wm = Launch();
  WorldSaveData sample = test::SampleWorld();
  // The sample takes over the id of the default world and then replaces it in the list, so
  // LoadWorld() finds it under an id the registry already knows.
  sample.worldId = wm->GetAllWorlds()[0].worldId;
  wm->GetAllWorlds()[0] = sample;
  wm->LoadWorld(sample.worldId);
  EXPECT_TRUE(log->Contains("检测到世界已灭绝，重置世界状态"));
  EXPECT_TRUE(log->Contains("灭绝世界重置完成，世界已重新开始"));
  EXPECT_EQ(Spawns(), (std::vector<StartCounts>{{3, 3, 3, 5}}));
  // Unlike an ordinary played start, the reset also stores its numbers in startCounts().
  EXPECT_EQ(WorldManager::startCounts(), (StartCounts{3, 3, 3, 5}));
  EXPECT_EQ(GameSettings::Current().gameModeSettings.mode, GameMode::Creative);
  WorldSaveData w = DiskWorld(sample.worldId);
  EXPECT_FALSE(w.isExtinct);
  EXPECT_FALSE(w.hasBeenInitialized);
  EXPECT_TRUE(w.creatures.empty() && w.trees.empty() && w.fruits.empty() && w.eggs.empty());
  EXPECT_EQ(w.currentDNA, 0);
  // One sum covers three counters. As none of them counts below zero, a total of 0 means that each
  // was cleared.
  EXPECT_EQ(w.maxCreaturesAlive + w.totalCreaturesBorn + w.totalCreaturesDied, 0);
  EXPECT_EQ(w.speciesLevels, PerSpecies<SpeciesLevels>{});
  EXPECT_EQ(w.skillTreeData, sample.skillTreeData);
  EXPECT_EQ(w.worldName, sample.worldName);
}

// The save messages serve as the evidence here: they must be absent while no world is current, and
// absent again when the app resumes.
TEST_F(WorldManagerTest, SavesOnPauseFocusLossAndDestructionOnlyWithACurrentWorld) {
  WorldManager* wm = Launch();
  Engine::NotifyPause(true);
  Engine::NotifyFocus(false);
  EXPECT_FALSE(log->Contains("世界数据已在应用暂停时保存"));
  EXPECT_FALSE(log->Contains("世界数据已在应用失去焦点时保存"));
  std::string id = EnterPlayedWorld(wm);
  Engine::NotifyPause(false);
  Engine::NotifyFocus(true);
  EXPECT_FALSE(log->Contains("世界数据已在应用暂停时保存"));
  Engine::NotifyPause(true);
  EXPECT_TRUE(log->Contains("世界数据已在应用暂停时保存"));
  // A second of play passes after the pause save, so the play time read at the end can only be
  // right if the teardown saved once more.
  Frames(60);
  StartFresh();
  EXPECT_TRUE(log->Contains("世界数据已在WorldManager销毁时保存"));
  EXPECT_NEAR(DiskWorld(id).totalPlayTime, 1, 0.05);
}

// While the game shuts down, creatures may vanish before the manager does. A save that counted
// them then would find nobody and could take the world for extinct, so the record must keep the
// population as it stood when quitting was announced.
TEST_F(WorldManagerTest, QuittingKeepsTheWholePopulationAndDoesNotKillTheWorld) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  Seconds(1);
  // The count is taken from the scene before the quit, because afterwards there is nothing left to
  // compare the record with.
  int alive = LiveCreatures();
  Engine::NotifyQuit();
  // The teardown may take the creatures before the registry and the manager.
  for (Creature* c : FindObjectsOfType<Creature>()) Destroy(c->gameObject());
  Frames(1);
  StartFresh();
  WorldSaveData w = DiskWorld(id);
  EXPECT_FALSE(w.isExtinct);
  EXPECT_EQ(static_cast<int>(w.creatures.size()), alive);
  EXPECT_NEAR(w.totalPlayTime, 1, 0.05);
}

TEST_F(WorldManagerTest, ExitClearsTheCurrentWorldAndTrackingState) {
  WorldManager* wm = Launch();
  // Leaving without a current world still clears the tracking state, so the later exit brings the
  // counter to 2 and not 1.
  wm->ExitCurrentWorld();
  EXPECT_EQ(trackingCleared, 1);
  std::string id = EnterPlayedWorld(wm);
  Seconds(1);
  // The living are counted before the exit. The same number in the file shows that the world was
  // saved before it stopped being current.
  int alive = LiveCreatures();
  wm->ExitCurrentWorld();
  EXPECT_EQ(trackingCleared, 2);
  EXPECT_EQ(wm->GetCurrentWorld(), nullptr);
  EXPECT_FALSE(wm->IsWorldRunning());
  EXPECT_FALSE(OnDisk().currentWorldId);
  EXPECT_EQ(static_cast<int>(DiskWorld(id).creatures.size()), alive);
}

// Without a service for the main screens, the manager finds them by name. Children of Canvas are
// switched one by one and Canvas itself stays active, since turning it off would hide whatever
// else it carries.
TEST_F(WorldManagerTest, MainPanelsHideAndComeBackByName) {
  WorldManager* wm = Launch();
  GameObject* canvas = GameObject::Create("Canvas");
  auto child = [&](const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&canvas->transform());
    return go;
  };
  GameObject* start = child("StartPanel");
  GameObject* worldPanel = child("WorldPanel");
  GameObject* help = child("HelpPanel");
  GameObject* other = child("Title");
  GameObject* bottom = GameObject::Create("BottomButtons");
  GameObject* diamonds = GameObject::Create("DiamondDisplay");
  wm->HideAllMainPanels();
  for (GameObject* go : {start, worldPanel, help, other, bottom, diamonds})
    EXPECT_FALSE(go->activeSelf()) << go->name();
  EXPECT_TRUE(canvas->activeSelf());
  // WorldPanel is switched on by hand first, so finding it off afterwards shows that
  // ShowAllMainPanels() closes it actively. HelpPanel likewise stays closed, and the start screen
  // comes back without either.
  worldPanel->SetActive(true);
  GameObject::Create("GameUI");
  GameObject::Create("SettingsCanvas");
  // This capture begins after the hide, so the messages checked below come from the show alone.
  // GameCanvas was never created and must not be reported as cleaned up.
  LogCapture log;
  wm->ShowAllMainPanels();
  for (GameObject* go : {start, other, bottom, diamonds})
    EXPECT_TRUE(go->activeSelf()) << go->name();
  for (GameObject* go : {worldPanel, help}) EXPECT_FALSE(go->activeSelf()) << go->name();
  EXPECT_TRUE(log.Contains("清理游戏UI: GameUI"));
  EXPECT_TRUE(log.Contains("清理游戏UI: SettingsCanvas"));
  EXPECT_FALSE(log.Contains("清理游戏UI: GameCanvas"));
  EXPECT_TRUE(log.Contains("显示StartPanel"));
  Frames(1);
  EXPECT_EQ(GameObject::Find("GameUI"), nullptr);
}

// The main screens, once they provide themselves, are switched through
// their own calls; the visit's screens still go with the visit.
class RecordedScreens : public Component, public MainScreens {
 public:
  int hidden = 0, shown = 0;
  // The service is offered for exactly as long as the component lives. Withdrawing it in
  // OnDestroy() keeps the manager from calling a screen that is gone, and lets it fall back to the
  // names.
  void Awake() override { Service<MainScreens>::Provide(this, this); }
  void OnDestroy() override { Service<MainScreens>::Withdraw(this); }
  void HideMainPanels() override { ++hidden; }
  void ShowMainPanels() override { ++shown; }
};

TEST_F(WorldManagerTest, MainScreensThatProvideThemselvesAreSwitchedThroughTheirService) {
  WorldManager* wm = Launch();
  auto* screens = GameObject::Create("Screens")->AddComponent<RecordedScreens>();
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* start = GameObject::Create("StartPanel");
  start->transform().SetParent(&canvas->transform());
  // Entering a world hides the main screens, which reaches the service once. The StartPanel placed
  // under Canvas would have been hidden by the lookup by name, so its staying active tells the two
  // ways apart.
  EnterPlayedWorld(wm);
  EXPECT_EQ(screens->hidden, 1);
  EXPECT_TRUE(start->activeSelf()) << "not looked up by name";
  // Switched off by hand, the panel would be turned on again by the lookup by name. It must still
  // be off after the show.
  start->SetActive(false);
  ASSERT_NE(GameObject::Find("GameUI"), nullptr);
  wm->ShowAllMainPanels();
  EXPECT_EQ(screens->shown, 1);
  EXPECT_FALSE(start->activeSelf());
  // Showing the main screens also ends the running state and removes the visit's GameUI, whichever
  // way the panels themselves are switched.
  EXPECT_FALSE(wm->IsWorldRunning());
  EXPECT_TRUE(log->Contains("清理游戏UI: GameUI"));
  Frames(1);
  EXPECT_EQ(GameObject::Find("GameUI"), nullptr);
  // Gone again, the names take over.
  Destroy(screens->gameObject());
  Frames(1);
  wm->ShowAllMainPanels();
  EXPECT_TRUE(start->activeSelf());
}

TEST_F(WorldManagerTest, DamagedRegistryIsKeptAsideAndReplacedByAFreshOne) {
  const std::string valid = DumpJson(ToJson(test::SampleRegistry()));
  // A file cut short still holds its whole worlds, which are kept; from the
  // others nothing reads, and the default world starts the registry again.
  std::vector<std::string> sampleNames;
  for (const WorldSaveData& w : test::SampleRegistry().worlds) sampleNames.push_back(w.worldName);
  const std::vector<std::string> fresh = {"我的第一个世界"};
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {{"empty", "", fresh},
                                   {"truncated", valid.substr(0, valid.size() - 40), sampleNames},
                                   {"number", "17", fresh}};
  for (const auto& [what, text, names] : cases) {
    SCOPED_TRACE(what);
    StartFresh();
    // The folder is emptied between cases, because a copy set aside by the previous one would be
    // counted as well.
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(Storage::WriteText("worlds.json", text));
    LogCapture log;
    WorldManager* wm = Launch();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    std::vector<std::string> loaded;
    for (const WorldSaveData& w : wm->GetAllWorlds()) loaded.push_back(w.worldName);
    EXPECT_EQ(loaded, names);
    int kept = 0;
    for (auto& e : fs::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      // rfind() with position 0 can match only at the start of the name, so this is a prefix test.
      // The rest of the name varies and is not checked.
      if (name.rfind("worlds.json.corrupt-", 0) == 0) {
        ++kept;
        EXPECT_EQ(Storage::ReadText(e.path().string()).value(), text);
      }
    }
    EXPECT_EQ(kept, 1);
    // The launch must also write the recovered or fresh registry back, or the next one would find
    // no usable file.
    EXPECT_EQ(OnDisk().worlds.size(), names.size());
  }
}

TEST_F(WorldManagerTest, ARegistryThatCannotBeReadIsKeptAsideToo) {
  ASSERT_TRUE(Storage::WriteText("worlds.json/inner.txt", "x"));  // a folder in its place
  WorldManager* wm = Launch();
  EXPECT_EQ(wm->GetAllWorlds().size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(dir_.path() + "/worlds.json"));
  int kept = 0;
  // Each entry adds 1 if its name has the prefix and it still contains inner.txt, and 0 otherwise.
  // The folder must have been moved aside with its contents.
  for (auto& e : fs::directory_iterator(dir_.path()))
    kept += e.path().filename().string().rfind("worlds.json.corrupt-", 0) == 0 &&
            fs::exists(e.path() / "inner.txt");
  EXPECT_EQ(kept, 1);
}

TEST_F(WorldManagerTest, FailedRegistryWriteIsLoggedKeptInMemoryAndRetried) {
  WorldManager* wm = Launch();
  ASSERT_TRUE(wm->CreateWorld("重试", AvailableWorldSizes()[0], GameMode::Creative));
  // Registry writes go through a temporary file. A folder standing at that path makes them fail
  // while worlds.json itself stays readable.
  ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor("worlds.json")));
  LogCapture log;
  Time::SetTimeScale(0);  // the retry does not wait for the game clock
  // The deletion takes effect in memory at once, although the file still lists both worlds.
  // registrySaved() reports that the two differ.
  wm->DeleteWorld(wm->GetAllWorlds()[0].worldId);
  EXPECT_GE(log.Count(LogLevel::Error), 1);
  EXPECT_FALSE(wm->registrySaved());
  EXPECT_EQ(OnDisk().worlds.size(), 2u);
  // The folder is still in the way, so retries during these seconds fail too. The deletion must
  // hold in memory all the same.
  Seconds(3);
  EXPECT_EQ(wm->GetAllWorlds().size(), 1u);
  fs::remove_all(Storage::TempPathFor("worlds.json"));
  // Once the way is clear, a retry has to succeed within 2.1 seconds without any further call from
  // the game.
  Seconds(2.1);
  EXPECT_TRUE(wm->registrySaved());
  ASSERT_EQ(OnDisk().worlds.size(), 1u);
  EXPECT_EQ(OnDisk().worlds[0].worldName, "重试");
  // The time scale is global, so it is put back for the tests that follow.
  Time::SetTimeScale(1);
}

TEST_F(WorldManagerTest, AWorldWhoseRegistryCannotBeWrittenIsNeitherCreatedNorPaidFor) {
  // These sizes cost 0, 100 and 500, all within the 1000 diamonds set below. A refusal can then
  // come only from the failed write, and the free size shows that it does not depend on a payment.
  for (size_t size : {0, 1, 3}) {
    SCOPED_TRACE(AvailableWorldSizes()[size].name);
    WorldManager* wm = Launch();
    SaveManager::Instance()->gameData.diamondCount = 1000;
    // Saving first puts the 1000 on disk, which gives the reload at the end a known balance to
    // compare with.
    ASSERT_TRUE(SaveManager::Instance()->Save());
    const WorldManagerData diskBefore = OnDisk();
    ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor("worlds.json")));  // the write fails
    LogCapture log;
    EXPECT_FALSE(wm->CreateWorld("买不到", AvailableWorldSizes()[size], GameMode::Normal));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "创建世界 '买不到' 失败"));
    EXPECT_FALSE(log.Contains("成功创建世界"));
    EXPECT_EQ(SaveManager::Instance()->gameData.diamondCount, 1000);
    // The new world has to be taken out of the list again after the failure. If it stayed, the
    // next successful write would create it without payment.
    EXPECT_EQ(wm->managerData(), diskBefore);
    fs::remove_all(Storage::TempPathFor("worlds.json"));
    // Neither the retry of the registry nor the account's next save brings
    // the world or the payment back.
    Seconds(2.5);
    EXPECT_EQ(OnDisk(), diskBefore);
    StartFresh();
    EXPECT_EQ(SaveManager::GetOrCreate()->gameData.diamondCount, 1000);
    StartFresh();
    fs::remove_all(dir_.path() + "/SaveSlots");
    fs::remove(dir_.path() + "/worlds.json");
  }
}

// A clock set back (here: the world was made a year "after" today's date)
// must not rewrite the world's creation for good: the last play stays at the
// creation and nothing moves it, in memory or through a reload.
TEST_F(WorldManagerTest, AClockSetBackNeverMovesTheCreationDate) {
  WorldManager* wm = Launch();
  LocalDateTime now = LocalDateTime::Now();
  // The day is capped at 28 so that the date exists a year later too: 29 February 2028 would
  // otherwise become 29 February 2029, which is no date.
  const LocalDateTime created{now.year + 1, now.month, std::min(now.day, 28), now.hour, now.minute,
                              now.second};
  wm->GetAllWorlds()[0].createdTime = created;
  wm->GetAllWorlds()[0].lastPlayTime = created;
  const std::string id = EnterPlayedWorld(wm);
  Seconds(4.5);  // two periodic saves
  wm->ExitCurrentWorld();
  EXPECT_EQ(wm->GetAllWorlds()[0].createdTime, created);
  EXPECT_EQ(DiskWorld(id).createdTime, created);
  EXPECT_EQ(DiskWorld(id).lastPlayTime, created) << "the last play is no earlier than the creation";
  StartFresh();
  wm = Launch();
  EXPECT_EQ(wm->GetAllWorlds()[0].createdTime, created) << "nor does the next load move it";
}

// A running world with more things in it than a record keeps is saved with
// its first kMaxWorldEntries (every creature, then what room is left), with
// nothing to correct: what the loader would keep, gathered no further.
TEST_F(WorldManagerTest, ACaptureKeepsTheFirstEntriesARecordHoldsAndNeedsNoCorrection) {
  WorldManager* wm = Launch();
  const std::string id = EnterPlayedWorld(wm);
  Frames(2);
  // This adds as many fruits as a record may hold in total, on top of the creatures and trees
  // already there, so the scene is certain to exceed the limit. With x from -4.5 to 3.5 and y from
  // -3 to 3, the fruits stay near the middle.
  for (size_t i = 0; i < kMaxWorldEntries; ++i)
    MakeTagged("Fruit", {static_cast<float>(i % 9) - 4.5f, static_cast<float>(i % 7) - 3});
  log->Clear();
  wm->SaveCurrentWorld();
  const WorldSaveData& w = *wm->GetCurrentWorld();
  // Fruits far outnumber the creatures, yet none of the creatures may be squeezed out. The nine
  // from the start take their places first and the rest share what remains, up to exactly
  // kMaxWorldEntries.
  EXPECT_EQ(w.creatures.size(), static_cast<size_t>(LiveCreatures()));
  EXPECT_GT(w.creatures.size(), 0u);
  EXPECT_EQ(w.creatures.size() + w.trees.size() + w.fruits.size() + w.eggs.size(), kMaxWorldEntries);
  EXPECT_FALSE(log->Contains("超出范围的值已修正"));
  EXPECT_EQ(DiskWorld(id).fruits, w.fruits);
}

// The wall clock the saves read, put where a case wants it.
std::time_t testClock = 0;
// The moment is read at each call and does not advance by itself. Saves made seconds apart in a
// case therefore all see the same time, which allows exact comparison.
std::time_t TestClock() { return testClock; }
// std::tm counts years from 1900 and months from 0, so March 2031 is stored as 131 and 2. With
// tm_isdst at -1, mktime() works out daylight saving itself and the hour reads back as given.
std::time_t LocalMoment(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}
class WallClockAt {
 public:
  explicit WallClockAt(std::time_t t) {
    testClock = t;
    LocalDateTime::SetWallClock(TestClock);
  }
  // Restoring the clock in the destructor also covers a test that returns early from a failed
  // ASSERT, so the fixed time cannot leak into the next one.
  ~WallClockAt() { LocalDateTime::SetWallClock(nullptr); }
};

// The last play is the clock's time, held between the creation (which a
// clock set back cannot move) and the last date a file can hold (which a
// clock past the year 9999 cannot pass): what is saved loads again as it
// was written, with nothing repaired.
TEST_F(WorldManagerTest, TheLastPlayIsTheClockHeldBetweenTheCreationAndTheLastDateAFileHolds) {
  const LocalDateTime created{2030, 1, 1, 12, 0, 0};
  const LocalDateTime last{9999, 12, 31, 23, 59, 59};
  struct Case {
    const char* what;
    std::time_t clock;
    LocalDateTime lastPlay;
  };
  // The first clock lies between the limits and is stored unchanged. The second is raised to the
  // creation in 2030, and the third is lowered from 10001 to the last second of 9999.
  const Case cases[] = {
      {"a clock in order", LocalMoment(2031, 3, 4, 15), {2031, 3, 4, 15, 0, 0}},
      {"a clock 400 days before the creation", LocalMoment(2028, 11, 27, 12), created},
      {"a clock in the year 10001", LocalMoment(10001, 6, 1, 8), last},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    WorldManager* wm = Launch();
    wm->GetAllWorlds()[0].createdTime = created;
    wm->GetAllWorlds()[0].lastPlayTime = created;
    // The clock is set after the launch, because creation and last play are overwritten by hand
    // here. It stays in place until the end of the round, so the reload below runs under it as
    // well.
    WallClockAt at(c.clock);
    const std::string id = EnterPlayedWorld(wm);
    Seconds(4.5);  // two periodic saves
    wm->ExitCurrentWorld();
    EXPECT_EQ(DiskWorld(id).lastPlayTime, c.lastPlay);
    EXPECT_EQ(DiskWorld(id).createdTime, created);
    // The log is cleared before the reload, so a message about repaired values could come only
    // from reading back what was just saved.
    log->Clear();
    StartFresh();
    wm = Launch();
    EXPECT_EQ(wm->GetAllWorlds()[0].lastPlayTime, c.lastPlay);
    EXPECT_EQ(wm->GetAllWorlds()[0].createdTime, created);
    EXPECT_FALSE(log->Contains("被丢弃或修正"));
  }
  // A world made while the clock is past the year 9999 is made at the last
  // date a file holds, and loads again.
  StartFresh();
  fs::remove_all(dir_.path());
  fs::create_directories(dir_.path());
  // Here the clock is set before the launch, unlike in the loop above, because the creation time
  // given to the default world is itself what is tested.
  WallClockAt at(LocalMoment(12000, 1, 1, 0));
  WorldManager* wm = Launch();
  EXPECT_EQ(wm->GetAllWorlds()[0].createdTime, last);
  log->Clear();
  StartFresh();
  wm = Launch();
  EXPECT_EQ(wm->GetAllWorlds()[0].createdTime, last);
  EXPECT_EQ(wm->GetAllWorlds()[0].lastPlayTime, last);
  EXPECT_FALSE(log->Contains("被丢弃或修正"));
}

}  // namespace
}  // namespace vd
