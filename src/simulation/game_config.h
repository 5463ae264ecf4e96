// GameConfig: the read-only record of simulation tunables, shared by the
// whole process.
//
// The record is read once, on the first call of Instance(), from the packaged
// file "config/game_config.json" beside the executable; keys it does not name
// keep their defaults. Without the file the defaults apply. The record is
// never reloaded or written after that.
//
// The rules read ten fields from the record: baseHealth, baseHunger,
// baseMoveSpeed, wanderRadius, changeDirectionTime, attackCooldown,
// breedCooldown and creatureLifespan when a creature is born, and
// speedBoostPerLevel and healthBoostPerLevel for its DNA boosts. Every other
// field documents a number that its rule uses as a fixed constant: the rule
// names it beside itself, taken from kGameConfigDefaults (never from the
// loaded record), so changing it in the file changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace vd {

// X(type, name, default), in the record's order.
#define VD_GAME_CONFIG_FIELDS(X)             \
  X(float, baseHealth, 100.0f)               \
  X(float, baseHunger, 100.0f)               \
  X(float, baseMoveSpeed, 1.0f)              \
  X(float, wanderRadius, 2.0f)               \
  X(float, changeDirectionTime, 3.0f)        \
  X(float, attackCooldown, 0.3f)             \
  X(float, baseDamage, 25.0f)                \
  X(float, stunDuration, 0.2f)               \
  X(float, attackDistance, 1.5f)             \
  X(float, huntSearchRange, 100.0f)          \
  X(float, extremeHungerSearchRange, 200.0f) \
  X(float, breedCooldown, 60.0f)             \
  X(float, baseReproductionChance, 0.002f)   \
  X(float, matingDistance, 100.0f)           \
  X(float, matingSuccessChance, 0.5f)        \
  X(float, partnerEggChance, 0.3f)           \
  X(float, redCreatureHungerRate, 0.8f)      \
  X(float, otherCreatureHungerRate, 0.6f)    \
  X(float, hungerDamageThreshold, 100.0f)    \
  X(float, hungerDamageRate, 3.0f)           \
  X(float, foodSatisfaction, 50.0f)          \
  X(float, huntSpeedNear, 3.0f)              \
  X(float, huntSpeedMid, 2.5f)               \
  X(float, huntSpeedFar, 2.0f)               \
  X(float, extremeHungerSpeedBonus, 0.5f)    \
  X(float, escapeSpeedHealthy, 1.5f)         \
  X(float, escapeSpeedLight, 1.2f)           \
  X(float, escapeSpeedHeavy, 0.9f)           \
  X(float, escapeSpeedDying, 0.5f)           \
  X(float, escapeDistance, 15.0f)            \
  X(float, escapeMemoryTime, 5.0f)           \
  X(float, creatureLifespan, 300.0f)         \
  X(float, fruitGrowTime, 5.0f)              \
  X(int32_t, maxFruitsPerTree, 8)            \
  X(float, fruitSpawnRadius, 0.8f)           \
  X(float, minHatchTime, 8.0f)               \
  X(float, maxHatchTime, 12.0f)              \
  X(float, eggWiggleStartPercent, 0.7f)      \
  X(float, eggWiggleSpeed, 10.0f)            \
  X(float, eggWiggleAmount, 0.1f)            \
  X(float, speedBoostPerLevel, 0.2f)         \
  X(float, healthBoostPerLevel, 20.0f)       \
  X(float, damageBoostPerLevel, 0.15f)       \
  X(float, reproductionBoostPerLevel, 0.25f) \
  X(float, minEventInterval, 30.0f)          \
  X(float, maxEventInterval, 90.0f)          \
  X(float, foodAbundanceMultiplier, 2.0f)    \
  X(float, droughtMultiplier, 0.3f)          \
  X(float, diseaseMultiplier, 1.5f)          \
  X(float, babyBoomMultiplier, 2.0f)         \
  X(float, predationMultiplier, 1.8f)        \
  X(float, harmonyMultiplier, 0.5f)          \
  X(int32_t, maxPoolSize, 50)                \
  X(float, cacheUpdateInterval, 0.5f)        \
  X(float, uiRefreshInterval, 0.5f)          \
  X(float, missionRefreshInterval, 0.5f)

struct GameConfig {
#define VD_DECLARE_FIELD(type, name, value) type name = value;
  VD_GAME_CONFIG_FIELDS(VD_DECLARE_FIELD)
#undef VD_DECLARE_FIELD

  static constexpr int kFieldCount = 56;
  static constexpr std::string_view kFileName = "config/game_config.json";

  // The shared record, read from the packaged file on the first call.
  static const GameConfig& Instance();

  // While it lives, Instance() hands out `record` instead: a world run under
  // an edited file without a process of its own. The record must outlive it;
  // replacements nest.
  class ScopedReplacement {
   public:
    explicit ScopedReplacement(const GameConfig& record);
    ~ScopedReplacement();
    ScopedReplacement(const ScopedReplacement&) = delete;
    ScopedReplacement& operator=(const ScopedReplacement&) = delete;

   private:
    const GameConfig* previous_;
  };

  // A record with the defaults replaced by the values the JSON names. Keys
  // the record does not have, and values of the wrong kind, are logged and
  // ignored.
  static GameConfig FromJson(const Json& json);
  // Reads a configuration file; a missing or unreadable one logs an error
  // and gives the defaults.
  static GameConfig Load(const std::string& path);
  // Every field, in order, as JSON (what the packaged file holds).
  Json ToJson() const;

  // Where the packaged file is looked for: beside the running executable.
  static std::string PackagedPath();
};

// The defaults of the record: the fixed numbers of the rules that do not read
// the record come from here.
inline constexpr GameConfig kGameConfigDefaults{};

}  // namespace vd
