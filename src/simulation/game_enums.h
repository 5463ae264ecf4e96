// The vocabulary every part of the game shares: species, game modes, group
// states and signals, and the kinds of ecological event.
//
// Values are fixed (they are saved and compared as numbers). The species
// names are also used as text: object names, tags, pool keys and log lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vd {

enum class CreatureType : int32_t { Red = 0, Green = 1, Yellow = 2 };

inline constexpr std::array<CreatureType, 3> kAllCreatureTypes = {
    CreatureType::Red, CreatureType::Green, CreatureType::Yellow};

// "Red", "Green", "Yellow"; a value outside the enumeration prints as its number,
// as the enumeration's own text form does. An owned copy, so no call can
// change the text of an earlier one (it fits the string's own buffer: no
// allocation). The species table's names are the constant views.
std::string ToString(CreatureType type);

inline constexpr int SpeciesIndex(CreatureType type) {
  return static_cast<int>(type);
}
inline constexpr bool IsSpecies(CreatureType type) {
  return static_cast<int32_t>(type) >= 0 && static_cast<int32_t>(type) <= 2;
}

enum class GameMode : int32_t { Normal = 0, Challenge = 1, Creative = 2 };

// The state of a creature's group; read by movement to weigh group steering.
enum class GroupState : int32_t {
  Wandering = 0,
  Foraging = 1,
  Hunting = 2,
  Fleeing = 3,
  Flocking = 4,
  Migrating = 5
};

// What a group member tells the others of its species nearby.
enum class GroupSignalType : int32_t { Danger = 0, Food = 1, Rally = 2, Hunt = 3 };

// The random ecological events; creatures read the active one every frame.
enum class EcoEventType : int32_t {
  FoodAbundance = 0,
  Drought = 1,
  Disease = 2,
  BabyBoom = 3,
  Predation = 4,
  Migration = 5,
  Evolution = 6,
  Harmony = 7
};

}  // namespace vd
