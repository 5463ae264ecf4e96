#include "groups/group_layer.h"

#include "groups/group_coordinator.h"
#include "groups/species_group_behaviors.h"
#include "platform/game_object.h"
#include "platform/engine.h"
#include "simulation/creature.h"

namespace vd {

void GroupLayer::Awake() { Service<GroupBehaviorInstaller>::Provide(this, this); }

void GroupLayer::OnDestroy() { Service<GroupBehaviorInstaller>::Withdraw(this); }

GroupBehaviorInstaller::Installed GroupLayer::Install(Creature& creature) {
  GameObject* go = creature.gameObject();
  auto* coordinator = go->AddComponent<GroupBehaviorCoordinator>();
  switch (creature.creatureType) {
    case CreatureType::Red:
      go->AddComponent<RedGroupBehavior>();
      break;
    case CreatureType::Green:
      go->AddComponent<GreenGroupBehavior>();
      break;
    case CreatureType::Yellow:
      go->AddComponent<YellowGroupBehavior>();
      break;
  }
  return {coordinator, coordinator, coordinator, coordinator};
}

GroupLayer* GroupLayer::CreateInScene() {
  GameObject* go = GameObject::Create("GroupLayer");
  DontDestroyOnLoad(go);
  return go->AddComponent<GroupLayer>();
}

}  // namespace vd
