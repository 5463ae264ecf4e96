#include "worlds/world_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/camera.h"
#include "save_samples.h"
#include "test_support.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

// Stands in for the simulation's creature and tree components, which the
// world lifecycle reaches only through its hooks.
struct Vitals : Component {
  float health = 0, hunger = 0;
};
struct TreeMark : Component {};

class WorldManagerTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WorldHooks& h = WorldManager::Hooks();
    h = {};
    h.creatureManagerExists = [this] { return creatureManager; };
    h.spawnInitialCreatures = [this](const StartCounts& c) {
      spawned.push_back(c);
      for (int i = 0; i < c.red; ++i) MakeCreature("Red", {float(i), 0}, 50, 10);
      for (int i = 0; i < c.green; ++i) MakeCreature("Green", {0, float(i)}, 60, 20);
      for (int i = 0; i < c.yellow; ++i) MakeCreature("Yellow", {-float(i), 0}, 70, 30);
      for (int i = 0; i < c.trees; ++i) MakeTagged("Tree", {5, float(i)})->AddComponent<TreeMark>();
    };
    h.readCreature = [](GameObject* go, CreatureData& d) {
      Vitals* v = go->GetComponent<Vitals>();
      if (!v) return false;
      d.health = v->health;
      d.hunger = v->hunger;
      return true;
    };
    h.isTree = [](GameObject* go) { return go->GetComponent<TreeMark>() != nullptr; };
    h.readDna = [this](float& d, std::array<int32_t, 9>& levels) {
      if (!dnaManager) return false;
      d = dna;
      levels = dnaLevels;
      return true;
    };
    h.restoreDna = [this](float d, const std::array<int32_t, 3>& r, const std::array<int32_t, 3>&,
                          const std::array<int32_t, 3>&) {
      dnaManager = true;
      dna = d;
      dnaLevels[0] = r[0];
      restored++;
    };
    h.showStartWorldDialog = [this](WorldHooks::StartCallback start, std::function<void()> cancel) {
      GameObject::Create("WorldSettingsPanel");
      onStart = std::move(start);
      onCancel = std::move(cancel);
    };
    h.createHud = [] { GameObject::Create("GameUI"); };
  }
  void TearDown() override {
    EngineTest::TearDown();
    WorldManager::Hooks() = {};
  }

  GameObject* MakeTagged(const char* tag, Vector2 p) {
    GameObject* go = GameObject::Create(std::string(tag) + "Thing");
    go->SetTag(tag);
    go->transform().SetPosition({p.x, p.y, 0});
    return go;
  }
  GameObject* MakeCreature(const char* tag, Vector2 p, float health, float hunger) {
    GameObject* go = MakeTagged(tag, p);
    Vitals* v = go->AddComponent<Vitals>();
    v->health = health;
    v->hunger = hunger;
    return go;
  }
  void ClearPopulation() {
    for (const char* tag : {"Red", "Green", "Yellow", "Tree", "Fruit", "Egg"})
      for (GameObject* go : GameObject::FindGameObjectsWithTag(tag)) Destroy(go);
    Engine::FlushDestroyed();
  }

  WorldManager* Launch() {
    SaveManager::GetOrCreate();
    return WorldManager::GetOrCreate();
  }
  WorldManagerData OnDisk() const {
    LoadIssues issues;
    auto text = Storage::ReadText(dir_.path() + "/worlds.json");
    EXPECT_TRUE(text);
    WorldManagerData m = WorldManagerDataFromJson(ParseJson(text.value_or("")).value(), issues);
    EXPECT_TRUE(issues.warnings.empty());
    return m;
  }
  const WorldSaveData& DiskWorld(const std::string& id) const {
    static WorldManagerData m;
    m = OnDisk();
    for (auto& w : m.worlds)
      if (w.worldId == id) return w;
    static WorldSaveData none;
    ADD_FAILURE() << "no world " << id;
    return none;
  }
  int Count(const LogCapture& log, std::string_view text) const {
    int n = 0;
    for (auto& l : log.lines()) n += l.text == text;
    return n;
  }
  // Enters a world that has been set up before, so it starts at once.
  std::string EnterPlayedWorld(WorldManager* wm) {
    std::string id = wm->GetAllWorlds()[0].worldId;
    wm->GetAllWorlds()[0].hasBeenInitialized = true;
    wm->LoadWorld(id);
    return id;
  }

  bool creatureManager = true;
  bool dnaManager = false;
  float dna = 0;
  std::array<int32_t, 9> dnaLevels{};
  int restored = 0;
  std::vector<StartCounts> spawned;
  WorldHooks::StartCallback onStart;
  std::function<void()> onCancel;
};

