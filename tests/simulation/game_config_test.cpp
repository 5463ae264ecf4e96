#include "simulation/game_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "simulation/game_settings.h"
#include "test_support.h"

namespace vd {
namespace {

TEST(GameConfigRecord, HasFiftySixTunablesInOrderWithTheirDefaults) {
  GameConfig c;
  Json j = c.ToJson();
  ASSERT_EQ(j.size(), 56u);
  EXPECT_EQ(j.begin().key(), "baseHealth");
  EXPECT_EQ((--j.end()).key(), "missionRefreshInterval");
  EXPECT_EQ(c.baseHealth, 100);
  EXPECT_EQ(c.creatureLifespan, 300);
  EXPECT_FLOAT_EQ(c.baseReproductionChance, 0.002f);
  EXPECT_EQ(c.maxFruitsPerTree, 8);
  EXPECT_EQ(c.maxPoolSize, 50);
  EXPECT_TRUE(j["maxPoolSize"].is_number_integer());
}

TEST(GameConfigRecord, PackagedFileHoldsEveryFieldAndTheSharedRecordUsesIt) {
  std::ifstream in(std::string(VD_SOURCE_DIR) + "/config/game_config.json");
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto json = ParseJson(text);
  ASSERT_TRUE(json);
  Json defaults = GameConfig{}.ToJson();
  ASSERT_EQ(json->size(), defaults.size());
  for (auto a = json->begin(), b = defaults.begin(); a != json->end(); ++a, ++b)
    EXPECT_EQ(a.key(), b.key());
  EXPECT_EQ(GameConfig::FromJson(*json).ToJson(), defaults) << "the file documents the defaults";
  LogCapture log;
  const GameConfig& shared = GameConfig::Instance();
  EXPECT_EQ(&shared, &GameConfig::Instance());
  EXPECT_EQ(shared.ToJson(), GameConfig{}.ToJson());
}

TEST(GameConfigRecord, MissingFileLogsAnErrorAndGivesDefaults) {
  test::TempDir dir;
  LogCapture log;
  GameConfig c = GameConfig::Load(dir.path() + "/none.json");
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "未找到GameConfig配置资源，创建默认配置"));
  EXPECT_EQ(c.ToJson(), GameConfig{}.ToJson());
}

TEST(GameConfigRecord, FileValuesReplaceDefaultsAndBadOnesAreIgnored) {
  struct Case {
    const char* name;
    const char* text;
    float baseHealth;
    int32_t maxPoolSize;
    int errors, warnings;
  };
  const Case cases[] = {
      {"values replace defaults", R"({"baseHealth": 80, "maxPoolSize": 20})", 80, 20, 0, 0},
      {"wrong kinds keep defaults", R"({"baseHealth": "lots", "maxPoolSize": 2.5})", 100, 50, 0, 2},
      {"unknown keys are named", R"({"baseHealthy": 1})", 100, 50, 0, 1},
      {"not JSON", R"({"baseHealth": )", 100, 50, 1, 0},
      {"not an object", R"([1, 2])", 100, 50, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::TempDir dir;
    std::string path = dir.path() + "/c.json";
    std::ofstream(path) << k.text;
    LogCapture log;
    GameConfig c = GameConfig::Load(path);
    EXPECT_EQ(c.baseHealth, k.baseHealth);
    EXPECT_EQ(c.maxPoolSize, k.maxPoolSize);
    EXPECT_EQ(c.baseMoveSpeed, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), k.errors);
    EXPECT_EQ(log.Count(LogLevel::Warning), k.warnings);
  }
}

TEST(GameModes, EachModeHasItsTexts) {
  struct Case {
    GameMode mode;
    const char* name;
    const char* description;
    float difficulty, resources;
    bool infinite, canModify;
  };
  const Case cases[] = {
      {GameMode::Normal, "普通模式", "平衡的生态系统，适合新手体验", 1.0f, 1.0f, false, true},
      {GameMode::Challenge, "挑战模式", "更困难的生存条件，考验你的策略", 1.5f, 0.7f, false, false},
      {GameMode::Creative, "创意模式", "无限资源，自由创造你的生态世界", 0.5f, 999.0f, true, true},
  };
  for (const Case& k : cases) {
    GameModeSettings s(k.mode);
    EXPECT_EQ(s.mode, k.mode);
    EXPECT_EQ(s.name, k.name);
    EXPECT_EQ(s.description, k.description);
    EXPECT_FLOAT_EQ(s.survivalDifficulty, k.difficulty);
    EXPECT_FLOAT_EQ(s.resourceMultiplier, k.resources);
    EXPECT_EQ(s.infiniteResources, k.infinite);
    EXPECT_EQ(s.canModifySettings, k.canModify);
  }
  GameModeSettings odd(static_cast<GameMode>(5));
  EXPECT_EQ(odd.mode, static_cast<GameMode>(5));
  EXPECT_TRUE(odd.name.empty());
  EXPECT_TRUE(odd.description.empty());
  EXPECT_EQ(odd.resourceMultiplier, 0);
  EXPECT_FALSE(odd.canModifySettings);
}

TEST(GameModes, ResetToDefaultRestoresTheStartCounts) {
  GameSettings::Current().redCreatureCount = 3;
  GameSettings::Current().treeCount = 0;
  GameSettings::Current().gameModeSettings = GameModeSettings(GameMode::Creative);
  GameSettings::ResetToDefault();
  EXPECT_EQ(GameSettings::Current().redCreatureCount, 10);
  EXPECT_EQ(GameSettings::Current().greenCreatureCount, 10);
  EXPECT_EQ(GameSettings::Current().yellowCreatureCount, 10);
  EXPECT_EQ(GameSettings::Current().treeCount, 10);
  EXPECT_EQ(GameSettings::Current().gameModeSettings.mode, GameMode::Normal);
  EXPECT_EQ(GameSettings::Current().gameModeSettings.name, "普通模式");
}

TEST(Species, NamesAreTheTextForm) {
  EXPECT_EQ(ToString(CreatureType::Red), "Red");
  EXPECT_EQ(ToString(CreatureType::Green), "Green");
  EXPECT_EQ(ToString(CreatureType::Yellow), "Yellow");
  EXPECT_EQ(ToString(static_cast<CreatureType>(4)), "4");
}

}  // namespace
}  // namespace vd
