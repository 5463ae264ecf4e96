// GroupLayer: the group behaviour's way into the simulation, on one
// long-lived object "GroupLayer" of the main scene.
//
// It provides the group installer: a creature whose species' group skill is
// unlocked gets a GroupBehaviorCoordinator (which brings its
// GroupStateManager) and its species' group behaviour. The simulation sees
// the coordinator through the steering, signal and tuning views of
// simulation_services.h and never includes this folder. Each frame, before
// the creatures it was made ahead of, it runs the coordinators' turns. Told of every
// creature leaving the world, it strikes it off the roster (group_roster.h).
#pragma once

#include "platform/component.h"
#include "simulation/simulation_services.h"

namespace vd {

class GroupLayer final : public Component,
                         public GroupBehaviorInstaller,
                         public CreatureGoneListener {
 public:
  void Awake() override;
  void OnDestroy() override;
  // The coordinators' turns of the frame (group_coordinator.h).
  void Update() override;
  Installed Install(Creature& creature) override;
  void OnCreatureGone(Creature& creature) override;

  // A long-lived layer that outlives scene changes.
  static GroupLayer* CreateInScene();
};

}  // namespace vd