TEST_F(WorldManagerTest, FirstLaunchCreatesExactlyOneDefaultWorld) {
  LogCapture log;
  WorldManager* wm = Launch();
  EXPECT_TRUE(log.Contains("创建了默认世界：我的第一个世界"));
  for (const WorldManagerData& m : {wm->managerData, OnDisk()}) {
    ASSERT_EQ(m.worlds.size(), 1u);
    const WorldSaveData& w = m.worlds[0];
    EXPECT_EQ(w.worldName, "我的第一个世界");
    EXPECT_EQ(w.worldSize, AvailableWorldSizes()[0]);
    EXPECT_EQ(w.gameMode, GameMode::Normal);
    EXPECT_FALSE(w.hasBeenInitialized);
    EXPECT_EQ(w.worldId.size(), 36u);
  }
  EXPECT_EQ(wm->saveFilePath, dir_.path() + "/worlds.json");
  EXPECT_EQ(wm->GetCurrentWorld(), nullptr);
  // A relaunch keeps it and adds none.
  Engine::Reset();
  EXPECT_EQ(Launch()->GetAllWorlds().size(), 1u);
}

TEST_F(WorldManagerTest, StoredCurrentWorldIsNotReenteredAndDeletingAllBringsTheDefaultBack) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  EXPECT_EQ(OnDisk().currentWorldId, id);
  Engine::Reset();
  wm = Launch();
  EXPECT_EQ(wm->GetCurrentWorld(), nullptr);
  wm->DeleteWorld("no such id");
  EXPECT_EQ(OnDisk().worlds.size(), 1u);
  wm->DeleteWorld(id);
  EXPECT_TRUE(OnDisk().worlds.empty());
  EXPECT_FALSE(OnDisk().currentWorldId);
  Engine::Reset();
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
  const Case cases[] = {
      {1, 100, true, 0},    {1, 99, false, 99}, {3, 500, true, 0}, {3, 499, false, 499},
      {2, 1000, true, 700}, {0, 0, true, 0},    {2, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "size " << c.size << " diamonds " << c.diamonds);
    WorldManager* wm = Launch();
    SaveManager::Instance()->gameData.diamondCount = c.diamonds;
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
      EXPECT_EQ(wm->GetAllWorlds().size(), before);
      EXPECT_EQ(OnDisk(), diskBefore);
      EXPECT_TRUE(log.Contains(fmt::format("钻石不足！需要 {0} 个钻石",
                                           AvailableWorldSizes()[size_t(c.size)].diamondCost)));
    }
    Engine::Reset();
    // The account file already holds the payment.
    EXPECT_EQ(SaveManager::GetOrCreate()->gameData.diamondCount, c.left);
    Engine::Reset();
    fs::remove_all(dir_.path() + "/SaveSlots");
  }
}

