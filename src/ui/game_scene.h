// GameScene: the controller of the main scene "GameScene", the one object the
// scene is authored with.
//
// On its first frame it builds the main scene: the main camera when there is
// none, the world manager (which reads "worlds.json" and makes the default
// world on a first launch), then, after clearing away any canvas and event
// system already there, the screen set through the screen builder
// (main_scene_screens.h), which fills the panel references below. This does
// not wait for the privacy decision: the consent dialog is drawn above the
// finished main screen.
//
// Every frame it writes "钻石: " and the account's diamond count into the
// diamond label, once both the label and the save manager exist (the save
// manager comes only after the privacy decision). The text is assigned only
// when it changes, so a steady label is not laid out again.
//
// It is also the main screens' provider for a world visit: hiding and showing
// go by the panels' object names, and showing tells the screen builder so
// the world card is current again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "worlds/main_screens.h"

namespace vd {

class Camera;
class GameObject;
class MainSceneScreens;
class Text;

class GameScene : public Component, public MainScreens {
 public:
  static constexpr const char* kSceneName = "GameScene";

  // Panel roots and the diamond label, filled by the screen builder.
  Ref<GameObject> worldPanel, shopPanel, settingPanel, recordPanel, rankingPanel, helpPanel,
      updateLogPanel, randomEventsPanel;
  Ref<Text> diamondText;

  // Each only shows or hides its panel's root; a missing panel is skipped.
  void OpenWorldPanel() { SetShown(worldPanel, true); }
  void CloseWorldPanel() { SetShown(worldPanel, false); }
  void OpenShopPanel() { SetShown(shopPanel, true); }
  void CloseShopPanel() { SetShown(shopPanel, false); }
  void OpenSettingPanel() { SetShown(settingPanel, true); }
  void CloseSettingPanel() { SetShown(settingPanel, false); }
  void OpenRecordPanel() { SetShown(recordPanel, true); }
  void CloseRecordPanel() { SetShown(recordPanel, false); }
  void OpenRankingPanel() { SetShown(rankingPanel, true); }
  void CloseRankingPanel() { SetShown(rankingPanel, false); }
  void OpenHelpPanel() { SetShown(helpPanel, true); }
  void CloseHelpPanel() { SetShown(helpPanel, false); }
  void OpenUpdateLogPanel() { SetShown(updateLogPanel, true); }
  void CloseUpdateLogPanel() { SetShown(updateLogPanel, false); }
  void OpenRandomEventsPanel() { SetShown(randomEventsPanel, true); }
  void CloseRandomEventsPanel() { SetShown(randomEventsPanel, false); }

  // The screen builder added on the first frame; null when the game has none.
  MainSceneScreens* screens() const { return screens_; }

  // The main camera as the main scene makes it when the scene brings none:
  // light grey, orthographic, half its view 5 units high, depths -10 to 10.
  static Camera* CreateMainCamera();

  // Creates the scene's authored object: "GameScene" with this controller.
  static GameScene* CreateInScene();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void HideMainPanels() override;
  void ShowMainPanels() override;

 private:
  static void SetShown(const Ref<GameObject>& panel, bool shown);
  static void DestroyExistingUI();

  MainSceneScreens* screens_ = nullptr;  // a component on this object
  std::string shownDiamonds_;
  int32_t lastDiamonds_ = 0;
};

}  // namespace vd
