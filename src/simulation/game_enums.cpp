/*
 * Turns a species value into its table name, or its number when unlisted.
 */
#include "simulation/game_enums.h"

#include "simulation/species.h"

namespace vd {

std::string ToString(CreatureType type) {
  if (const SpeciesTraits* species = FindSpecies(type)) return std::string(species->name);
  return std::to_string(static_cast<int32_t>(type));
}

}  // namespace vd
