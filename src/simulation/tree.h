// Tree: grows fruit, one every `fruitGrowTime` seconds, up to `maxFruits`.
//
// Growth pauses while the tree holds `maxFruits` uneaten fruits; the timer was
// reset when the last one grew, so the next fruit comes a full growth time
// after a place is freed. A fruit grown here is a child of the tree's object
// (eating it finds its tree that way) and hops from the top of the tree to a
// spot within 0.8 on each axis, kept 0.3 inside the world border. The timer
// starts at a random point of the first growth time so that trees planted
// together do not fruit in step.
#pragma once

#include <cstdint>

#include "platform/component.h"
#include "platform/math.h"
#include "simulation/game_config.h"

namespace vd {

class Tree final : public Component {
 public:
  static constexpr float kSpawnRadius = kGameConfigDefaults.fruitSpawnRadius;
  static constexpr float kBorderMargin = 0.3f;
  static constexpr int kPlacementAttempts = 10;

  // The tree's own defaults, which the configuration record documents.
  float fruitGrowTime = kGameConfigDefaults.fruitGrowTime;
  int32_t maxFruits = kGameConfigDefaults.maxFruitsPerTree;
  float currentGrowTime = 0;
  int32_t currentFruits = 0;

  void Start() override;
  void Update() override;

  // One fruit of this tree was eaten.
  void ConsumeFruit() {
    if (currentFruits > 0) --currentFruits;
  }

  // The growth time as it counts now: fruitGrowTime, divided by the strength
  // of a harvest event while one lasts. Read each frame, never written back,
  // so a tree planted during the event grows like the others and every tree
  // is back to its own time the moment the event ends.
  float EffectiveGrowTime() const;

  void GrowFruit();
  // Where the next fruit lands: a random spot near the tree that keeps the
  // margin to the border, or the tree's own position when none was found.
  Vector3 FruitLandingSpot() const;
};

}  // namespace vd
