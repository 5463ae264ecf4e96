// WorldExit: the way out of a running world while the in-world HUD is not
// built yet. It sits on the visit's "GameUI" object, where the HUD will, and
// answers WorldExitSource, so the game-over screen's return button leaves
// the world the way the HUD's exit does, with the steps whose parts exist:
// normal time, the world saved, the creature registry and every living thing
// gone, the main screens back. The world stays current (its record keeps the
// extinct mark for the next visit); "GameUI" itself goes with the main
// screens' clean-up. WorldExitHud is the HUD factory that puts it there.
#pragma once

#include "platform/component.h"
#include "simulation/simulation_services.h"
#include "worlds/world_services.h"

namespace vd {

class WorldExit : public Component, public WorldExitSource {
 public:
  void Awake() override;
  void OnDestroy() override;
  void ExitWorld() override;
};

// Gives every visit's "GameUI" object a WorldExit, for as long as it lives.
class WorldExitHud : public Component, public WorldHudFactory {
 public:
  void Awake() override;
  void OnDestroy() override;
  void CreateHud() override;
};

}  // namespace vd
