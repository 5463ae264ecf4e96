// Game modes and the process-wide start settings of a world.
//
// GameModeSettings are built from a mode and never edited; no simulation rule
// reads their factors (every mode runs the same simulation), they are shown
// and logged. GameSettings live in memory only, one copy in the simulation
// context (GameSettings::Current()), and start at their defaults.
#pragma once

#include <cstdint>
#include <string>

#include "simulation/game_enums.h"

namespace vd {

struct GameModeSettings {
  GameMode mode = GameMode::Normal;
  std::string name;
  std::string description;
  float survivalDifficulty = 0;
  float resourceMultiplier = 0;
  bool infiniteResources = false;
  bool canModifySettings = false;

  GameModeSettings() : GameModeSettings(GameMode::Normal) {}
  // A mode outside the enumeration keeps every field but `mode` empty.
  explicit GameModeSettings(GameMode m);
};

struct GameSettings {
  int32_t redCreatureCount = 10;
  int32_t greenCreatureCount = 10;
  int32_t yellowCreatureCount = 10;
  int32_t treeCount = 10;
  GameModeSettings gameModeSettings{GameMode::Normal};

  // The process's settings (those of the current simulation context).
  static GameSettings& Current();
  static void ResetToDefault();
};

}  // namespace vd
