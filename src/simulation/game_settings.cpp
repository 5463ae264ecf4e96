/*
 * Fills in the fixed texts and factors of each mode and gives access to the context's start
 * settings.
 */
#include "simulation/game_settings.h"

#include "simulation/simulation_context.h"

namespace vd {

// There is no default case, so an unknown mode keeps the header's empty strings, zeros and false
// flags.
GameModeSettings::GameModeSettings(GameMode m) : mode(m) {
  switch (m) {
    case GameMode::Normal:
      name = "普通模式";
      description = "平衡的生态系统，适合新手体验";
      survivalDifficulty = 1.0f;
      resourceMultiplier = 1.0f;
      infiniteResources = false;
      canModifySettings = true;
      break;
    case GameMode::Challenge:
      name = "挑战模式";
      description = "更困难的生存条件，考验你的策略";
      survivalDifficulty = 1.5f;
      resourceMultiplier = 0.7f;
      infiniteResources = false;
      canModifySettings = false;
      break;
    case GameMode::Creative:
      name = "创意模式";
      description = "无限资源，自由创造你的生态世界";
      survivalDifficulty = 0.5f;
      resourceMultiplier = 999.0f;
      infiniteResources = true;
      canModifySettings = true;
      break;
  }
}

GameSettings& GameSettings::Current() { return SimulationContext::Current().settings; }

// Assigns over the existing object, so references obtained from Current() stay valid.
void GameSettings::ResetToDefault() { Current() = GameSettings{}; }

}  // namespace vd
