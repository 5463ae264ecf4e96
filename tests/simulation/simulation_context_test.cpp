// The simulation context: the game's process-wide state follows the current
// context (the one reset is checked with seeded worlds in determinism_test).
#include "simulation/simulation_context.h"

#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/time.h"
#include "sim_fixture.h"
#include "simulation/food_chain_stats.h"
#include "simulation/game_settings.h"
#include "simulation/object_cache.h"
#include "simulation/simulation_services.h"

namespace vd {
namespace {

// Checks that game state reached through static accessors belongs to the current simulation
// context. The first test fills one context, swaps in a second, and swaps back, reading the same
// accessors each time to see which context answers. The second dirties game, clock and input state
// together, then expects one reset to return all of it to starting values. The small component
// here provides a service when it wakes, so that a registered provider is part of the state under
// test.
class Speed : public Component, public SimulationSpeedSource {
 public:
  void Awake() override { Service<SimulationSpeedSource>::Provide(this, this); }
  void PauseForSystem() override {}
};

class Context : public test::SimTest {};

TEST_F(Context, EachContextKeepsItsOwnGameState) {
  auto* speed = GameObject::Create("Speed")->AddComponent<Speed>();
  // These values differ from what a new context starts with (0 kills, 10 trees, Fast), so a leak
  // in either direction shows.
  FoodChainStats::Counts().kills = 3;
  GameSettings::Current().treeCount = 2;
  ObjectCache::SetSearchMode(SearchMode::Reference);

  SimulationContext other;
  // The swap returns the context it replaced, which is kept because `other` is a local and must
  // not stay current after the test.
  SimulationContext* process = SimulationContext::MakeCurrent(&other);
  EXPECT_EQ(Service<SimulationSpeedSource>::Get(), nullptr) << "providers are per context";
  EXPECT_EQ(FoodChainStats::Counts().kills, 0);
  EXPECT_EQ(GameSettings::Current().treeCount, 10);
  EXPECT_EQ(ObjectCache::searchMode(), SearchMode::Fast);
  FoodChainStats::Counts().kills = 5;

  EXPECT_EQ(SimulationContext::MakeCurrent(process), &other);
  EXPECT_EQ(Service<SimulationSpeedSource>::Get(), speed);
  EXPECT_EQ(FoodChainStats::Counts().kills, 3);
  EXPECT_EQ(GameSettings::Current().treeCount, 2);
  EXPECT_EQ(ObjectCache::searchMode(), SearchMode::Reference);
  // The 5 written while `other` was current stayed in it and can be read without making it current
  // again.
  EXPECT_EQ(other.foodChain.kills, 5);
  // Null stands for the process's own context.
  EXPECT_EQ(SimulationContext::MakeCurrent(nullptr), process);
  EXPECT_EQ(&SimulationContext::Current(), process);
}

// What a run leaves behind in the engine and the game, and the one reset
// clearing all of it at once.
TEST_F(Context, TheOneResetLeavesNothingOfTheLastRun) {
  GameObject::Create("Speed")->AddComponent<Speed>();
  MakeRegistry()->SpawnInitialCreatures(2, 1, 1, 0);
  Frames(3);
  FoodChainStats::Counts().kills = 3;
  GameSettings::Current().treeCount = 2;
  ObjectCache::SetSearchMode(SearchMode::Reference);
  Time::SetTimeScale(4);
  Input::FeedKey(KeyCode::Space, true);
  Input::FeedTouch(0, TouchPhase::Began, {10, 10});
  // Fed input is taken up by BeginFrame. The two asserts prove that the key and finger were really
  // down, or the checks after the reset would prove nothing.
  Input::BeginFrame();
  ASSERT_TRUE(Input::GetKey(KeyCode::Space));
  ASSERT_EQ(Input::touchCount(), 1);

  ResetAllState();
  EXPECT_EQ(CreatureManager::Instance(), nullptr);
  EXPECT_EQ(GameObject::Find("Speed"), nullptr);
  EXPECT_EQ(Service<SimulationSpeedSource>::Get(), nullptr);
  EXPECT_EQ(FoodChainStats::Counts().kills, 0);
  EXPECT_EQ(GameSettings::Current().treeCount, 10);
  EXPECT_EQ(ObjectCache::searchMode(), SearchMode::Fast);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(Time::frameCount(), 0);
  // A new input frame gives any leftover fed key or touch its chance to show up.
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKey(KeyCode::Space)) << "a key held in the last run";
  EXPECT_EQ(Input::touchCount(), 0) << "a finger down in the last run";
}

}  // namespace
}  // namespace vd
