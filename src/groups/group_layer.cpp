/*
 * Connects the group code to the simulation through two services, which it provides on waking and
 * withdraws on destruction. The simulation calls Install to equip a creature and OnCreatureGone
 * when one leaves, while the engine's Update drives the coordinators' turns.
 */
#include "groups/group_layer.h"

#include "groups/group_coordinator.h"
#include "groups/group_roster.h"
#include "groups/group_state_manager.h"
#include "groups/species_group_behaviors.h"
#include "platform/game_object.h"
#include "platform/engine.h"
#include "simulation/creature.h"

namespace vd {

void GroupLayer::Awake() {
  Service<GroupBehaviorInstaller>::Provide(this, this);
  Service<CreatureGoneListener>::Provide(this, this);
}

void GroupLayer::OnDestroy() {
  Service<GroupBehaviorInstaller>::Withdraw(this);
  Service<CreatureGoneListener>::Withdraw(this);
}

void GroupLayer::Update() { GroupBehaviorCoordinator::RunTurns(); }

void GroupLayer::OnCreatureGone(Creature& creature) { GroupRoster::StrikeOff(creature); }

GroupBehaviorInstaller::Installed GroupLayer::Install(Creature& creature) {
  GameObject* go = creature.gameObject();
  auto* coordinator = go->AddComponent<GroupBehaviorCoordinator>();
  // The coordinator is the same for every species; only the tactic component added beside it
  // differs.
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
  // One coordinator fills the first four places, and the last points into that same object, so
  // none of them may be used once the component is destroyed.
  return {coordinator, coordinator, coordinator, coordinator, coordinator->steeringNow()};
}

GroupLayer* GroupLayer::CreateInScene() {
  GameObject* go = GameObject::Create("GroupLayer");
  DontDestroyOnLoad(go);
  return go->AddComponent<GroupLayer>();
}

}  // namespace vd
