// A launch of the game's start-up as the app runs it, on a clean engine: the
// crash reporter's object, the main scene "GameScene" with its controller,
// then the launcher hook. Relaunch() is the next start of the app: the
// engine, the stored settings in memory and the cached device id are gone,
// the data folder stays.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "screen_taps.h"
#include "startup/device_id_manager.h"
#include "startup/privacy_config.h"
#include "startup/startup_sequence.h"
#include "test_support.h"
#include "ui/game_scene.h"
#include "ui_common/ui_common.h"

namespace vd::test {

class StartupTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    DeviceIDManager::ClearCache();
  }
  void TearDown() override {
    ResetAllState();  // the objects end before the settings below go
    PrivacyConfig::Replace(std::nullopt);
    DeviceIDManager::ClearCache();
    EngineTest::TearDown();
  }

  static void Launch(bool consentForThisRun = false) {
    SceneManager::Register(GameScene::kSceneName, [] { GameScene::CreateInScene(); });
    StartupSequence::BeforeFirstSceneLoad();
    SceneManager::LoadSceneNow(GameScene::kSceneName);
    StartupSequence::AfterFirstSceneLoad(consentForThisRun);
  }
  // A capture given goes on listening across the relaunch, which drops
  // every log sink of the last run.
  void Relaunch(bool consentForThisRun = false, LogCapture* listening = nullptr) {
    StartFresh();
    if (listening) listening->Resume();
    DeviceIDManager::ClearCache();
    Engine::AddPreFrameHook(Input::BeginFrame);
    Launch(consentForThisRun);
  }
  // Frames until `path` names an active object, at most `seconds` of them.
  static GameObject* FramesUntil(const char* path, double seconds = 1) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (GameObject* go = GameObject::Find(path)) return go;
      Frames(1);
    }
    return GameObject::Find(path);
  }
  static Vector2 CentreOf(const char* path) {
    GameObject* go = GameObject::Find(path);
    EXPECT_NE(go, nullptr) << path;
    if (!go) return {};
    Canvas::ForceUpdateCanvases();
    return go->GetComponent<RectTransform>()->screenRect().center();
  }
  static void TapAt(Vector2 p) { test::TapAt(p); }
  static void Tap(const char* path) { TapAt(CentreOf(path)); }
};

}  // namespace vd::test
