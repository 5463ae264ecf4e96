// The main panels switched by their object names, and the choice between
// that and the screens' own provider.
#include "worlds/main_screens.h"

#include <algorithm>
#include <iterator>

#include "platform/engine.h"
#include "platform/log.h"
#include "simulation/simulation_services.h"

namespace vd {
namespace {

GameObject* FindIn(GameObject* go, std::string_view name) {
  if (!go || go->destroyPending()) return nullptr;
  if (go->name() == name) return go;
  for (Transform* child : go->transform().children())
    if (GameObject* hit = FindIn(child->gameObject(), name)) return hit;
  return nullptr;
}

}  // namespace

namespace MainPanelsByName {

GameObject* Find(std::string_view name) {
  for (GameObject* root : Engine::roots())
    if (GameObject* hit = FindIn(root, name)) return hit;
  return nullptr;
}

void Hide() {
  if (GameObject* canvas = Find("Canvas"))
    for (Transform* child : canvas->transform().children()) child->gameObject()->SetActive(false);
  for (const char* name : {"WorldPanel", "ShopPanel", "SettingPanel", "BottomButtons",
                           "DiamondDisplay", "ShopButton", "SettingButton"})
    if (GameObject* go = Find(name)) go->SetActive(false);
}

void Show() {
  if (GameObject* canvas = Find("Canvas")) {
    // Every panel that opens on demand comes back closed, the random-events
    // panel included (left out, it would open on the way back from a world).
    static constexpr std::string_view kClosed[] = {
        "WorldPanel", "ShopPanel",      "SettingPanel",      "RecordPanel",   "RankingPanel",
        "HelpPanel",  "UpdateLogPanel", "RandomEventsPanel", "EvolutionPanel"};
    for (Transform* child : canvas->transform().children()) {
      GameObject* go = child->gameObject();
      bool closed =
          std::find(std::begin(kClosed), std::end(kClosed), go->name()) != std::end(kClosed);
      go->SetActive(!closed);
    }
  }
  for (const char* name : {"BottomButtons", "ShopButton", "SettingButton", "DiamondDisplay"})
    if (GameObject* go = Find(name)) go->SetActive(true);
  if (GameObject* start = Find("StartPanel")) {
    start->SetActive(true);
    Log::Info("显示StartPanel");
  }
}

}  // namespace MainPanelsByName

void HideMainScreens() {
  if (MainScreens* screens = Service<MainScreens>::Get())
    screens->HideMainPanels();
  else
    MainPanelsByName::Hide();
}

void ShowMainScreens() {
  if (MainScreens* screens = Service<MainScreens>::Get())
    screens->ShowMainPanels();
  else
    MainPanelsByName::Show();
}

}  // namespace vd
