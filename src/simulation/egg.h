// Egg: the component that makes an object an egg of one species.
//
// Eggs are built by GeometryCreator::CreateEgg and kept by the ObjectPool
// under "Egg_{species}"; the pool resets `hatchTimer` each time it hands one
// out. Incubation and hatching are not built yet: for now an egg only
// carries its species and timers.
#pragma once

#include "platform/component.h"
#include "simulation/game_enums.h"

namespace vd {

class Egg : public Component {
 public:
  CreatureType eggType = CreatureType::Red;
  float hatchTime = 10;
  float hatchTimer = 0;
};

}  // namespace vd
