// The main scene's controller: what its first frame builds, its panel
// operations and the diamond label it keeps current.
#include "ui/game_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "test_support.h"
#include "ui_common/ui_common.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

// Adds nothing to the engine fixture; it gives these tests a suite name of their own.
class GameSceneTest : public test::EngineTest {};

TEST_F(GameSceneTest, FirstFrameMakesTheCameraAndTheWorldRegistryAndClearsOldScreens) {
  // Left in the scene from before: a canvas and an event system, and one
  // kept across scene changes that is not the scene's to clear.
  UI::CreateCanvas("OldCanvas", 0, 1);
  // Held by Ref and not by pointer, because the object is expected to be destroyed and the handle
  // is then tested for it.
  Ref<GameObject> oldEvents(UI::EnsureEventSystem());
  Canvas* kept = UI::CreateCanvas("KeptCanvas", 5, 1);
  DontDestroyOnLoad(kept->gameObject());
  // Capturing starts before the scene is created, so no warning from its creation or first frame
  // is missed.
  LogCapture log;
  GameScene::CreateInScene();
  Frames(1);

  EXPECT_TRUE(log.Contains(LogLevel::Warning, "GameScene: 主相机不存在，正在创建..."));
  Camera* cam = Camera::main();
  // Stops the test here if there is no camera, since the checks below dereference it.
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->gameObject()->name(), "Main Camera");
  EXPECT_EQ(cam->gameObject()->tag(), "MainCamera");
  EXPECT_EQ(cam->backgroundColor, Color(0.9f, 0.9f, 0.9f, 1));
  EXPECT_TRUE(cam->orthographic);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5);
  // A near plane behind the camera works because the projection is orthographic; a perspective one
  // needs a positive distance.
  EXPECT_FLOAT_EQ(cam->nearClipPlane, -10);
  EXPECT_FLOAT_EQ(cam->farClipPlane, 10);
  EXPECT_EQ(cam->transform().position(), (Vector3{0, 0, -10}));
  EXPECT_NE(cam->gameObject()->GetComponent<AudioListener>(), nullptr);

  WorldManager* worlds = WorldManager::Instance();
  ASSERT_NE(worlds, nullptr);
  // With no saved list the registry starts with one default world and writes it to storage at
  // once, without waiting for a later save.
  ASSERT_EQ(worlds->GetAllWorlds().size(), 1u);
  EXPECT_EQ(worlds->GetAllWorlds()[0].worldName, "我的第一个世界");
  EXPECT_TRUE(Storage::Exists("worlds.json"));

  EXPECT_EQ(GameObject::Find("OldCanvas"), nullptr);
  EXPECT_FALSE(oldEvents) << "the screens bring their own event system";
  EXPECT_NE(GameObject::Find("KeptCanvas"), nullptr);
}

TEST_F(GameSceneTest, ASceneThatBringsItsCameraKeepsIt) {
  GameObject* go = GameObject::Create("Main Camera");
  // The tag is set before the first frame, so the controller already finds a main camera when it
  // looks for one.
  go->SetTag("MainCamera");
  Camera* own = go->AddComponent<Camera>();
  LogCapture log;
  GameScene::CreateInScene();
  Frames(1);
  // Compares the pointers, so a replacement camera with the same name and tag would fail.
  EXPECT_EQ(Camera::main(), own);
  EXPECT_FALSE(log.Contains("主相机不存在"));
}

TEST_F(GameSceneTest, EachOperationShowsOrHidesOnlyItsPanel) {
  GameScene* scene = GameScene::CreateInScene();
  Frames(1);
  // Each panel by its field and its two operations.
  struct Case {
    const char* name;
    // A reference to the scene's own field. Assigning through it changes the scene even though the
    // Case is const, because const does not reach through a reference member.
    Ref<GameObject>& panel;
    std::function<void()> open, close;
  };
  GameScene& g = *scene;
  const Case cases[] = {
      {"WorldPanel", g.worldPanel, [&g] { g.OpenWorldPanel(); }, [&g] { g.CloseWorldPanel(); }},
      {"ShopPanel", g.shopPanel, [&g] { g.OpenShopPanel(); }, [&g] { g.CloseShopPanel(); }},
      {"SettingPanel", g.settingPanel, [&g] { g.OpenSettingPanel(); },
       [&g] { g.CloseSettingPanel(); }},
      {"RecordPanel", g.recordPanel, [&g] { g.OpenRecordPanel(); },
       [&g] { g.CloseRecordPanel(); }},
      {"RankingPanel", g.rankingPanel, [&g] { g.OpenRankingPanel(); },
       [&g] { g.CloseRankingPanel(); }},
      {"HelpPanel", g.helpPanel, [&g] { g.OpenHelpPanel(); }, [&g] { g.CloseHelpPanel(); }},
      {"UpdateLogPanel", g.updateLogPanel, [&g] { g.OpenUpdateLogPanel(); },
       [&g] { g.CloseUpdateLogPanel(); }},
      {"RandomEventsPanel", g.randomEventsPanel, [&g] { g.OpenRandomEventsPanel(); },
       [&g] { g.CloseRandomEventsPanel(); }},
  };
  // Missing panels are skipped.
  for (const Case& c : cases) {
    // Nothing is asserted in this pass; it succeeds if the operations run through before the
    // test's own panels are assigned.
    c.open();
    c.close();
  }
  std::vector<GameObject*> panels;
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create(c.name);
    // All panels start hidden, so the one just opened must be the single active one.
    go->SetActive(false);
    c.panel = go;
    panels.push_back(go);
  }
  size_t i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    // Looks at all the panels after each opening, not just the expected one. With ShopPanel open i
    // is 1, so index 1 must be active and the others not.
    for (size_t j = 0; j < panels.size(); ++j) EXPECT_EQ(panels[j]->activeSelf(), i == j) << j;
    c.close();
    EXPECT_FALSE(panels[i]->activeSelf());
    ++i;
  }
}

TEST_F(GameSceneTest, DiamondLabelFollowsTheAccountOnceBothExist) {
  GameScene* scene = GameScene::CreateInScene();
  GameObject* label = UI::CreateObject("DiamondText", static_cast<GameObject*>(nullptr));
  Text* text = UI::CreateSafeTextComponent(label, "💎 钻石: 0", 20);
  Frames(1);  // the screens hand over their own label on the first frame
  // Assigned after the first frame, otherwise the screens would overwrite the field with their own
  // label.
  scene->diamondText = text;
  Frames(2);
  // The starting text has an emoji that the controller's format lacks, so an early update would
  // show even with a count of 0.
  EXPECT_EQ(text->text, "💎 钻石: 0") << "no account before the privacy decision";
  SaveManager* account = SaveManager::GetOrCreate();
  Frames(1);
  // The expected text is built from the account, so the test does not depend on the starting
  // balance.
  EXPECT_EQ(text->text, "钻石: " + std::to_string(account->gameData.diamondCount));
  account->gameData.diamondCount = 1234;
  Frames(1);
  EXPECT_EQ(text->text, "钻石: 1234");
  // The count stays the same here, so a controller that wrote the label only when the count
  // changed would leave this text standing.
  text->text = "changed elsewhere";
  Frames(1);
  EXPECT_EQ(text->text, "钻石: 1234");
}

}  // namespace
}  // namespace vd
