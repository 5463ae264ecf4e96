// Shared pieces of the simulation tests: a clean engine, a current world of a
// chosen size, and the seeded busy world that the determinism checks run.
#pragma once

#include <functional>
#include <optional>

#include "platform/game_object.h"
#include "platform/random.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/food_chain_stats.h"
#include "simulation/simulation_services.h"
#include "test_support.h"

namespace vd::test {

// A world the lifecycle would hold: a size and an extinct flag.
class TestWorld : public Component, public CurrentWorldSource {
 public:
  Vector2 size{60, 60};
  bool isExtinct = false;
  bool running = true;  // false: current but left, as on the main screens
  void Awake() override { Service<CurrentWorldSource>::Provide(this, this); }
  std::optional<Vector2> CurrentWorldSize() const override { return size; }
  bool MarkCurrentWorldExtinct() override {
    isExtinct = true;
    return true;
  }
  bool IsWorldRunning() const override { return running; }
};

class SimTest : public EngineTest {
 protected:
  static TestWorld* MakeWorld(float w, float h) {
    auto* world = GameObject::Create("World")->AddComponent<TestWorld>();
    world->size = {w, h};
    return world;
  }
  static CreatureManager* MakeRegistry() { return CreatureManager::GetOrCreate(); }

  // After the one reset: a 40 by 30 world with 30 creatures of each species
  // and 10 trees, every fifth creature hurt to 50 so that deaths and the pool
  // take part early. `prepare` runs after the reset, before anything spawns.
  CreatureManager* SpawnSeededWorld(uint64_t seed,
                                    const std::function<void()>& prepare = nullptr) {
    StartFresh();
    return SeedWorld(seed, prepare);
  }
  // The first world as the game makes it: 10 by 10, 3 red, 20 green, 5
  // yellow and 5 trees, from `seed`.
  static CreatureManager* SpawnNormalWorld(uint64_t seed) {
    Random::InitState(seed);
    MakeWorld(10, 10);
    CreatureManager* m = MakeRegistry();
    m->SpawnInitialCreatures(3, 20, 5, 5);
    return m;
  }
  // The same world on whatever the engine and the game hold now.
  static CreatureManager* SeedWorld(uint64_t seed, const std::function<void()>& prepare = nullptr) {
    Random::InitState(seed);
    if (prepare) prepare();
    MakeWorld(40, 30);
    CreatureManager* m = MakeRegistry();
    m->SpawnInitialCreatures(30, 30, 30, 10);
    for (size_t i = 0; i < m->allCreatures().size(); i += 5) m->allCreatures()[i]->health = 50;
    return m;
  }
};

}  // namespace vd::test
