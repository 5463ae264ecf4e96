// Species: one row per species of everything that tells the three apart, so
// that a rule asks the table instead of switching on the species.
//
// Rows are in enumeration order (kSpecies[SpeciesIndex(t)].type == t). Names
// and keys are constant strings: a view of one stays valid for the whole
// process. The hunger rates are the fixed numbers the configuration record
// documents (its file does not change them). A value outside the enumeration
// has no row: Species() answers it with kOtherSpecies, which draws white,
// eats nothing, is prey and has no group skill, as the rules treat it.
#pragma once

#include <array>
#include <string_view>

#include "platform/math.h"
#include "simulation/game_config.h"
#include "simulation/game_enums.h"

namespace vd {

// What a species eats when it is hungry; a predator hunts the others, the
// rest are its prey.
enum class Diet : int32_t { None = 0, Prey = 1, Fruit = 2, Eggs = 3 };

// When group steering counts as engaged, giving the engaged weight.
enum class GroupEngagement : int32_t { Always = 0, WhileAttacked = 1, WhileChasing = 2 };

// A flocking rule of a species' group: its radius and starting weight.
struct FlockingRule {
  float radius = 0;
  float weight = 0;
};

struct SpeciesTraits {
  CreatureType type = CreatureType::Red;
  // The text form: object tag, "{0}Creature" and "{0}Egg" object names, log lines.
  std::string_view name{};
  // As the statistics text shows it ("红色" in "红色生物", "红色蛋").
  std::string_view displayName{};
  std::string_view creaturePoolKey{};
  std::string_view eggPoolKey{};
  // Of the creature and its eggs.
  Color color{1, 1, 1, 1};

  Diet diet = Diet::None;
  // Hunger above which it goes for food.
  float feedHunger = 0;
  // Hunger gained per second.
  float hungerRate = 0;

  // The skill that gives the species its group behaviour.
  std::string_view groupSkill{};
  // Weight of the group's steering: engaged (and with the skill that
  // strengthens it), or calm.
  GroupEngagement engagement = GroupEngagement::Always;
  float engagedWeight = 0;
  std::string_view engagedSkill{};  // none when empty
  float engagedSkillWeight = 0;
  float calmWeight = 0;
  // The group state in which the species follows its group hardest, with
  // the weight and the speed factor it then takes.
  bool hasDrivenState = false;
  GroupState drivenState = GroupState::Wandering;
  float drivenWeight = 0;
  float drivenSpeedFactor = 1;
  // The group's flocking rules: keeping apart, holding together, heading
  // the same way.
  FlockingRule separation{}, cohesion{}, alignment{};
};

inline constexpr std::array<SpeciesTraits, 3> kSpecies = {{
    {.type = CreatureType::Red,
     .name = "Red",
     .displayName = "红色",
     .creaturePoolKey = "Creature_Red",
     .eggPoolKey = "Egg_Red",
     .color = Color(1, 0, 0, 1),
     .diet = Diet::Prey,
     .feedHunger = 20,
     .hungerRate = kGameConfigDefaults.redCreatureHungerRate,
     .groupSkill = "pack_hunting",
     .engagement = GroupEngagement::WhileChasing,
     .engagedWeight = 0.5f,
     .engagedSkill = "coordinated_attack",
     .engagedSkillWeight = 0.7f,
     .calmWeight = 0.3f,
     .hasDrivenState = true,
     .drivenState = GroupState::Hunting,
     .drivenWeight = 0.7f,
     .drivenSpeedFactor = 1.3f,
     .separation = {2, 1.5f},
     .cohesion = {8, 1},
     .alignment = {5, 1}},
    {.type = CreatureType::Green,
     .name = "Green",
     .displayName = "绿色",
     .creaturePoolKey = "Creature_Green",
     .eggPoolKey = "Egg_Green",
     .color = Color(0, 1, 0, 1),
     .diet = Diet::Fruit,
     .feedHunger = 30,
     .hungerRate = kGameConfigDefaults.otherCreatureHungerRate,
     .groupSkill = "herd_mentality",
     .engagement = GroupEngagement::WhileAttacked,
     .engagedWeight = 0.7f,
     .engagedSkill = "vigilance_network",
     .engagedSkillWeight = 0.85f,
     .calmWeight = 0.4f,
     .separation = {1.5f, 0.8f},
     .cohesion = {10, 1},
     .alignment = {6, 1}},
    {.type = CreatureType::Yellow,
     .name = "Yellow",
     .displayName = "黄色",
     .creaturePoolKey = "Creature_Yellow",
     .eggPoolKey = "Egg_Yellow",
     .color = Color(1, 0.92156863f, 0.015686275f, 1),  // (255, 235, 4) out of 255
     .diet = Diet::Eggs,
     .feedHunger = 30,
     .hungerRate = kGameConfigDefaults.otherCreatureHungerRate,
     .groupSkill = "swarm_intelligence",
     .engagement = GroupEngagement::Always,
     .engagedWeight = 0.6f,
     .engagedSkill = "swarm_intelligence",
     .engagedSkillWeight = 0.8f,
     .hasDrivenState = true,
     .drivenState = GroupState::Foraging,
     .drivenWeight = 0.4f,
     .separation = {2.5f, 1},
     .cohesion = {7, 1},
     .alignment = {8, 1}},
}};

inline constexpr SpeciesTraits kOtherSpecies = {
    .hungerRate = kGameConfigDefaults.otherCreatureHungerRate,
};

// The row of a species; null for a value outside the enumeration.
constexpr const SpeciesTraits* FindSpecies(CreatureType type) {
  return IsSpecies(type) ? &kSpecies[static_cast<size_t>(SpeciesIndex(type))] : nullptr;
}

// The row of a species, kOtherSpecies for a value outside the enumeration.
constexpr const SpeciesTraits& Species(CreatureType type) {
  return IsSpecies(type) ? kSpecies[static_cast<size_t>(SpeciesIndex(type))] : kOtherSpecies;
}

constexpr bool IsPredator(CreatureType type) {
  return Species(type).diet == Diet::Prey;
}

// The rows follow the enumeration, and the pool keys are "Creature_{0}" and
// "Egg_{0}" of the name.
static_assert([] {
  constexpr std::string_view kCreature = "Creature_", kEgg = "Egg_";
  for (size_t i = 0; i < kSpecies.size(); ++i) {
    const SpeciesTraits& s = kSpecies[i];
    if (SpeciesIndex(s.type) != static_cast<int>(i)) return false;
    if (s.creaturePoolKey.substr(0, kCreature.size()) != kCreature ||
        s.creaturePoolKey.substr(kCreature.size()) != s.name)
      return false;
    if (s.eggPoolKey.substr(0, kEgg.size()) != kEgg || s.eggPoolKey.substr(kEgg.size()) != s.name)
      return false;
  }
  return kSpecies.size() == kAllCreatureTypes.size();
}());

}  // namespace vd
