// The main screens as a world visit sees them: switched off when a world
// starts, back on when the player leaves it.
//
// The screens provide MainScreens once they exist
// (Service<MainScreens>::Provide). Until then, and whenever no provider is
// there, the main panels are found by the object names the screens are
// built with, which stay their interface: the root canvas "Canvas" and its
// direct children, "StartPanel", the panel roots ("WorldPanel", "ShopPanel",
// "SettingPanel", "RecordPanel", "RankingPanel", "HelpPanel",
// "UpdateLogPanel", "RandomEventsPanel", "EvolutionPanel") and the controls
// "BottomButtons", "DiamondDisplay", "ShopButton" and "SettingButton". Lookups by name see inactive
// objects too, since hidden panels are deactivated ones.
#pragma once

#include <string_view>

#include "platform/game_object.h"

namespace vd {

class MainScreens {
 public:
  virtual ~MainScreens() = default;
  // Every main panel and control off.
  virtual void HideMainPanels() = 0;
  // The start panel and the always-present controls on, the panels that
  // open on demand closed.
  virtual void ShowMainPanels() = 0;
};

// The main screens' objects that a visit switches, each found by the name
// it is built with (the enumerator's own).
enum class MainPanel {
  Canvas,
  StartPanel,
  WorldPanel,
  ShopPanel,
  SettingPanel,
  RecordPanel,
  RankingPanel,
  HelpPanel,
  UpdateLogPanel,
  RandomEventsPanel,
  EvolutionPanel,
  BottomButtons,
  DiamondDisplay,
  ShopButton,
  SettingButton,
};

// A running world's own screens, destroyed when the main screens come back:
// the HUD's object, its canvas (hud_canvas.h), the start-world dialog and
// the in-world settings canvas.
enum class WorldScreen { GameUI, GameCanvas, WorldSettingsPanel, SettingsCanvas };

namespace MainPanelsByName {
// The object names, which stay the screens' interface.
const char* NameOf(MainPanel panel);
const char* NameOf(WorldScreen screen);
// The first object of that name, active or not, that is not being
// destroyed; depth first from the scene's roots.
GameObject* Find(std::string_view name);
GameObject* Find(MainPanel panel);
GameObject* Find(WorldScreen screen);
void Hide();
void Show();
}  // namespace MainPanelsByName

// Through the screens' provider when there is one, else by name.
void HideMainScreens();
void ShowMainScreens();

}  // namespace vd
