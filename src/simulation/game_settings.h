// Game modes and the process-wide start settings of a world.
//
// GameModeSettings are copied from a mode's row of the table and never
// edited; no simulation rule reads their factors (every mode runs the same
// simulation), they are shown and logged. GameSettings live in memory only,
// one copy in the simulation context (GameSettings::Current()), and start at
// their defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "simulation/game_enums.h"

namespace vd {

// Game modes: one row per mode of everything that tells them apart, so that
// a screen asks the table instead of switching on the mode. Rows are in
// enumeration order (kGameModes[i].mode == GameMode(i)); a value outside
// the enumeration has no row.
struct GameModeTraits {
  GameMode mode = GameMode::Normal;
  // As the wizard, the world card and the world list's line show it.
  std::string_view name{};
  // The world list's short tag.
  std::string_view tag{};
  std::string_view description{};
  float survivalDifficulty = 0;
  float resourceMultiplier = 0;
  bool infiniteResources = false;
  bool canModifySettings = false;
  // The music track of a world played in this mode.
  int musicTrack = 1;
  // The colours the screens mark the mode with: the wizard's choice, the
  // world list's tag, the main screen's world card.
  Color choiceColor{}, tagColor{}, cardColor{};
};

inline constexpr std::array<GameModeTraits, 3> kGameModes = {{
    {.mode = GameMode::Normal,
     .name = "普通模式",
     .tag = "普通",
     .description = "平衡的生态系统，适合新手体验",
     .survivalDifficulty = 1.0f,
     .resourceMultiplier = 1.0f,
     .infiniteResources = false,
     .canModifySettings = true,
     .musicTrack = 1,
     .choiceColor = Color(0.2f, 0.6f, 0.9f, 1),
     .tagColor = Color(0.2f, 0.7f, 0.9f, 1),
     .cardColor = Color(0.8f, 0.9f, 1, 1)},
    {.mode = GameMode::Challenge,
     .name = "挑战模式",
     .tag = "挑战",
     .description = "更困难的生存条件，考验你的策略",
     .survivalDifficulty = 1.5f,
     .resourceMultiplier = 0.7f,
     .infiniteResources = false,
     .canModifySettings = false,
     .musicTrack = 2,
     .choiceColor = Color(0.9f, 0.3f, 0.3f, 1),
     .tagColor = Color(0.9f, 0.3f, 0.3f, 1),
     .cardColor = Color(1, 0.8f, 0.8f, 1)},
    {.mode = GameMode::Creative,
     .name = "创意模式",
     .tag = "创意",
     .description = "无限资源，自由创造你的生态世界",
     .survivalDifficulty = 0.5f,
     .resourceMultiplier = 999.0f,
     .infiniteResources = true,
     .canModifySettings = true,
     .musicTrack = 1,
     .choiceColor = Color(0.3f, 0.8f, 0.3f, 1),
     .tagColor = Color(0.3f, 0.8f, 0.3f, 1),
     .cardColor = Color(0.8f, 1, 0.8f, 1)},
}};

// The row of a mode; null for a value outside the enumeration.
constexpr const GameModeTraits* FindGameMode(GameMode mode) {
  const auto i = static_cast<int32_t>(mode);
  return i >= 0 && i < static_cast<int32_t>(kGameModes.size()) ? &kGameModes[static_cast<size_t>(i)]
                                                               : nullptr;
}

static_assert([] {
  for (size_t i = 0; i < kGameModes.size(); ++i)
    if (kGameModes[i].mode != static_cast<GameMode>(i)) return false;
  return true;
}());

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
