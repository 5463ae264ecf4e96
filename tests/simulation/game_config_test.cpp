/*
 * Checks how tunable numbers get from a JSON file into the simulation, and what happens when the
 * file is missing or bad. Loaded records are compared with a default one through ToJson, and log
 * entries are counted. A larger test then plays one seeded world under the packaged file and again
 * for each edited key, swapping the shared record before spawning, and compares world digests to
 * tell the keys that matter from those that do not. The remaining tests pin the game mode values,
 * the reset of the shared settings and the names built from species.
 */
#include "simulation/game_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "food_fixture.h"
#include "simulation/game_settings.h"
#include "simulation/object_pool.h"
#include "simulation/world_digest.h"
#include "test_support.h"

namespace vd {
namespace {

// The first and last keys also show that the JSON object keeps the order of insertion: sorted by
// name, attackCooldown would come first and wanderRadius last.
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
  // Integer fields must be written as JSON integers, because loading refuses a fractional number
  // for them and the key test below picks the kind of its edits from this output.
  EXPECT_TRUE(j["maxPoolSize"].is_number_integer());
}

TEST(GameConfigRecord, PackagedFileHoldsEveryFieldAndTheSharedRecordUsesIt) {
  std::ifstream in(std::string(VD_SOURCE_DIR) + "/config/game_config.json");
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto json = ParseJson(text);
  ASSERT_TRUE(json);
  Json defaults = GameConfig{}.ToJson();
  // The loop below tests the end of the first object alone, so equal sizes are what keeps the
  // second iterator in range.
  ASSERT_EQ(json->size(), defaults.size());
  for (auto a = json->begin(), b = defaults.begin(); a != json->end(); ++a, ++b)
    EXPECT_EQ(a.key(), b.key());
  EXPECT_EQ(GameConfig::FromJson(*json).ToJson(), defaults) << "the file documents the defaults";
  LogCapture log;
  const GameConfig& shared = GameConfig::Instance();
  // Repeated calls must return the same object, not merely equal ones, since the record is shared.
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

// A problem with one field costs one warning and leaves that field at its default, so two bad
// fields give two warnings. Text that does not parse, or whose top level is not an object, costs a
// single error and yields a default record. The range rows follow the field types: 3000000000
// exceeds the int32 maximum of 2147483647, and 1e300 exceeds the float maximum of about 3.4e38.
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
      {"numbers the field cannot hold keep defaults",
       R"({"baseHealth": 1e300, "maxPoolSize": 3000000000})", 100, 50, 0, 2},
      {"the largest numbers that fit are taken",
       R"({"baseHealth": -3.0e38, "maxPoolSize": -2147483648})", -3.0e38f, -2147483647 - 1, 0, 0},
      {"not JSON", R"({"baseHealth": )", 100, 50, 1, 0},
      {"not an object", R"([1, 2])", 100, 50, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::TempDir dir;
    std::string path = dir.path() + "/c.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(path) << k.text;
    LogCapture log;
    GameConfig c = GameConfig::Load(path);
    EXPECT_EQ(c.baseHealth, k.baseHealth);
    EXPECT_EQ(c.maxPoolSize, k.maxPoolSize);
    // No row mentions this field, so it must keep its default whatever happens to the others.
    EXPECT_EQ(c.baseMoveSpeed, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), k.errors);
    EXPECT_EQ(log.Count(LogLevel::Warning), k.warnings);
  }
}

