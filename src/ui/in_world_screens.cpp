#include "ui/in_world_screens.h"

#include "interaction/camera_rig.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "progression/dna_manager.h"
#include "progression/game_event_system.h"
#include "progression/mission_system.h"
#include "progression/population_skill_manager.h"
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
  dialog->OnStartWorld = std::move(onStart);
  dialog->OnCancel = std::move(onCancel);
}

void InWorldScreens::CreateMissingManagers() {
  CameraRig::CreateMissingManagers();
  // Each with its screen beside it on the same object, so the screen sees
  // the system's state of the same frame and goes with it.
  if (!MissionSystem::Instance()) {
    GameObject* go = GameObject::Create("MissionSystem");
    go->AddComponent<MissionSystem>();
    go->AddComponent<MissionPanel>();
  }
  if (!GameEventSystem::Instance()) {
    GameObject* go = GameObject::Create("GameEventSystem");
    go->AddComponent<GameEventSystem>();
    go->AddComponent<EventOverlay>();
  }
  if (!MessageDisplay::Instance()) GameObject::Create("MessageDisplay")->AddComponent<MessageDisplay>();
  if (!TutorialManager::Instance())
    GameObject::Create("TutorialManager")->AddComponent<TutorialManager>();
  if (!WorldShopManager::Instance())
    GameObject::Create("WorldShopManager")->AddComponent<WorldShopManager>();
  if (!PopulationSkillManager::Instance()) {
    GameObject::Create("PopulationSkillManager")->AddComponent<PopulationSkillManager>();
    Log::Info("PopulationSkillManager已初始化");
  }
}

bool InWorldScreens::ReadDna(float& dna, PerSpecies<SpeciesLevels>& levels) const {
  DNAManager* m = DNAManager::Instance();
  if (!m) return false;
  dna = m->currentDNA;
  levels = m->GetAllLevels();
  return true;
}

void InWorldScreens::RestoreDna(float dna, const PerSpecies<SpeciesLevels>& levels) {
  DNAManager::GetOrCreate()->SetDNAData(dna, levels);
}

}  // namespace vd
