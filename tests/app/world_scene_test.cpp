// The main scene as the app builds it: a plain launch stays on the main
// screen; a launch given start numbers enters the first world of the
// registry with them at once; and the way out of a world after the game is
// over while the HUD is not there.
#include "world_scene.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/camera.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/tree.h"
#include "startup/startup_sequence.h"
#include "screen_taps.h"
#include "test_support.h"
#include "ui/game_ui.h"
#include "worlds/infinite_world_generator.h"
#include "worlds/save_manager.h"
#include "interaction/unified_camera_controller.h"

namespace vd {
namespace {

class WorldScene : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
  }
  WorldSaveData OnDisk() {
    auto text = Storage::ReadText(dir_.path() + "/worlds.json");
    EXPECT_TRUE(text);
    LoadIssues issues;
    WorldManagerData m = WorldManagerDataFromJson(ParseJson(text.value_or("{}")).value(), issues);
    EXPECT_EQ(m.worlds.size(), 1u);
    return m.worlds.empty() ? WorldSaveData{} : m.worlds[0];
  }
  // The app's start: the scene, then the launcher, then the first frame.
  static void Launch(const WorldSceneOptions& options) {
    BuildWorldScene(options);
    StartupSequence::AfterFirstSceneLoad(options.EntersFirstWorld());
    Frames(1);
  }
  static void Tap(const std::string& path) { test::TapObject(path); }
};

TEST_F(WorldScene, APlainLaunchStaysOnTheMainScreen) {
  Launch({});
  Seconds(1);
  WorldManager* worlds = WorldManager::Instance();
  ASSERT_NE(worlds, nullptr);
  EXPECT_EQ(worlds->GetAllWorlds().size(), 1u);
  EXPECT_EQ(worlds->GetCurrentWorld(), nullptr);
  EXPECT_FALSE(worlds->IsWorldRunning());
  EXPECT_EQ(GameObject::Find("GameUI"), nullptr);
  EXPECT_EQ(SaveManager::Instance(), nullptr) << "the consent dialog is waiting";
  EXPECT_NE(GameObject::Find("PrivacyCanvas"), nullptr);
  // Behind the main screen: the camera controller, and the surroundings
  // generator's own first world in a registry of its own making.
  ASSERT_NE(Camera::main(), nullptr);
  EXPECT_NE(Camera::main()->GetComponent<UnifiedCameraController>(), nullptr);
  auto* generator = FindObjectOfType<InfiniteWorldGenerator>();
  ASSERT_NE(generator, nullptr);
  ASSERT_NE(CreatureManager::Instance(), nullptr);
  EXPECT_EQ(CreatureManager::Instance(), generator->ownRegistry());
  EXPECT_EQ(CreatureManager::Instance()->GetTotalCreatureCount(), 9);
}

TEST_F(WorldScene, AWorldEnteredFromTheMainScreenHoldsOnlyItsOwnPopulation) {
  Launch({});
  Seconds(1);
  Tap("PrivacyCanvas/PrivacyDialog/Button_同意");
  Seconds(2);  // the generator's world lives on behind the main screen
  WorldManager* worlds = WorldManager::Instance();
  auto* generator = FindObjectOfType<InfiniteWorldGenerator>();
  ASSERT_NE(generator, nullptr);
  ASSERT_GT(generator->ObjectCount(), 0u);
  worlds->askStartNumbers = false;  // the new world's own numbers: 3, 20, 5 and 5
  ASSERT_TRUE(EnterFirstWorld(*worlds));
  Frames(2);
  ASSERT_TRUE(worlds->IsWorldRunning());
  CreatureManager* registry = CreatureManager::Instance();
  EXPECT_EQ(registry->RedCount(), 3);
  EXPECT_EQ(registry->GreenCount(), 20);
  EXPECT_EQ(registry->YellowCount(), 5);
  EXPECT_EQ(FindObjectsOfType<Tree>().size(), 5u);
  EXPECT_EQ(generator->ObjectCount(), 0u);
  EXPECT_EQ(generator->ownRegistry(), nullptr);
  // The controller from the main screens resets to the world's start view.
  auto* controller = Camera::main()->GetComponent<UnifiedCameraController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->initialZoom, 15);
  worlds->SaveCurrentWorld();
  EXPECT_EQ(OnDisk().creatures.size(), 28u);
}

// The start-up opens the screens' font files; from the first frame on no
// frame opens one: not the main screens, not the consent dialog, not a
// world's entry and its screens, each frame drawn as a window would.
TEST_F(WorldScene, FontFilesAreOpenBeforeTheFirstFrameAndNoFrameOpensOne) {
  AppConfig config;
  config.headless = true;
  ASSERT_TRUE(Display::Open(config));
  StartupSequence::BeforeFirstSceneLoad();
  const size_t opened = TextEngine::FontFilesOpened();
  EXPECT_GT(opened, 0u);
  auto framesDrawn = [](int n) {
    for (int i = 0; i < n; ++i) {
      Engine::Step();
      Graphics::RenderNow();
    }
  };
  BuildWorldScene({});
  StartupSequence::AfterFirstSceneLoad(false);
  framesDrawn(60);
  Tap("PrivacyCanvas/PrivacyDialog/Button_同意");
  framesDrawn(30);
  WorldManager* worlds = WorldManager::Instance();
  ASSERT_NE(worlds, nullptr);
  worlds->askStartNumbers = false;
  ASSERT_TRUE(EnterFirstWorld(*worlds));
  framesDrawn(60);
  ASSERT_TRUE(worlds->IsWorldRunning());
  ASSERT_NE(GameObject::Find("GameUI"), nullptr);
  EXPECT_EQ(TextEngine::FontFilesOpened(), opened);
  Display::Close();
}

