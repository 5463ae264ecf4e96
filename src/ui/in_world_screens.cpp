#include "ui/in_world_screens.h"

#include "interaction/creature_selector.h"
#include "interaction/interaction_manager.h"
#include "interaction/mobile_input_handler.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "progression/dna_manager.h"
#include "progression/game_event_system.h"
#include "progression/mission_system.h"
#include "progression/population_skill_manager.h"
#include "simulation/creature_manager.h"
#include "ui/event_overlay.h"
#include "ui/game_ui.h"
#include "ui/mission_panel.h"
#include "ui/tutorial_manager.h"
#include "ui/world_settings_panel.h"
#include "ui/world_shop_manager.h"
#include "ui_common/message_display.h"

namespace vd {

void InWorldScreens::Awake() {
  Service<WorldHudFactory>::Provide(this, this);
  Service<StartWorldDialog>::Provide(this, this);
  Service<InWorldManagerFactory>::Provide(this, this);
  Service<WorldDnaStore>::Provide(this, this);
}

void InWorldScreens::OnDestroy() {
  // Must mirror Awake: a service left out here would stay registered after this component is gone.
  Service<WorldHudFactory>::Withdraw(this);
  Service<StartWorldDialog>::Withdraw(this);
  Service<InWorldManagerFactory>::Withdraw(this);
  Service<WorldDnaStore>::Withdraw(this);
}

InWorldScreens* InWorldScreens::CreateInScene() {
  GameObject* go = GameObject::Create("InWorldScreens");
  DontDestroyOnLoad(go);
  return go->AddComponent<InWorldScreens>();
}

void InWorldScreens::CreateHud() {
  GameObject::Create("GameUI")->AddComponent<GameUI>();
}

void InWorldScreens::Show(StartCallback onStart, std::function<void()> onCancel) {
  auto* dialog = GameObject::Create("WorldSettingsPanel")->AddComponent<WorldSettingsPanel>();
  // The callbacks are set only after AddComponent has returned, so nothing that runs while the
  // component is being added may count on them.
  dialog->OnStartWorld = std::move(onStart);
  dialog->OnCancel = std::move(onCancel);
}

namespace {

// A manager of a world visit: whether one lives, how to make it on an
// object named after it, and what the log says when it is made.
struct InWorldManager {
  const char* name;
  bool (*exists)();
  void (*make)(GameObject& go);
  const char* madeLine = nullptr;
};

template <typename M>
bool Lives() {
  return M::Instance() != nullptr;
}

template <typename M, typename... Beside>
void Make(GameObject& go) {
  go.AddComponent<M>();
  (go.AddComponent<Beside>(), ...);
}

// In the order a world start makes them. The mission system and the event
// system each have their screen beside them on the same object, so the
// screen sees the system's state of the same frame and goes with it.
constexpr InWorldManager kInWorldManagers[] = {
    {"CreatureManager", Lives<CreatureManager>, Make<CreatureManager>},
    {"InteractionManager", Lives<InteractionManager>, Make<InteractionManager>},
    {"CreatureSelector", Lives<CreatureSelector>, Make<CreatureSelector>, "CreatureSelector已初始化"},
    {"MissionSystem", Lives<MissionSystem>, Make<MissionSystem, MissionPanel>},
    {"GameEventSystem", Lives<GameEventSystem>, Make<GameEventSystem, EventOverlay>},
    {"MobileInputHandler", Lives<MobileInputHandler>, Make<MobileInputHandler>},
    {"MessageDisplay", Lives<MessageDisplay>, Make<MessageDisplay>},
    {"TutorialManager", Lives<TutorialManager>, Make<TutorialManager>},
    {"WorldShopManager", Lives<WorldShopManager>, Make<WorldShopManager>},
    {"PopulationSkillManager", Lives<PopulationSkillManager>, Make<PopulationSkillManager>,
     "PopulationSkillManager已初始化"},
};

}  // namespace

void InWorldScreens::CreateMissingManagers() {
  for (const InWorldManager& m : kInWorldManagers) {
    if (m.exists()) continue;
    m.make(*GameObject::Create(m.name));
    if (m.madeLine) Log::Info("{0}", m.madeLine);
  }
}

bool InWorldScreens::ReadDna(float& dna, PerSpecies<SpeciesLevels>& levels) const {
  DNAManager* m = DNAManager::Instance();
  // Without a manager both outputs keep the caller's values, so they mean something only when the
  // result is true.
  if (!m) return false;
  dna = m->currentDNA;
  levels = m->GetAllLevels();
  return true;
}

void InWorldScreens::RestoreDna(float dna, const PerSpecies<SpeciesLevels>& levels) {
  DNAManager::GetOrCreate()->SetDNAData(dna, levels);
}

}  // namespace vd
