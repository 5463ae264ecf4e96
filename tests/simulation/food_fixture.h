// Shared pieces of the food-chain tests: creatures placed by hand, snapshots
// rebuilt on demand, and the higher layers' answers (DNA levels, the active
// event, the shop's boost, missions, group signals) as small components.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/game_object.h"
#include "sim_fixture.h"
#include "simulation/creature.h"
#include "simulation/food_chain_stats.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"
#include "simulation/simulation_services.h"

namespace vd::test {

inline Creature* Spawn(CreatureType type, Vector3 at = {}) {
  return GeometryCreator::CreateCreature(type, at)->GetComponent<Creature>();
}

// The next request of any snapshot rebuilds it from the scene.
inline void RefreshSnapshots() {
  ObjectCache* cache = ObjectCache::GetOrCreate();
  cache->lastCreatureUpdate = cache->lastFruitUpdate = cache->lastEggUpdate = -1;
  cache->lastTreeUpdate = -1;
}

class DnaLevels : public Component, public AttributeLevelSource {
 public:
  AttributeBoostLevels levels;
  void Awake() override { Service<AttributeLevelSource>::Provide(this, this); }
  AttributeBoostLevels GetAttributeBoost(CreatureType) const override { return levels; }
};

class ActiveEvent : public Component, public EcoEventSource {
 public:
  EcoEventType type = EcoEventType::BabyBoom;
  float strength = 2;
  void Awake() override { Service<EcoEventSource>::Provide(this, this); }
  std::optional<float> ActiveEffectStrength(EcoEventType t) const override {
    return t == type ? std::optional<float>(strength) : std::nullopt;
  }
};

class ShopBoost : public Component, public BreedingBoostSource {
 public:
  bool active = true;
  void Awake() override { Service<BreedingBoostSource>::Provide(this, this); }
  bool IsBreedingBoostActive() const override { return active; }
};

class Missions : public Component, public BreedingListener {
 public:
  int bred = 0;
  void Awake() override { Service<BreedingListener>::Provide(this, this); }
  void OnCreatureBred() override { ++bred; }
};

// A group coordinator that keeps what it was told.
class RecordingGroup : public Component, public GroupSteering, public GroupSignalSender {
 public:
  struct Signal {
    GroupSignalType type;
    Vector3 source;
    float radius;
  };
  std::vector<Signal> signals;
  GroupState state = GroupState::Wandering;
  Vector3 TotalGroupInfluence() const override { return {}; }
  GroupState CurrentGroupState() const override { return state; }
  void SetGroupState(GroupState s) override { state = s; }
  int GroupSize() const override { return 5; }
  void SendGroupSignal(GroupSignalType type, Vector3 source, float radius) override {
    signals.push_back({type, source, radius});
  }
};

// The group layer's installer: every creature it is asked about gets a
// RecordingGroup.
class GroupInstaller : public Component, public GroupBehaviorInstaller {
 public:
  void Awake() override { Service<GroupBehaviorInstaller>::Provide(this, this); }
  Installed Install(Creature& c) override {
    auto* g = c.gameObject()->AddComponent<RecordingGroup>();
    return {g, g, g};
  }
};

class AllSkills : public Component, public SkillTreeSource {
 public:
  void Awake() override { Service<SkillTreeSource>::Provide(this, this); }
  bool IsSkillUnlocked(CreatureType, std::string_view) const override { return true; }
};

// The skills the group tactics read: each species' group skill, red packs'
// coordinated attack, green herds' vigilance network and stampede, yellow
// swarms' shared memory and collective decision.
inline constexpr std::string_view kGroupSkillIds[] = {
    "pack_hunting",      "coordinated_attack", "herd_mentality",     "vigilance_network",
    "stampede",          "swarm_intelligence", "collective_decision"};

// Every group skill unlocked, and nothing else.
class GroupSkills : public Component, public SkillTreeSource {
 public:
  void Awake() override { Service<SkillTreeSource>::Provide(this, this); }
  bool IsSkillUnlocked(CreatureType, std::string_view id) const override {
    for (std::string_view g : kGroupSkillIds)
      if (g == id) return true;
    return false;
  }
};

class FoodTest : public SimTest {};

}  // namespace vd::test