// Gives a null JSON value when the file is missing or does not parse; the caller must check
// is_object before using it.
Json PackagedFile() {
  std::ifstream in(std::string(VD_SOURCE_DIR) + "/config/game_config.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return ParseJson(text).value_or(Json());
}

// The seeded world of the determinism checks with every DNA level at 2, so the
// boosts take part, run under a record loaded from an edited file.
class ConfigFileKeys : public test::SimTest {
 protected:
  static constexpr int kFrames = 1500;
  // The loaded record travels with the results so that the caller can confirm an edit was accepted
  // before it reads anything into the digest.
  struct Outcome {
    GameConfig config;
    uint64_t digest;
    FoodChainCounts counts;
  };
  // Seed and DNA levels are the same in each call, so two runs can differ only through the file.
  // The record goes through a real file and Load, and the scoped replacement has to be in place
  // before spawning and stay alive through the frames, or the rules would see the packaged
  // numbers.
  Outcome RunWorldUnder(const Json& file) {
    test::TempDir dir;
    const std::string path = dir.path() + "/game_config.json";
    std::ofstream(path) << DumpJson(file);
    const GameConfig config = GameConfig::Load(path);
    GameConfig::ScopedReplacement use(config);
    SpawnSeededWorld(42, [] {
      GameObject::Create("DNA")->AddComponent<test::DnaLevels>()->levels = {2, 2, 2, 2};
    });
    Frames(kFrames);
    return {config, WorldDigest::Compute(), FoodChainStats::Counts()};
  }
};

TEST_F(ConfigFileKeys, OnlyTheKeysTheRulesReadChangeTheWorld) {
  // Each edit is one that would show in the run if a rule took the number
  // from the file: a search radius shrunk below the distances of a 40 by 30
  // world, an event strength or an interval far from its default.
  struct Edit {
    const char* key;
    double value;
    bool read;
  };
  const Edit edits[] = {
      {"baseHealth", 60, true},
      {"baseHunger", 40, true},
      {"baseMoveSpeed", 1.5, true},
      {"wanderRadius", 5, true},
      {"changeDirectionTime", 1, true},
      {"attackCooldown", 1, true},
      {"baseDamage", 60, false},
      {"stunDuration", 1, false},
      {"attackDistance", 4, false},
      {"huntSearchRange", 3, false},
      {"extremeHungerSearchRange", 3, false},
      {"breedCooldown", 20, true},
      {"baseReproductionChance", 0.05, false},
      {"matingDistance", 0.5, false},
      {"matingSuccessChance", 1, false},
      {"partnerEggChance", 1, false},
      {"redCreatureHungerRate", 3, false},
      {"otherCreatureHungerRate", 3, false},
      {"hungerDamageThreshold", 150, false},
      {"hungerDamageRate", 20, false},
      {"foodSatisfaction", 5, false},
      {"huntSpeedNear", 6, false},
      {"huntSpeedMid", 6, false},
      {"huntSpeedFar", 6, false},
      {"extremeHungerSpeedBonus", 3, false},
      {"escapeSpeedHealthy", 4, false},
      {"escapeSpeedLight", 4, false},
      {"escapeSpeedHeavy", 4, false},
      {"escapeSpeedDying", 4, false},
      {"escapeDistance", 2, false},
      {"escapeMemoryTime", 1, false},
      {"creatureLifespan", 10, true},
      {"fruitGrowTime", 1, false},
      {"maxFruitsPerTree", 1, false},
      {"fruitSpawnRadius", 0.1, false},
      {"minHatchTime", 1, false},
      {"maxHatchTime", 2, false},
      {"eggWiggleStartPercent", 0.1, false},
      {"eggWiggleSpeed", 30, false},
      {"eggWiggleAmount", 20, false},
      {"speedBoostPerLevel", 0.6, true},
      {"healthBoostPerLevel", 5, true},
      {"damageBoostPerLevel", 2, false},
      {"reproductionBoostPerLevel", 5, false},
      {"minEventInterval", 1, false},
      {"maxEventInterval", 2, false},
      {"foodAbundanceMultiplier", 5, false},
      {"droughtMultiplier", 0.9, false},
      {"diseaseMultiplier", 5, false},
      {"babyBoomMultiplier", 5, false},
      {"predationMultiplier", 5, false},
      {"harmonyMultiplier", 0.1, false},
      {"maxPoolSize", 0, false},
      {"cacheUpdateInterval", 3, false},
      {"uiRefreshInterval", 3, false},
      {"missionRefreshInterval", 3, false},
  };
  const Json file = PackagedFile();
  ASSERT_TRUE(file.is_object());
  std::set<std::string> fileKeys, edited;
  for (auto it = file.begin(); it != file.end(); ++it) fileKeys.insert(it.key());
  // A repeated key makes insert report false. Together with the set comparison below, this means a
  // key added to the file fails the test until it gets an edit of its own.
  for (const Edit& e : edits) EXPECT_TRUE(edited.insert(e.key).second) << e.key << " twice";
  ASSERT_EQ(edited, fileKeys) << "every key of the file is edited once";

  // The baseline. A digest that stays equal means little if the rules in question did not run, so
  // the counters must first show bites, kills, meals and hatchings.
  const Outcome before = RunWorldUnder(file);
  // The run must have exercised the rules whose numbers are edited.
  EXPECT_GT(before.counts.bites, 20);
  EXPECT_GT(before.counts.kills, 5);
  EXPECT_GT(before.counts.fruitsGrown, 20);
  EXPECT_GT(before.counts.fruitsEaten, 5);
  EXPECT_GT(before.counts.eggsLaid, 2);
  EXPECT_GT(before.counts.eggsHatched, 0);

  const Json fields = GameConfig{}.ToJson();
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.key);
    // Start from a fresh copy, so that one edit does not carry over into the next run.
    Json changed = file;
    // The record's integer fields take integers only; a float field may read
    // "1" as well as "1.5".
    if (fields[e.key].is_number_integer())
      changed[e.key] = static_cast<int64_t>(e.value);
    else
      changed[e.key] = e.value;
    const Outcome after = RunWorldUnder(changed);
    // The comparison is made in float because that is how the fields are stored: 0.1 widened back
    // from float is not the double 0.1. It has to be an ASSERT, since an edit refused by Load
    // would leave the digest equal and pass for a key that is not read.
    ASSERT_EQ(after.config.ToJson()[e.key], Json(static_cast<float>(e.value)))
        << "the edit was taken";
    if (e.read)
      EXPECT_NE(after.digest, before.digest) << "a key the rules read changes the world";
    else
      EXPECT_EQ(after.digest, before.digest) << "a documented number changes nothing";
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
  // A mode outside the enumeration keeps its number but gets empty texts, a zero multiplier and no
  // right to modify settings. It does not fall back to Normal.
  GameModeSettings odd(static_cast<GameMode>(5));
  EXPECT_EQ(odd.mode, static_cast<GameMode>(5));
  EXPECT_TRUE(odd.name.empty());
  EXPECT_TRUE(odd.description.empty());
  EXPECT_EQ(odd.resourceMultiplier, 0);
  EXPECT_FALSE(odd.canModifySettings);
}

