// The main panels switched by their object names, and the choice between
// that and the screens' own provider.
#include "worlds/main_screens.h"

#include <algorithm>
#include <iterator>

#include "platform/engine.h"
#include "platform/log.h"
#include "simulation/simulation_services.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

// Indexed by the MainPanel value, so the order must match the enum. The assertion below catches a
// wrong number of names but not two that are swapped.
constexpr const char* kMainPanelNames[] = {
    "Canvas",         "StartPanel",    "WorldPanel",     "ShopPanel",      "SettingPanel",
    "RecordPanel",    "RankingPanel",  "HelpPanel",      "UpdateLogPanel", "RandomEventsPanel",
    "EvolutionPanel", "BottomButtons", "DiamondDisplay", "ShopButton",     "SettingButton"};
static_assert(std::size(kMainPanelNames) == static_cast<size_t>(MainPanel::SettingButton) + 1);

constexpr const char* kWorldScreenNames[] = {"GameUI", HudCanvas::kName, "WorldSettingsPanel",
                                             "SettingsCanvas"};
static_assert(std::size(kWorldScreenNames) == static_cast<size_t>(WorldScreen::SettingsCanvas) + 1);

// Searches depth first, a parent before its children, and the first match wins. An object about to
// be destroyed is skipped with its whole subtree, so a dying panel cannot hide a live one of the
// same name.
GameObject* FindIn(GameObject* go, std::string_view name) {
  if (!go || go->destroyPending()) return nullptr;
  if (go->name() == name) return go;
  for (Transform* child : go->transform().children())
    if (GameObject* hit = FindIn(child->gameObject(), name)) return hit;
  return nullptr;
}

}  // namespace

namespace MainPanelsByName {

const char* NameOf(MainPanel panel) {
  return kMainPanelNames[static_cast<size_t>(panel)];
}
const char* NameOf(WorldScreen screen) {
  return kWorldScreenNames[static_cast<size_t>(screen)];
}

// Active state is not looked at, which is what lets Show find the panels that Hide switched off.
GameObject* Find(std::string_view name) {
  for (GameObject* root : Engine::roots())
    if (GameObject* hit = FindIn(root, name)) return hit;
  return nullptr;
}

GameObject* Find(MainPanel panel) {
  return Find(NameOf(panel));
}
GameObject* Find(WorldScreen screen) {
  return Find(NameOf(screen));
}

// Switches off the canvas's direct children and leaves the canvas object itself as it is.
void Hide() {
  if (GameObject* canvas = Find(MainPanel::Canvas))
    for (Transform* child : canvas->transform().children()) child->gameObject()->SetActive(false);
  // These are also looked up by name across the whole scene, so they go dark even when they do not
  // sit directly under the canvas.
  for (MainPanel panel : {MainPanel::WorldPanel, MainPanel::ShopPanel, MainPanel::SettingPanel,
                          MainPanel::BottomButtons, MainPanel::DiamondDisplay,
                          MainPanel::ShopButton, MainPanel::SettingButton})
    if (GameObject* go = Find(panel)) go->SetActive(false);
}

void Show() {
  if (GameObject* canvas = Find(MainPanel::Canvas)) {
    // Every panel that opens on demand comes back closed, the random-events
    // panel included (left out, it would open on the way back from a world).
    static constexpr MainPanel kClosed[] = {
        MainPanel::WorldPanel,     MainPanel::ShopPanel,         MainPanel::SettingPanel,
        MainPanel::RecordPanel,    MainPanel::RankingPanel,      MainPanel::HelpPanel,
        MainPanel::UpdateLogPanel, MainPanel::RandomEventsPanel, MainPanel::EvolutionPanel};
    for (Transform* child : canvas->transform().children()) {
      GameObject* go = child->gameObject();
      // Decided by name, so a canvas child that is not in kClosed is switched on, including one
      // that was off before Hide.
      bool closed = std::any_of(std::begin(kClosed), std::end(kClosed),
                                [go](MainPanel panel) { return go->name() == NameOf(panel); });
      go->SetActive(!closed);
    }
  }
  for (MainPanel panel : {MainPanel::BottomButtons, MainPanel::ShopButton, MainPanel::SettingButton,
                          MainPanel::DiamondDisplay})
    if (GameObject* go = Find(panel)) go->SetActive(true);
  // Looked up separately so that the start panel comes up even when it is not a direct child of
  // the canvas, or no canvas is found.
  if (GameObject* start = Find(MainPanel::StartPanel)) {
    start->SetActive(true);
    Log::Info("显示StartPanel");
  }
}

}  // namespace MainPanelsByName

// A registered MainScreens service takes over completely; switching by name is the fallback when
// there is none. ShowMainScreens makes the same choice anew at its own call.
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