TEST_F(WorldManagerTest, FirstSmallWorldOfAnEmptyRegistryIsFree) {
  WorldManager* wm = Launch();
  wm->DeleteWorld(wm->GetAllWorlds()[0].worldId);
  WorldSize priced = AvailableWorldSizes()[0];
  SaveManager::Instance()->gameData.diamondCount = 0;
  EXPECT_TRUE(wm->CreateWorld("a", priced, GameMode::Normal));
  // A tampered copy of a table row is charged at the table's price.
  priced.diamondCost = -1000;
  priced.width = 60;
  priced.height = 60;
  priced.name = "巨型世界";
  EXPECT_FALSE(wm->CreateWorld("b", priced, GameMode::Normal));
  EXPECT_EQ(SaveManager::Instance()->gameData.diamondCount, 0);
}

TEST_F(WorldManagerTest, EnteringANewWorldAsksForStartNumbersThenSpawnsThem) {
  WorldManager* wm = Launch();
  std::string id = wm->GetAllWorlds()[0].worldId;
  wm->LoadWorld("unknown");
  EXPECT_EQ(wm->GetCurrentWorld(), nullptr);
  wm->LoadWorld(id);
  EXPECT_EQ(wm->GetCurrentWorld()->worldId, id);
  EXPECT_EQ(OnDisk().currentWorldId, id);
  EXPECT_EQ(wm->startCounts(), (StartCounts{3, 20, 5, 5}));
  ASSERT_TRUE(onStart);
  EXPECT_TRUE(spawned.empty());
  EXPECT_FALSE(wm->IsWorldRunning());
  onStart(4, 6, 2, 3);
  EXPECT_TRUE(DiskWorld(id).hasBeenInitialized);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (StartCounts{4, 6, 2, 3}));
  EXPECT_TRUE(wm->IsWorldRunning());
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->orthographicSize, 15);
  EXPECT_EQ(cam->transform().position().z, -10);
  Frames(2);
  EXPECT_NE(cam->orthographicSize, 15) << "framed on the creatures after a frame";
}

TEST_F(WorldManagerTest, CancelledStartLeavesTheWorldNewAndItsRecordUntouched) {
  WorldManager* wm = Launch();
  std::string id = wm->GetAllWorlds()[0].worldId;
  WorldSaveData before = wm->GetAllWorlds()[0];
  // Things lying around on the main screens must never end up in the record.
  MakeCreature("Red", {1, 1}, 5, 5);
  MakeTagged("Fruit", {2, 2});
  wm->LoadWorld(id);
  onCancel();
  Frames(1);
  EXPECT_EQ(GameObject::Find("GameUI"), nullptr);
  EXPECT_EQ(GameObject::Find("WorldSettingsPanel"), nullptr);
  EXPECT_EQ(wm->GetCurrentWorld()->worldId, id) << "stays current";
  Seconds(10);
  Engine::NotifyPause(true);
  const WorldSaveData& w = DiskWorld(id);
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

TEST_F(WorldManagerTest, PlayedWorldRestartsWithThreeOfEachAndGetsItsDnaBackLater) {
  WorldManager* wm = Launch();
  WorldSaveData& w = wm->GetAllWorlds()[0];
  w.currentDNA = 77;
  w.redAttackLevel = 4;
  w.creatures = {{CreatureType::Red, {9, 9}, 1, 1, 100, true}};
  std::string id = EnterPlayedWorld(wm);
  EXPECT_EQ(wm->startCounts(), StartCounts{});
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (StartCounts{3, 3, 3, 5}));
  EXPECT_EQ(GameObject::CountWithTag("Red"), 3u) << "the saved creatures are not placed back";
  EXPECT_EQ(restored, 0);
  Frames(11);
  EXPECT_EQ(restored, 0);
  Frames(2);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(dna, 77);
  EXPECT_EQ(dnaLevels[0], 4);
  (void)id;
}

TEST_F(WorldManagerTest, NoCreatureManagerMeansNoRestore) {
  creatureManager = false;
  WorldManager* wm = Launch();
  wm->GetAllWorlds()[0].isExtinct = true;
  EnterPlayedWorld(wm);
  EXPECT_TRUE(spawned.empty());
  EXPECT_TRUE(wm->GetCurrentWorld()->isExtinct);
}

