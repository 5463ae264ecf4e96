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
// "BottomButtons", "DiamondDisplay", "ShopButton" and "SettingButton". Lookups by name see inactive objects
// too, since hidden panels are deactivated ones.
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

namespace MainPanelsByName {
// The first object of that name, active or not, that is not being
// destroyed; depth first from the scene's roots.
GameObject* Find(std::string_view name);
void Hide();
void Show();
}  // namespace MainPanelsByName

// Through the screens' provider when there is one, else by name.
void HideMainScreens();
void ShowMainScreens();

}  // namespace vd
