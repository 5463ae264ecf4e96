/*
 * Sets up the main scene and then keeps its diamond label current. Waking registers the object as
 * the provider of the main screens; Start secures a camera and a world manager, clears old UI and
 * lets the screen builder create the new one. Later calls to hide or show the panels come in
 * through that registration.
 */
#include "ui/game_scene.h"

#include <fmt/format.h>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "simulation/simulation_services.h"
#include "simulation/world_camera.h"
#include "ui/main_scene_screens.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd {

Camera* GameScene::CreateMainCamera() {
  Camera* camera = WorldCamera::CreateMain();
  camera->backgroundColor = Color(0.9f, 0.9f, 0.9f, 1);
  camera->orthographic = true;
  camera->orthographicSize = 5;
  camera->nearClipPlane = -10;
  camera->farClipPlane = 10;
  return camera;
}

GameScene* GameScene::CreateInScene() {
  return GameObject::Create(kSceneName)->AddComponent<GameScene>();
}

void GameScene::Awake() {
  Service<MainScreens>::Provide(this, this);
}

void GameScene::OnDestroy() {
  Service<MainScreens>::Withdraw(this);
}

void GameScene::DestroyExistingUI() {
  // Only what belongs to the scene: a canvas kept across scene changes is not
  // the main screen's to clear.
  for (Canvas* canvas : FindObjectsOfType<Canvas>())
    if (!canvas->gameObject()->persistent()) Destroy(canvas->gameObject());
  for (EventSystem* events : FindObjectsOfType<EventSystem>())
    if (!events->gameObject()->persistent()) Destroy(events->gameObject());
}

void GameScene::Start() {
  if (!Camera::main()) {
    Log::Warning("GameScene: 主相机不存在，正在创建...");
    CreateMainCamera();
  }
  if (!WorldManager::Instance()) WorldManager::GetOrCreate();
  // Clearing must come before building: it takes every canvas and event system that is not
  // persistent, so run afterwards it would remove the new screens too.
  DestroyExistingUI();
  screens_ = AddMainSceneScreens(*gameObject());
  if (screens_) screens_->CreateAllUI(*this);
}

void GameScene::Update() {
  Text* label = diamondText.Get();
  SaveManager* account = SaveManager::Instance();
  if (!label || !account) return;
  // Formatted only when the count moved: a steady frame allocates nothing.
  int32_t diamonds = account->gameData.diamondCount;
  // The empty check forces the first write: an account with 0 diamonds already equals the initial
  // lastDiamonds_. Comparing the label's own text also restores it when the label was replaced or
  // changed elsewhere.
  if (!shownDiamonds_.empty() && diamonds == lastDiamonds_ && label->text == shownDiamonds_)
    return;
  lastDiamonds_ = diamonds;
  shownDiamonds_ = fmt::format("钻石: {0}", diamonds);
  if (label->text != shownDiamonds_) label->text = shownDiamonds_;
}

void GameScene::SetShown(const Ref<GameObject>& panel, bool shown) {
  if (GameObject* go = panel.Get()) go->SetActive(shown);
}

void GameScene::HideMainPanels() {
  MainPanelsByName::Hide();
}

void GameScene::ShowMainPanels() {
  MainPanelsByName::Show();
  if (screens_) screens_->OnMainScreensShown();
}

}  // namespace vd