TEST_F(WorldManagerTest, ExtinctWorldLosesProgressButKeepsSkillTrees) {
  WorldManager* wm = Launch();
  WorldSaveData sample = test::SampleWorld();
  sample.worldId = wm->GetAllWorlds()[0].worldId;
  wm->GetAllWorlds()[0] = sample;
  LogCapture log;
  wm->LoadWorld(sample.worldId);
  EXPECT_TRUE(log.Contains("检测到世界已灭绝，重置世界状态"));
  EXPECT_TRUE(log.Contains("灭绝世界重置完成，世界已重新开始"));
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (StartCounts{3, 3, 3, 5}));
  EXPECT_EQ(wm->startCounts(), (StartCounts{3, 3, 3, 5}));
  const WorldSaveData& w = DiskWorld(sample.worldId);
  EXPECT_FALSE(w.isExtinct);
  EXPECT_FALSE(w.hasBeenInitialized);
  EXPECT_TRUE(w.creatures.empty() && w.trees.empty() && w.fruits.empty() && w.eggs.empty());
  EXPECT_EQ(w.currentDNA, 0);
  EXPECT_EQ(w.maxCreaturesAlive + w.totalCreaturesBorn + w.totalCreaturesDied, 0);
  EXPECT_EQ(w.redAttackLevel + w.greenDefenseLevel + w.yellowSpeedLevel, 0);
  EXPECT_EQ(w.redSkillTreeData, sample.redSkillTreeData);
  EXPECT_EQ(w.yellowSkillTreeData, sample.yellowSkillTreeData);
  EXPECT_EQ(w.worldName, sample.worldName);
}

TEST_F(WorldManagerTest, PeriodicSaveEveryTwoSecondsOfScaledTimeAndNoneWhilePaused) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  auto writes = [&] { return fs::last_write_time(dir_.path() + "/worlds.json"); };
  LogCapture log;
  int saves = 0;
  WorldHooks& h = WorldManager::Hooks();
  auto read = h.readCreature;
  h.readCreature = [&](GameObject* go, CreatureData& d) {
    if (go->CompareTag("Red")) ++saves;  // three red per save
    return read(go, d);
  };
  Seconds(1.9);
  EXPECT_EQ(saves, 0);
  Seconds(0.2);
  EXPECT_EQ(saves, 3);
  Seconds(2);
  EXPECT_EQ(saves, 6);
  Time::SetTimeScale(0);
  auto stamp = writes();
  Seconds(10);
  EXPECT_EQ(saves, 6) << "a stopped clock saves nothing";
  EXPECT_EQ(writes(), stamp);
  Time::SetTimeScale(2);
  Seconds(1.05);
  EXPECT_EQ(saves, 9) << "double speed saves every second of real time";
  Time::SetTimeScale(1);
  EXPECT_EQ(DiskWorld(id).creatures.size(), 9u);
}

