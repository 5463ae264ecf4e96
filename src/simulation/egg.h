// Egg: the component that makes an object an egg of one species.
//
// Eggs are built by GeometryCreator::CreateEgg and kept by the ObjectPool
// under "Egg_{species}". Each time the egg object becomes active (built or
// reused) it starts a fresh incubation of 8 to 12 seconds, drawn again on its
// very first frame; over the last 30 % of it the egg wiggles, and when it is
// over the egg hatches into a new creature of its species and goes back to
// the pool. Being eaten (the pool takes it back) ends the incubation too.
#pragma once

#include "platform/component.h"
#include "simulation/game_config.h"
#include "simulation/game_enums.h"

namespace vd {

class Egg final : public Component {
 public:
  // Fixed numbers the configuration record documents: the incubation's
  // range, and when (a share of hatchTime), how fast (radians per second) and
  // how far (degrees) the egg wiggles.
  static constexpr float kMinHatchTime = kGameConfigDefaults.minHatchTime;
  static constexpr float kMaxHatchTime = kGameConfigDefaults.maxHatchTime;
  static constexpr float kWiggleStart = kGameConfigDefaults.eggWiggleStartPercent;
  static constexpr float kWiggleSpeed = kGameConfigDefaults.eggWiggleSpeed;
  static constexpr float kWiggleAmount = kGameConfigDefaults.eggWiggleAmount;
  CreatureType eggType = CreatureType::Red;
  float hatchTime = 10;  // until the first draw replaces it
  float hatchTimer = 0;

  void OnEnable() override;
  void Start() override;
  void Update() override;

  // Builds the creature and hands the egg back to the pool.
  void Hatch();
};

}  // namespace vd