TEST_F(WorldScene, LaunchWithAStartNumberEntersTheFirstWorldWithItsOwnNumbers) {
  // The default tree count: only the trees are given, the creatures are the
  // world's own.
  WorldSceneOptions options;
  options.counts.trees = 5;
  Launch(options);
  WorldManager* worlds = WorldManager::Instance();
  ASSERT_NE(worlds, nullptr);
  Seconds(0.2);
  ASSERT_NE(SaveManager::Instance(), nullptr) << "consent counts as given for the run";
  EXPECT_EQ(GameObject::Find("PrivacyCanvas"), nullptr);
  ASSERT_NE(worlds->GetCurrentWorld(), nullptr);
  EXPECT_EQ(worlds->GetCurrentWorld()->worldName, "我的第一个世界");
  EXPECT_TRUE(worlds->IsWorldRunning());
  CreatureManager* registry = CreatureManager::Instance();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(registry->RedCount(), 3);
  EXPECT_EQ(registry->GreenCount(), 20);
  EXPECT_EQ(registry->YellowCount(), 5);
  EXPECT_EQ(FindObjectsOfType<Tree>().size(), 5u);
  EXPECT_EQ(registry->GetWorldSize(), (Vector2{10, 10}));
  EXPECT_NE(GameObject::Find("WorldBoundaries"), nullptr);
  EXPECT_TRUE(OnDisk().hasBeenInitialized) << "a new world starts at once, without a dialog";
}

TEST_F(WorldScene, AWorldStartMakesEachInWorldManagerOnceInItsOrder) {
  LogCapture log;
  WorldSceneOptions options;
  options.counts.trees = 5;
  Launch(options);
  Seconds(0.2);
  ASSERT_TRUE(WorldManager::Instance()->IsWorldRunning());
  for (const char* name : {"CreatureManager", "InteractionManager", "CreatureSelector",
                           "MissionSystem", "GameEventSystem", "MobileInputHandler",
                           "MessageDisplay", "TutorialManager", "WorldShopManager",
                           "PopulationSkillManager"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(GameObject::Find(name), nullptr);
  }
  const auto at = [&log](std::string_view text) {
    const auto& lines = log.lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text == text) return static_cast<int>(i);
    return -1;
  };
  const int selector = at("CreatureSelector已初始化");
  const int missions = at("MissionSystem 初始化完成");
  const int skills = at("PopulationSkillManager已初始化");
  ASSERT_GE(selector, 0);
  EXPECT_LT(selector, missions);
  EXPECT_LT(missions, skills);
}

TEST_F(WorldScene, CommandLineNumbersReplaceOnlyTheirOwnCounts) {
  WorldSceneOptions options;
  options.counts.red = 1;
  options.counts.yellow = 0;
  Launch(options);
  CreatureManager* registry = CreatureManager::Instance();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(registry->RedCount(), 1);
  EXPECT_EQ(registry->GreenCount(), 20);
  EXPECT_EQ(registry->YellowCount(), 0);
  EXPECT_EQ(FindObjectsOfType<Tree>().size(), 5u);
}

TEST_F(WorldScene, AfterTheLastDeathTheReturnButtonLeavesTheWorld) {
  WorldSceneOptions options;
  options.counts = {1, 0, 0, 2};
  Launch(options);
  WorldManager* worlds = WorldManager::Instance();
  ASSERT_NE(GameObject::Find("GameUI"), nullptr);
  std::vector<Creature*> creatures = FindObjectsOfType<Creature>();
  ASSERT_EQ(creatures.size(), 1u);
  creatures[0]->Die();
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  ASSERT_NE(GameObject::Find("GameOverCanvas/GameOverText"), nullptr);
  ASSERT_TRUE(worlds->GetCurrentWorld()->isExtinct);

  Tap("GameOverCanvas/ReturnButton");
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(GameObject::Find("GameOverCanvas"), nullptr);
  EXPECT_EQ(GameObject::Find("GameUI"), nullptr);
  EXPECT_EQ(CreatureManager::Instance(), nullptr);
  EXPECT_EQ(GameObject::CountWithTag("Tree"), 0u);
  EXPECT_FALSE(worlds->IsWorldRunning());
  ASSERT_NE(worlds->GetCurrentWorld(), nullptr) << "the left world stays current";
  WorldSaveData saved = OnDisk();
  EXPECT_TRUE(saved.isExtinct) << "so the next visit resets it";
  EXPECT_TRUE(saved.creatures.empty());
  EXPECT_EQ(saved.trees.size(), 2u) << "saved before the living things were removed";
  // Entering it again starts it afresh.
  EnterFirstWorld(*worlds);
  EXPECT_FALSE(worlds->GetCurrentWorld()->isExtinct);
  EXPECT_EQ(CreatureManager::Instance()->RedCount(), 1);
  EXPECT_NE(GameObject::Find("GameUI"), nullptr);
}

TEST_F(WorldScene, AnEmptyRegistryEntersNothing) {
  WorldManager* worlds = WorldManager::GetOrCreate();
  worlds->GetAllWorlds().clear();
  EXPECT_FALSE(EnterFirstWorld(*worlds));
  EXPECT_EQ(CreatureManager::Instance(), nullptr);
}

}  // namespace
}  // namespace vd