TEST_F(WorldManagerTest, SaveCapturesTheRunningPopulationAndCountsPlayTime) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  MakeTagged("Red", {100, 100});  // tagged but no creature: counted, not recorded
  MakeTagged("Tree", {7, 7});     // likewise for trees
  MakeTagged("Fruit", {1.5f, -2});
  MakeTagged("Egg", {-3, 4});
  GameObject* hidden = MakeCreature("Green", {50, 50}, 1, 1);
  hidden->SetActive(false);
  Frames(30);  // past the DNA restore
  dnaManager = true;
  dna = 12.5f;
  dnaLevels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Time::SetTimeScale(0);
  Seconds(30);  // paused time is not play time
  Time::SetTimeScale(1);
  wm->SaveCurrentWorld();
  const WorldSaveData& w = DiskWorld(id);
  EXPECT_TRUE(w.hasBeenInitialized);
  ASSERT_EQ(w.creatures.size(), 9u);
  EXPECT_EQ(w.creatures[0].type, CreatureType::Red);
  EXPECT_EQ(w.creatures[0].health, 50);
  EXPECT_EQ(w.creatures[0].hunger, 10);
  EXPECT_EQ(w.creatures[0].stamina, 100);
  EXPECT_EQ(w.creatures[8].type, CreatureType::Yellow);
  EXPECT_EQ(w.creatures[8].position, (Vector2{-2, 0}));
  EXPECT_EQ(w.trees.size(), 5u);
  EXPECT_NEAR(w.trees[0].nextFruitDropTime, Time::time() + 5, 1e-4);
  EXPECT_EQ(w.fruits, (std::vector<Vector2>{{1.5f, -2}}));
  EXPECT_EQ(w.eggs, (std::vector<Vector2>{{-3, 4}}));
  EXPECT_EQ(w.maxCreaturesAlive, 10);
  EXPECT_EQ(w.currentDNA, 12.5f);
  EXPECT_EQ(w.redAttackLevel, 1);
  EXPECT_EQ(w.greenSpeedLevel, 6);
  EXPECT_EQ(w.yellowSpeedLevel, 9);
  EXPECT_NEAR(w.totalPlayTime, 0.5f, 0.02f);
  // maxCreaturesAlive only grows.
  ClearPopulation();
  wm->SaveCurrentWorld();
  EXPECT_EQ(DiskWorld(id).maxCreaturesAlive, 10);
  EXPECT_TRUE(DiskWorld(id).creatures.empty());
}

TEST_F(WorldManagerTest, TheLastWorldsDnaIsNotTakenBeforeThisWorldsIsRestored) {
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

TEST_F(WorldManagerTest, LeavingForTheMainScreensStopsCapturingButTheWorldStaysCurrent) {
  WorldManager* wm = Launch();
  std::string id = EnterPlayedWorld(wm);
  Seconds(3);
  // The HUD's exit, all in one frame: save, clear the world, bring the main
  // screens back.
  wm->SaveCurrentWorld();
  WorldSaveData atExit = DiskWorld(id);
  ClearPopulation();
  wm->ShowAllMainPanels();
  EXPECT_FALSE(wm->IsWorldRunning());
  ASSERT_NE(wm->GetCurrentWorld(), nullptr);
  MakeCreature("Green", {3, 3}, 1, 1);  // e.g. the main screen's own scenery
  LogCapture log;
  Seconds(10);
  Engine::NotifyFocus(false);
  EXPECT_TRUE(log.Contains("世界数据已在应用失去焦点时保存"));
  WorldSaveData later = DiskWorld(id);
  EXPECT_EQ(DumpJson(ToJson(later)), DumpJson(ToJson(atExit)));
  EXPECT_NEAR(atExit.totalPlayTime, 3, 0.05);
}

TEST_F(WorldManagerTest, SavesOnPauseFocusLossAndDestructionOnlyWithACurrentWorld) {
  WorldManager* wm = Launch();
  LogCapture log;
  Engine::NotifyPause(true);
  Engine::NotifyFocus(false);
  EXPECT_FALSE(log.Contains("世界数据已在应用暂停时保存"));
  EXPECT_FALSE(log.Contains("世界数据已在应用失去焦点时保存"));
  std::string id = EnterPlayedWorld(wm);
  Engine::NotifyPause(false);
  Engine::NotifyFocus(true);
  EXPECT_FALSE(log.Contains("世界数据已在应用暂停时保存"));
  Engine::NotifyPause(true);
  EXPECT_TRUE(log.Contains("世界数据已在应用暂停时保存"));
  Frames(60);
  Engine::Reset();
  EXPECT_TRUE(log.Contains("世界数据已在WorldManager销毁时保存"));
  EXPECT_NEAR(DiskWorld(id).totalPlayTime, 1, 0.05);
}

TEST_F(WorldManagerTest, ExitClearsTheCurrentWorldAndTrackingState) {
  WorldManager* wm = Launch();
  int cleared = 0;
  WorldManager::Hooks().clearTrackingState = [&] { ++cleared; };
  wm->ExitCurrentWorld();
  EXPECT_EQ(cleared, 1);
  std::string id = EnterPlayedWorld(wm);
  Seconds(1);
  wm->ExitCurrentWorld();
  EXPECT_EQ(cleared, 2);
  EXPECT_EQ(wm->GetCurrentWorld(), nullptr);
  EXPECT_FALSE(wm->IsWorldRunning());
  EXPECT_FALSE(OnDisk().currentWorldId);
  EXPECT_EQ(DiskWorld(id).creatures.size(), 9u);
}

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
  worldPanel->SetActive(true);
  GameObject::Create("GameUI");
  GameObject::Create("SettingsCanvas");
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

TEST_F(WorldManagerTest, CameraFramesTheCreatures) {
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
    CameraFraming f = WorldManager::FrameCreatures(c.at);
    EXPECT_FLOAT_EQ(f.orthographicSize, c.size);
  }
  CameraFraming two = WorldManager::FrameCreatures({{0, 0}, {3, 0}});
  EXPECT_EQ(two.centre, (Vector2{1.5f, 0}));
  EXPECT_FLOAT_EQ(two.farthest, 1.5f);
}

