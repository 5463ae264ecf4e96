/*
 * Fills a mode's settings from the mode table and reaches the start settings held in the current
 * simulation context.
 */
#include "simulation/game_settings.h"

#include "simulation/simulation_context.h"

namespace vd {

GameModeSettings::GameModeSettings(GameMode m) : mode(m) {
  const GameModeTraits* row = FindGameMode(m);
  if (!row) return;
  name = row->name;
  description = row->description;
  survivalDifficulty = row->survivalDifficulty;
  resourceMultiplier = row->resourceMultiplier;
  infiniteResources = row->infiniteResources;
  canModifySettings = row->canModifySettings;
}

GameSettings& GameSettings::Current() { return SimulationContext::Current().settings; }

// Assigns over the context's own object, so references taken earlier from Current() now read the
// defaults.
void GameSettings::ResetToDefault() { Current() = GameSettings{}; }

}  // namespace vd
