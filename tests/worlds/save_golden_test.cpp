// The save files' exact bytes. Every record, filled with values unlike its
// defaults (and a world of edge values: extreme floats where the rules allow
// them, negative zero, control characters, values at the rules' bounds), is
// written and compared with a
// file kept under tests/worlds/golden/; each file is then read and written
// again and must come back byte for byte without a complaint. A change of
// key, order, number form or nesting shows up here as a changed file, which
// would strand every player's saves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "save_samples.h"
#include "worlds/save_data.h"

namespace vd {
namespace {

WorldSaveData EdgeWorld() {
  WorldSaveData w("00000000-0000-4000-8000-000000000000", "", AvailableWorldSizes()[0],
                  GameMode::Normal);
  w.worldName = std::string("tab\tnew line\ncontrol\x01 end");
  w.createdTime = {1, 1, 1, 0, 0, 0};
  w.lastPlayTime = {9999, 12, 31, 23, 59, 60};
  w.totalPlayTime = -0.0f;
  const Vector2 corner = PositionBounds(w.worldSize);
  w.creatures = {{CreatureType::Red,
                  {-0.0f, 0.1f},
                  CreatureBounds::Of(CreatureType::Red).maxHealth,
                  std::numeric_limits<float>::denorm_min(),
                  100,
                  false},
                 {CreatureType::Yellow, {1e-30f, -corner.y}, -0.0f,
                  CreatureBounds::Of(CreatureType::Yellow).maxHunger, 100, true}};
  w.trees = {{{0, 0}, 0},
             {{-corner.x, corner.y}, 123456.789f},
             {{7e-45f, 0.5f}, std::numeric_limits<float>::max()}};
  w.eggs = {{0.2f, 0.3f}, {-0.2f, -0.3f}};
  w.maxCreaturesAlive = PopulationCap(w.worldSize);
  w.currentDNA = 0.1f;
  w.Levels(CreatureType::Green).speedLevel = kMaxLevel;
  SkillTreeSaveData green;
  green.creatureType = CreatureType::Green;
  green.unlockedSkillsList = {{"", false}, {"冲刺 🏃", true}};
  green.skillLevelsList = {{"冲刺 🏃", kMaxLevel}};
  w.SkillTree(CreatureType::Green) = green;
  return w;
}

// A world with the fields that came last: the largest seed and a history.
WorldSaveData SeededWorld() {
  WorldSaveData w = test::SampleWorld();
  w.worldSeed = std::numeric_limits<uint64_t>::max();
  w.ecosystem = test::SampleHistory();
  return w;
}

WorldManagerData GoldenRegistry() {
  WorldManagerData m = test::SampleRegistry();
  m.worlds.push_back(EdgeWorld());
  return m;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads a file's root as its record and writes it back.
using Reread = std::function<Json(const Json&, LoadIssues&)>;

template <typename Record>
Reread Through(Record (*read)(const Json&, LoadIssues&)) {
  return [read](const Json& j, LoadIssues& issues) { return ToJson(read(j, issues)); };
}

struct GoldenCase {
  const char* file;
  Json written;
  Reread reread;  // none for a record only ever read inside another
};

std::vector<GoldenCase> Cases() {
  const WorldSaveData world = test::SampleWorld();
  return {
      {"creature_attributes.json", ToJson(test::SampleGameData().Attributes(CreatureType::Red)),
       [](const Json& j, LoadIssues& is) { return ToJson(CreatureAttributesFromJson(j, is)); }},
      {"game_data.json", ToJson(test::SampleGameData()), Through(GameDataFromJson)},
      {"game_data_default.json", ToJson(GameData::Default()), Through(GameDataFromJson)},
      {"world_size.json", ToJson(AvailableWorldSizes()[3]), nullptr},
      {"creature_data.json", ToJson(world.creatures[0]),
       [](const Json& j, LoadIssues& is) { return ToJson(CreatureDataFromJson(j, is)); }},
      {"tree_data.json", ToJson(world.trees[0]),
       [](const Json& j, LoadIssues& is) { return ToJson(TreeDataFromJson(j, is)); }},
      {"skill_tree.json", ToJson(*world.SkillTree(CreatureType::Red)),
       [](const Json& j, LoadIssues& is) {
         return ToJson(SkillTreeSaveDataFromJson(j, CreatureType::Red, is));
       }},
      {"world_save_data.json", ToJson(world),
       [](const Json& j, LoadIssues& is) { return ToJson(WorldSaveDataFromJson(j, is)); }},
      {"world_manager_data.json", ToJson(GoldenRegistry()), Through(WorldManagerDataFromJson)},
      {"ecosystem_record.json", ToJson(test::SampleHistory()),
       [](const Json& j, LoadIssues& is) { return ToJson(EcosystemRecordFromJson(j, is)); }},
      {"world_save_data_seeded.json", ToJson(SeededWorld()),
       [](const Json& j, LoadIssues& is) { return ToJson(WorldSaveDataFromJson(j, is)); }},
      {"world_manager_data_empty.json", ToJson(WorldManagerData{}),
       Through(WorldManagerDataFromJson)},
  };
}

std::string GoldenPath(const char* file) {
  return std::string(VD_SOURCE_DIR) + "/tests/worlds/golden/" + file;
}

TEST(SaveGolden, EveryRecordIsWrittenAsTheKeptBytes) {
  // VD_UPDATE_GOLDEN=1 writes the files instead, after a deliberate change
  // of form; the test then fails, so that an update is never a pass.
  if (std::getenv("VD_UPDATE_GOLDEN")) {
    for (const GoldenCase& c : Cases()) std::ofstream(GoldenPath(c.file), std::ios::binary) << DumpJson(c.written);
    FAIL() << "golden files written; run again without VD_UPDATE_GOLDEN";
  }
  for (const GoldenCase& c : Cases()) {
    std::string kept = ReadBytes(GoldenPath(c.file));
    ASSERT_FALSE(kept.empty()) << "missing " << GoldenPath(c.file);
    EXPECT_EQ(DumpJson(c.written), kept) << c.file;
  }
}

TEST(SaveGolden, AKeptFileReadAndWrittenAgainIsTheSameBytes) {
  for (const GoldenCase& c : Cases()) {
    if (!c.reread) continue;
    std::string kept = ReadBytes(GoldenPath(c.file));
    std::optional<Json> parsed = ParseJson(kept);
    ASSERT_TRUE(parsed) << c.file;
    LoadIssues issues;
    EXPECT_EQ(DumpJson(c.reread(*parsed, issues)), kept) << c.file;
    EXPECT_TRUE(issues.warnings.empty()) << c.file << ": " << issues.warnings.front();
  }
}

// Files from before floats were written in their shortest form hold each
// float as its exact value with 17 digits ("0.10000000149011612"). They
// read back as the same values: written again they are today's files.
TEST(SaveGolden, AFileWithSeventeenDigitFloatsReadsBackAsTheSameValues) {
  int compared = 0;
  for (const GoldenCase& c : Cases()) {
    const std::string old = ReadBytes(std::string(VD_SOURCE_DIR) + "/tests/worlds/golden/17-digit/" + c.file);
    if (old.empty() || !c.reread) continue;
    std::optional<Json> parsed = ParseJson(old);
    ASSERT_TRUE(parsed) << c.file;
    LoadIssues issues;
    EXPECT_EQ(DumpJson(c.reread(*parsed, issues)), ReadBytes(GoldenPath(c.file))) << c.file;
    EXPECT_TRUE(issues.warnings.empty()) << c.file;
    EXPECT_NE(old, ReadBytes(GoldenPath(c.file))) << c.file << " holds no float whose form changed";
    ++compared;
  }
  EXPECT_GE(compared, 3);
}

// Every float's shortest text reads back as that float through the JSON
// reader's double, across the whole range: normal, tiny, huge, negative.
TEST(SaveGolden, ShortestFloatTextReadsBackAsTheSameFloat) {
  std::vector<float> values = {0.1f, -0.0f, 1e-30f, 7e-45f, 123456.789f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(), 16777217.0f, 0.3f};
  // A walk through the bit patterns of the positive finite floats, with a
  // stride that is prime, so every exponent and many mantissas are met.
  for (uint32_t bits = 1; bits < 0x7F800000u; bits += 7919) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
    values.push_back(-f);
  }
  size_t longer = 0;
  for (float f : values) {
    const std::string text = DumpJson(Json(ShortestAsDouble(f)));
    std::optional<Json> parsed = ParseJson(text);
    ASSERT_TRUE(parsed) << text;
    // As the record reader takes it: the nearest float to the double read.
    const float back = static_cast<float>(parsed->get<double>());
    uint32_t a, b;
    std::memcpy(&a, &f, sizeof a);
    std::memcpy(&b, &back, sizeof b);
    ASSERT_EQ(a, b) << text;
    // Nine digits at most, a sign, a point and an exponent. The JSON
    // library's double printer (Grisu2) is not always shortest: for about
    // 3 in 100 of these patterns (most of them far from the game's values) it
    // gives a longer text that still reads back, and the largest floats keep
    // their 17 digits.
    if (text.size() > 16) ++longer;
  }
  EXPECT_LT(longer * 20, values.size()) << longer << " of " << values.size();
}

}  // namespace
}  // namespace vd
