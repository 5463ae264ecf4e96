// GameSceneUICreator: builds the out-of-world screens in code, once, when the
// main scene starts, and runs the world card, the create-world dialog and the
// random-events cards.
//
// CreateAllUI makes, in this order, the canvas "Canvas" (scaled from
// 1920x1080, matching the height), the main screen "StartPanel" and the eight
// panels "WorldPanel", "ShopPanel", "SettingPanel", "RecordPanel",
// "RankingPanel", "HelpPanel", "UpdateLogPanel" and "RandomEventsPanel",
// each hidden and a later child of the canvas than everything before it, so a
// later panel draws above an earlier one; last comes the hidden message line
// "SaveStatusLine" that says when saves fail (save_failure_notice.h). Object
// names are what other screens and the world lifecycle find these objects
// by; they never change.
//
// The world card reads the world manager's live list. It is drawn from that
// list a frame and 0.1 s after creation, whenever the main screens come back
// after a world visit, and after a world is deleted in the world panel; each
// time it stays on the world it showed while that world exists (otherwise the
// index is clamped into the list), so "进入世界" always enters the world whose
// name the card shows.
//
// A world name is any text the player typed or the file held: it is shown
// as written (no markup is interpreted in it), and a name too long for its
// box is cut at the box.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "simulation/game_enums.h"
#include "ui/main_scene_screens.h"
#include "worlds/save_data.h"

namespace vd {

class Button;
class GameObject;
class GameScene;
class Image;
class Text;

class GameSceneUICreator : public Component, public MainSceneScreens {
 public:
  static constexpr float DESIGN_WIDTH = 1920;
  static constexpr float DESIGN_HEIGHT = 1080;

  // The latest creator made (kept in the game's context); null once it is
  // gone.
  static GameSceneUICreator* Instance();

  std::map<std::string, Ref<GameObject>> panels;
  int currentWorldIndex = 0;
  Ref<GameObject> worldCardObj;
  Ref<Image> worldCardBg;
  Ref<Text> worldNameText, worldInfoText;
  Ref<GameObject> enterWorldButton, createWorldButton;

  // The create-world dialog's state between its steps.
  Ref<GameObject> currentWorldCreationDialog;
  std::string pendingWorldName;
  GameMode pendingGameMode = GameMode::Normal;
  int pendingWorldSize = 0;
  // The seed typed on step 1; none: the new world draws its own.
  std::optional<uint64_t> pendingWorldSeed;

  // The random-events panel: positive, negative and rules cards.
  std::vector<Ref<GameObject>> categoryCards;
  int currentCategoryIndex = 0;
  Ref<Text> categoryIndexText;

  void Awake() override;

  void CreateAllUI(GameScene& scene) override;
  // Back from a world: the card shows the world just played, whether it was
  // entered from the card, the world list or a new world's dialog.
  void OnMainScreensShown() override;

  // The world list the card reads: the world manager's own list once the
  // card has been refreshed, else an empty one.
  const std::vector<WorldSaveData>& availableWorlds() const;
  // The id of the world the card shows; empty when it shows none.
  const std::string& shownWorldId() const { return shownWorldId_; }

  void RefreshWorldList();
  void UpdateWorldDisplay();
  void SwitchWorld(int direction);
  void EnterSelectedWorld();
  static std::string FormatPlayTime(float seconds);
  // The record panel's text for these figures.
  static std::string RecordText(const PlayerRecords& records);
  // A typed seed: empty text is none (the world draws one); a whole number
  // from 0 to 2^64 - 1, spaces around it allowed, is that seed; anything
  // else is refused (false).
  static bool ParseTypedSeed(std::string_view text, std::optional<uint64_t>& seed);

  // The create-world dialog; `host`'s parent receives it.
  void ShowWorldNameStep(GameObject* host);
  void ShowGameModeStep(GameObject* host);
  void ShowWorldSizeStep(GameObject* host);

  void ShowCategoryCard(int index);
  void SwitchCategoryCard(int direction);

 private:
  Ref<Button> leftArrow_, rightArrow_;
  void CreateCanvas();
  void CreateStartPanel(GameScene& scene);
  void CreateWorldPanel(GameScene& scene);
  void CreateShopPanel(GameScene& scene);
  void CreateSettingPanel(GameScene& scene);
  void CreateInfoPanels(GameScene& scene);
  void CreateRandomEventsPanel(GameScene& scene);
  Routine RefreshWorldListAfterFirstFrame();
  GameObject* BeginWizardStep(GameObject* host, const char* title, const char* subtitle);
  void CreateWorldFromDialog();

  Ref<GameObject> canvas_;
  bool refreshed_ = false;  // the card reads the manager's list from now on
  std::string shownWorldId_;
  // The step-3 controls that tell the player why nothing was created.
  Ref<Text> fundsMessage_;
};

}  // namespace vd
