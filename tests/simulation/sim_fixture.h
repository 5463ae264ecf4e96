// Shared pieces of the simulation tests: a clean engine and a current world
// of a chosen size.
#pragma once

#include <optional>

#include "platform/game_object.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/simulation_services.h"
#include "test_support.h"

namespace vd::test {

// A world the lifecycle would hold: a size and an extinct flag.
class TestWorld : public Component, public CurrentWorldSource {
 public:
  Vector2 size{60, 60};
  bool isExtinct = false;
  void Awake() override { Service<CurrentWorldSource>::Provide(this, this); }
  std::optional<Vector2> CurrentWorldSize() const override { return size; }
  bool MarkCurrentWorldExtinct() override {
    isExtinct = true;
    return true;
  }
};

class SimTest : public EngineTest {
 protected:
  static TestWorld* MakeWorld(float w, float h) {
    auto* world = GameObject::Create("World")->AddComponent<TestWorld>();
    world->size = {w, h};
    return world;
  }
  static CreatureManager* MakeRegistry() { return CreatureManager::GetOrCreate(); }
};

}  // namespace vd::test