TEST_F(WorldManagerTest, DamagedRegistryIsKeptAsideAndReplacedByAFreshOne) {
  const std::string valid = DumpJson(ToJson(test::SampleRegistry()));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""}, {"truncated", valid.substr(0, valid.size() - 40)}, {"number", "17"}};
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    Engine::Reset();
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(Storage::WriteText("worlds.json", text));
    LogCapture log;
    WorldManager* wm = Launch();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    ASSERT_EQ(wm->GetAllWorlds().size(), 1u);
    EXPECT_EQ(wm->GetAllWorlds()[0].worldName, "我的第一个世界");
    int kept = 0;
    for (auto& e : fs::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      if (name.rfind("worlds.json.corrupt-", 0) == 0) {
        ++kept;
        EXPECT_EQ(Storage::ReadText(e.path().string()).value(), text);
      }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(OnDisk().worlds.size(), 1u);
  }
}

TEST_F(WorldManagerTest, ARegistryThatCannotBeReadIsKeptAsideToo) {
  ASSERT_TRUE(Storage::WriteText("worlds.json/inner.txt", "x"));  // a folder in its place
  WorldManager* wm = Launch();
  EXPECT_EQ(wm->GetAllWorlds().size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(dir_.path() + "/worlds.json"));
  int kept = 0;
  for (auto& e : fs::directory_iterator(dir_.path()))
    kept += e.path().filename().string().rfind("worlds.json.corrupt-", 0) == 0 &&
            fs::exists(e.path() / "inner.txt");
  EXPECT_EQ(kept, 1);
}

TEST_F(WorldManagerTest, FailedRegistryWriteIsLoggedKeptInMemoryAndRetried) {
  WorldManager* wm = Launch();
  ASSERT_TRUE(Storage::CreateFolder("worlds.json.tmp"));
  LogCapture log;
  Time::SetTimeScale(0);  // the retry does not wait for the game clock
  auto id = wm->CreateWorld("重试", AvailableWorldSizes()[0], GameMode::Creative);
  ASSERT_TRUE(id);
  EXPECT_GE(log.Count(LogLevel::Error), 1);
  EXPECT_FALSE(wm->registrySaved());
  EXPECT_EQ(OnDisk().worlds.size(), 1u);
  Seconds(3);
  EXPECT_EQ(wm->GetAllWorlds().size(), 2u);
  fs::remove_all(dir_.path() + "/worlds.json.tmp");
  Seconds(2.1);
  EXPECT_TRUE(wm->registrySaved());
  EXPECT_EQ(OnDisk().worlds.size(), 2u);
  EXPECT_EQ(OnDisk().worlds[1].worldName, "重试");
  Time::SetTimeScale(1);
}

}  // namespace
}  // namespace vd