// The current settings are shared state. The test spoils two counts and the mode, and the reset
// has to restore the mode's texts along with the counts. The green and yellow counts are checked
// although nothing here changed them.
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
  // A value without a name is written as its number.
  EXPECT_EQ(ToString(static_cast<CreatureType>(4)), "4");
}

// Earlier results are held across later calls with other values. If these functions handed out
// views of one reused buffer, four would read "5" by the time it is compared.
TEST(Species, AnEarlierNameOrKeyIsNotRewrittenByALaterCall) {
  const auto four = ToString(static_cast<CreatureType>(4));
  const auto red = ToString(CreatureType::Red);
  const auto oddEgg = ObjectPool::EggKey(static_cast<CreatureType>(4));
  const auto yellowCreature = ObjectPool::CreatureKey(CreatureType::Yellow);
  // The results are dropped on purpose; the calls are made for whatever they might overwrite.
  ToString(static_cast<CreatureType>(5));
  ObjectPool::EggKey(static_cast<CreatureType>(5));
  ObjectPool::CreatureKey(static_cast<CreatureType>(5));
  EXPECT_EQ(four, "4");
  EXPECT_EQ(red, "Red");
  EXPECT_EQ(oddEgg, "Egg_4");
  EXPECT_EQ(yellowCreature, "Creature_Yellow");
  EXPECT_EQ(ObjectPool::EggKey(CreatureType::Green), "Egg_Green");
}

}  // namespace
}  // namespace vd
