/*
 * CreateHud puts a WorldExit on a new object; that component offers itself as the exit service,
 * clears the world when asked, then destroys its own object, and OnDestroy withdraws the service.
 */
#include "world_exit.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/species.h"
#include "worlds/world_manager.h"

namespace vd {

void WorldExit::Awake() {
  Service<WorldExitSource>::Provide(this, this);
}

void WorldExit::OnDestroy() {
  Service<WorldExitSource>::Withdraw(this);
}

void WorldExit::ExitWorld() {
  // The time scale outlives the world, so a changed speed would carry over to the main screens.
  Time::SetTimeScale(1);
  WorldManager* worlds = WorldManager::Instance();
  // Runs before the destroy calls, while the registry and creatures still exist.
  if (worlds) worlds->SaveCurrentWorld();
  if (CreatureManager* registry = CreatureManager::Instance()) Destroy(registry->gameObject());
  for (const SpeciesTraits& s : kSpecies)
    for (GameObject* go : GameObject::FindGameObjectsWithTag(s.name)) Destroy(go);
  for (const char* tag : {"Tree", "Egg", "Fruit"})
    for (GameObject* go : GameObject::FindGameObjectsWithTag(tag)) Destroy(go);
  // Without a world manager nothing was saved, and only StartPanel is shown, if found.
  if (worlds) {
    worlds->ShowAllMainPanels();
  } else if (GameObject* start = GameObject::Find("StartPanel")) {
    start->SetActive(true);
  }
  Destroy(gameObject());
}

void WorldExitHud::Awake() {
  Service<WorldHudFactory>::Provide(this, this);
}

void WorldExitHud::OnDestroy() {
  Service<WorldHudFactory>::Withdraw(this);
}

void WorldExitHud::CreateHud() {
  GameObject::Create("GameUI")->AddComponent<WorldExit>();
}

}  // namespace vd
