/*
 * Instantiates the cached lookup where CreatureManager is a complete type.
 */
#include "simulation/reference_manager.h"

#include "simulation/creature_manager.h"

namespace vd {

CreatureManager* ReferenceManager::GetCreatureManager() {
  return Get<CreatureManager>();
}

}  // namespace vd
