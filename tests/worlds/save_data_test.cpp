/*
 * Checks how save records turn into JSON and back, and what the readers do with old, damaged or
 * impossible input. Records are built from samples or written as raw JSON, go through ToJson and
 * the matching FromJson function, and are compared with the expected value. The readers append
 * their complaints to a LoadIssues the caller owns, so a test decides by the scope of that object
 * which reads share a list of warnings. A table of cases drives the larger tests, with one loop
 * below it applying the same checks to each row. The last tests cover the optional seed and
 * history of a world and the player's records in the account.
 */
#include "worlds/save_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "save_samples.h"
#include "simulation/game_config.h"

namespace vd {
namespace {

// Keys come back in the order the Json iterates them. The order tests below therefore hold only
// while Json keeps insertion order: a type that sorted its keys would put "createdTime" ahead of
// "worldId" and fail them.
std::vector<std::string> Keys(const Json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(SaveRecords, FirstLaunchAccountHas500DiamondsAndEachSpeciesStartingLevels) {
  GameData d = GameData::Default();
  EXPECT_EQ(d.diamondCount, 500);
  EXPECT_EQ(d.dnaCount, 0);
  // The nine numbers are positional. Read in the order the keys are written, red starts with the
  // first six levels up to movementLevel, green with the first three, and yellow with just the two
  // egg levels at the end.
  CreatureAttributes red{1, 1, 1, 1, 1, 1, 0, 0, 0};
  CreatureAttributes green{1, 1, 1, 0, 0, 0, 0, 0, 0};
  CreatureAttributes yellow{0, 0, 0, 0, 0, 0, 0, 1, 1};
  EXPECT_EQ(d.Attributes(CreatureType::Red), red);
  EXPECT_EQ(d.Attributes(CreatureType::Green), green);
  EXPECT_EQ(d.Attributes(CreatureType::Yellow), yellow);
  // A bare CreatureAttributes is all zeros and belongs to no species. A reader that filled gaps
  // from it instead of from GameData::Default() would silently take away a species' starting
  // levels.
  EXPECT_EQ(CreatureAttributes{}, (CreatureAttributes{0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The comparisons are exact, so adding, renaming or moving a saved field means changing these
// lists too. SampleWorld must carry no seed and no history here, because either would append a key
// after the reproduction levels.
TEST(SaveRecords, FieldsAreWrittenInDeclarationOrder) {
  WorldSaveData w = test::SampleWorld();
  Json j = ToJson(w);
  EXPECT_EQ(Keys(j), (std::vector<std::string>{"worldId",
                                               "worldName",
                                               "worldSize",
                                               "gameMode",
                                               "createdTime",
                                               "lastPlayTime",
                                               "totalPlayTime",
                                               "hasBeenInitialized",
                                               "isExtinct",
                                               "creatures",
                                               "trees",
                                               "fruits",
                                               "eggs",
                                               "totalCreaturesBorn",
                                               "totalCreaturesDied",
                                               "maxCreaturesAlive",
                                               "currentDNA",
                                               "redAttackLevel",
                                               "redDefenseLevel",
                                               "redSpeedLevel",
                                               "greenAttackLevel",
                                               "greenDefenseLevel",
                                               "greenSpeedLevel",
                                               "yellowAttackLevel",
                                               "yellowDefenseLevel",
                                               "yellowSpeedLevel",
                                               "redSkillTreeData",
                                               "greenSkillTreeData",
                                               "yellowSkillTreeData",
                                               "redReproductionLevel",
                                               "greenReproductionLevel",
                                               "yellowReproductionLevel"}));
  EXPECT_EQ(Keys(j["worldSize"]),
            (std::vector<std::string>{"name", "width", "height", "diamondCost"}));
  // Taking element 0 needs SampleWorld to hold at least one creature and one tree, and the skill
  // tree check below needs it to have a red tree.
  EXPECT_EQ(Keys(j["creatures"][0]), (std::vector<std::string>{"type", "position", "health",
                                                               "hunger", "stamina", "isMale"}));
  EXPECT_EQ(Keys(j["trees"][0]), (std::vector<std::string>{"position", "nextFruitDropTime"}));
  EXPECT_EQ(Keys(j["redSkillTreeData"]),
            (std::vector<std::string>{"creatureType", "unlockedSkillsList", "skillLevelsList"}));
  EXPECT_EQ(Keys(ToJson(WorldManagerData{})),
            (std::vector<std::string>{"worlds", "currentWorldId"}));
  Json g = ToJson(test::SampleGameData());
  EXPECT_EQ(Keys(g),
            (std::vector<std::string>{"diamondCount", "dnaCount", "redCreature", "greenCreature",
                                      "yellowCreature", "playerRecords"}));
  EXPECT_EQ(Keys(g["redCreature"]),
            (std::vector<std::string>{"hungerResistanceLevel", "maxHealthLevel", "maxStaminaLevel",
                                      "attackLevel", "defenseLevel", "movementLevel",
                                      "matingTimeReductionLevel", "eggLayingIncreaseLevel",
                                      "eggHatchingTimeReductionLevel"}));
}

TEST(SaveRecords, EveryRecordSurvivesATextRoundTripUnchanged) {
  // Through text, as the files do: every field set to a value unlike its default.
  auto through = [](const Json& j) { return ParseJson(DumpJson(j)).value(); };
  // One list collects the warnings of all the reads in this test, so the single check near the end
  // covers the account, the registry and the records read on their own.
  LoadIssues issues;
  GameData g = test::SampleGameData();
  EXPECT_EQ(GameDataFromJson(through(ToJson(g)), issues), g);
  WorldManagerData m = test::SampleRegistry();
  WorldManagerData back = WorldManagerDataFromJson(through(ToJson(m)), issues);
  EXPECT_EQ(back, m);
  // The name mixes an emoji, Chinese, accented letters, quotes, a slash and a backslash, so a
  // mistake in escaping or in UTF-8 handling shows up here with a readable message.
  EXPECT_EQ(back.worlds[0].worldName, "🌍 世界 «Ünïcødé» \"quoted\" / \\ ..");
  ASSERT_TRUE(back.worlds[0].SkillTree(CreatureType::Red));
  EXPECT_FALSE(back.worlds[1].SkillTree(CreatureType::Red)) << "no tree stays no tree";
  // Creatures and trees are also read alone, without the world around them, so a mismatch points
  // at the record's own reader rather than at the world's.
  for (const auto& c : m.worlds[0].creatures) {
    CreatureData cd = CreatureDataFromJson(through(ToJson(c)), issues);
    EXPECT_EQ(cd, c);
  }
  const TreeData& t = m.worlds[0].trees[0];
  EXPECT_EQ(TreeDataFromJson(through(ToJson(t)), issues), t);
  // The streamed front() is evaluated only when the check fails, and then the list has an element.
  // With no warnings the expression is never reached, so the empty vector is not touched.
  EXPECT_TRUE(issues.warnings.empty()) << issues.warnings.front();
  // Writing what was read gives the same text: nothing drifts from save to save.
  EXPECT_EQ(DumpJson(ToJson(back)), DumpJson(ToJson(m)));
}

TEST(SaveRecords, OlderAndNewerFilesLoad) {
  LoadIssues issues;
  // An old file without most fields, with a field a later version added.
  Json j = ParseJson(R"({"diamondCount": 7, "redCreature": {"attackLevel": 4},
                         "futureField": [1, 2, 3]})")
               .value();
  // The red creature has just an attackLevel. That value 4 is taken, while maxHealthLevel becomes
  // red's starting 1 and not the 0 of an empty CreatureAttributes. Yellow is absent altogether and
  // equals its whole default.
  GameData g = GameDataFromJson(j, issues);
  EXPECT_EQ(g.diamondCount, 7);
  EXPECT_EQ(g.dnaCount, 0);
  EXPECT_EQ(g.Attributes(CreatureType::Red).attackLevel, 4);
  EXPECT_EQ(g.Attributes(CreatureType::Red).maxHealthLevel, 1)
      << "missing levels take the species' defaults";
  EXPECT_EQ(g.Attributes(CreatureType::Yellow),
            GameData::Default().Attributes(CreatureType::Yellow));
  Json w =
      ParseJson(R"({"worlds": [{"worldId": "a", "worldName": "旧", "extra": {"x": 1}}]})").value();
  // The same LoadIssues is passed on from the account read, so the list checked below holds both
  // complaints in reading order. The account's path starts at the field itself, the registry's
  // with the index of the world. Fields that are merely missing add nothing.
  WorldManagerData m = WorldManagerDataFromJson(w, issues);
  ASSERT_EQ(m.worlds.size(), 1u);
  EXPECT_EQ(m.worlds[0].worldSize, AvailableWorldSizes()[0]);
  EXPECT_FALSE(m.worlds[0].SkillTree(CreatureType::Red));
  EXPECT_FALSE(m.currentWorldId);
  // A newer version's fields are not kept, and so they are named.
  EXPECT_EQ(issues.warnings, (std::vector<std::string>{"futureField: 未知的键，已忽略",
                                                       "worlds[0].extra: 未知的键，已忽略"}));
}

// These rows go straight to the reader of a single world, outside a registry. The check on
// warnings asks just for at least one, since several rows spoil more than one field; exact counts
// and paths are left to the tests below.
TEST(SaveRecords, UnusableValuesFallBackToSafeOnesWithAWarning) {
  struct Case {
    const char* json;  // one world record
    std::function<bool(const WorldSaveData&)> holds;
  };
  // A world size is looked up by width and height. 60 by 60 is in the table, so the record gets
  // entry 3 and the cost of -5 is discarded; 11 by 10 matches no entry and falls back to entry 0.
  const std::vector<Case> cases = {
      {R"({"gameMode": 7})", [](auto& w) { return w.gameMode == GameMode::Normal; }},
      {R"({"gameMode": -1})", [](auto& w) { return w.gameMode == GameMode::Normal; }},
      {R"({"gameMode": "2"})", [](auto& w) { return w.gameMode == GameMode::Normal; }},
      {R"({"worldSize": {"name": "x", "width": 11, "height": 10, "diamondCost": 0}})",
       [](auto& w) { return w.worldSize == AvailableWorldSizes()[0]; }},
      {R"({"worldSize": {"name": "巨型世界", "width": 60, "height": 60, "diamondCost": -5}})",
       [](auto& w) { return w.worldSize == AvailableWorldSizes()[3]; }},
      {R"({"worldSize": 3})", [](auto& w) { return w.worldSize == AvailableWorldSizes()[0]; }},
      {R"({"creatures": [{"type": 3}, {"type": 1}, 5]})",
       [](auto& w) {
         // An entry of unknown species is dropped rather than turned into some default animal. Of
         // the three entries, type 3 and the bare 5 go, and type 1, which is Green, stays.
         return w.creatures.size() == 1 && w.creatures[0].type == CreatureType::Green;
       }},
      {R"({"redSkillTreeData": {"creatureType": 9, "skillLevelsList": [{"skillId": "a",
          "level": -3}, {"level": 2}]}})",
       [](auto& w) {
         // The key decides the species, so the unknown 9 under redSkillTreeData becomes Red. The
         // level of -3 is raised to 0, but the second entry has no skillId to file it under and is
         // skipped.
         return w.SkillTree(CreatureType::Red)->creatureType == CreatureType::Red &&
                w.SkillTree(CreatureType::Red)->skillLevelsList.size() == 1 &&
                w.SkillTree(CreatureType::Red)->skillLevelsList[0].level == 0;
       }},
      {R"({"greenSkillTreeData": {"creatureType": 0}})",
       [](auto& w) {
         // Species 0 is a valid number, yet it is Red and stands under the green key. The key
         // wins, which keeps a tree from being applied to the wrong species.
         return w.SkillTree(CreatureType::Green)->creatureType == CreatureType::Green;
       }},
      {R"({"currentDNA": -4, "totalPlayTime": -1, "maxCreaturesAlive": -2})",
       [](auto& w) {
         return w.currentDNA == 0 && w.totalPlayTime == 0 && w.maxCreaturesAlive == 0;
       }},
      {R"({"redAttackLevel": 1e300, "greenSpeedLevel": 3000000000, "currentDNA": 1e300})",
       [](auto& w) {
         // 3000000000 does not fit 32 bits, whose largest value is 2147483647, so it counts as
         // unreadable and gives the default 0. A number that does fit but is too high is lowered
         // to the limit instead, as a later test shows.
         return w.Levels(CreatureType::Red).attackLevel == 0 &&
                w.Levels(CreatureType::Green).speedLevel == 0 && w.currentDNA == 0;
       }},
      {R"({"redReproductionLevel": 11, "yellowReproductionLevel": -1})",
       [](auto& w) {
         // Out of range but readable values move to the nearest end of the range: 11 becomes 10
         // and -1 becomes 0.
         return w.Levels(CreatureType::Red).reproductionLevel == 10 &&
                w.Levels(CreatureType::Yellow).reproductionLevel == 0;
       }},
      {R"({"createdTime": "2024-02-30T10:00:00", "isExtinct": "yes"})",
       [](auto& w) { return w.createdTime.day != 30 && !w.isExtinct; }},
      {R"({"worldName": 12, "fruits": [{"x": "a", "y": 2}, null]})",
       [](auto& w) { return w.worldName.empty() && w.fruits.size() == 1 && w.fruits[0].y == 2; }},
  };
  for (const Case& c : cases) {
    LoadIssues issues;
    WorldSaveData w = WorldSaveDataFromJson(ParseJson(c.json).value(), issues);
    EXPECT_TRUE(c.holds(w)) << c.json;
    EXPECT_FALSE(issues.warnings.empty()) << c.json;
  }
  LoadIssues issues;
  GameData g = GameDataFromJson(
      ParseJson(R"({"diamondCount": -50, "dnaCount": -1, "greenCreature": {"attackLevel": -2}})")
          .value(),
      issues);
  EXPECT_EQ(g.diamondCount, 0);
  EXPECT_EQ(g.dnaCount, 0);
  EXPECT_EQ(g.Attributes(CreatureType::Green).attackLevel, 0);
  // Exactly one warning for each of the three negative values. The levels missing from
  // greenCreature take their defaults without adding to the count.
  EXPECT_EQ(issues.warnings.size(), 3u);
}

TEST(SaveRecords, AnOlderWorldWithoutReproductionLevelsReadsThemAsZeroQuietly) {
  LoadIssues issues;
  // The record has no worldId either, and that too passes without a warning. Ids are checked when
  // a whole registry is read, not for a world read by itself.
  WorldSaveData w = WorldSaveDataFromJson(
      ParseJson(R"({"redAttackLevel": 2, "greenSpeedLevel": 3, "currentDNA": 5})").value(), issues);
  EXPECT_TRUE(issues.warnings.empty());
  for (CreatureType s : kAllCreatureTypes) EXPECT_EQ(w.Levels(s).reproductionLevel, 0);
  EXPECT_EQ(w.Levels(CreatureType::Red).attackLevel, 2);
}

TEST(SaveRecords, ValuesNoRuleCanProduceAreBroughtBackWithAWarningNamingTheField) {
  // The creature rows below give no type and are still held to red's bounds, so a missing type
  // reads as Red. It does so quietly, or those rows would see a second warning.
  const CreatureBounds red = CreatureBounds::Of(CreatureType::Red);
  std::string creatures100k;
  for (int i = 0; i < 100000; ++i) creatures100k += std::string(i ? "," : "") + R"({"type": 1})";
  std::string longName, longestName;
  // The limit on names counts characters and not bytes. Each of these takes three bytes in UTF-8,
  // so the longest allowed name is three times kMaxWorldNameLength bytes long. The extra character
  // differs from the rest, which shows that the cut removes the end.
  for (size_t i = 0; i < kMaxWorldNameLength; ++i) longestName += "世";
  longName = longestName + "界";
  struct Case {
    const char* what;
    std::string world;  // one world record, or with `account` the slot file
    const char* field;  // the one field warned about; "" for none
    std::function<bool(const WorldSaveData&, const GameData&)> holds;
    bool account = false;
  };
  // Rows without a worldSize use the first table entry. There a coordinate stops at 5.8, so x = 7
  // is pulled back, while the 60 wide world keeps it. That small world also holds at most 10000
  // creatures. Births in an hour may reach 10000 * 61: one round at the start and 60 more, one for
  // each breeding cooldown that fits into 3600 seconds.
  const std::vector<Case> cases = {
      {"a position of ±3e38", R"({"creatures": [{"position": {"x": 3e38, "y": -3e38}}]})",
       "worlds[0].creatures[0].position",
       [](auto& w, auto&) { return w.creatures[0].position == Vector2{5.8f, -5.8f}; }},
      {"a fruit beyond the border", R"({"fruits": [{"x": 7, "y": 0}]})", "worlds[0].fruits[0]",
       [](auto& w, auto&) { return w.fruits[0] == Vector2{5.8f, 0}; }},
      {"the same fruit in a huge world",
       R"({"worldSize": {"name": "巨型世界", "width": 60, "height": 60, "diamondCost": 500},
           "fruits": [{"x": 7, "y": 0}]})",
       "", [](auto& w, auto&) { return w.fruits[0] == Vector2{7, 0}; }},
      {"health -1e9", R"({"creatures": [{"health": -1e9}]})", "worlds[0].creatures[0].health",
       [](auto& w, auto&) { return w.creatures[0].health == 0; }},
      {"health above the species' reach", R"({"creatures": [{"health": 1e7}]})",
       "worlds[0].creatures[0].health",
       [red](auto& w, auto&) { return w.creatures[0].health == red.maxHealth; }},
      {"hunger -50", R"({"creatures": [{"hunger": -50}]})", "worlds[0].creatures[0].hunger",
       [](auto& w, auto&) { return w.creatures[0].hunger == 0; }},
      {"hunger above the species' reach", R"({"creatures": [{"hunger": 1e6}]})",
       "worlds[0].creatures[0].hunger",
       [red](auto& w, auto&) { return w.creatures[0].hunger == red.maxHunger; }},
      {"stamina -1", R"({"creatures": [{"stamina": -1}]})", "worlds[0].creatures[0].stamina",
       [](auto& w, auto&) { return w.creatures[0].stamina == 100; }},
      {"a counter of 10^9", R"({"maxCreaturesAlive": 1000000000})", "worlds[0].maxCreaturesAlive",
       [](auto& w, auto&) { return w.maxCreaturesAlive == 10000; }},
      {"births of 10^9 in an hour", R"({"totalPlayTime": 3600, "totalCreaturesBorn": 1000000000})",
       "worlds[0].totalCreaturesBorn",
       [](auto& w, auto&) { return w.totalCreaturesBorn == 10000 * 61; }},
      {"100,000 creatures in a 10x10 world", R"({"creatures": [)" + creatures100k + "]}",
       "worlds[0].creatures", [](auto& w, auto&) { return w.creatures.size() == 10000u; }},
      {"a species level of 2147483647", R"({"redAttackLevel": 2147483647})",
       "worlds[0].redAttackLevel",
       [](auto& w, auto&) { return w.Levels(CreatureType::Red).attackLevel == kMaxLevel; }},
      {"a skill level of 2147483647",
       R"({"redSkillTreeData": {"skillLevelsList": [{"skillId": "a", "level": 2147483647}]}})",
       "worlds[0].redSkillTreeData.skillLevelsList[0].level",
       [](auto& w, auto&) {
         return w.SkillTree(CreatureType::Red)->skillLevelsList[0].level == kMaxLevel;
       }},
      {"29 February of a common year", R"({"createdTime": "2023-02-29T10:00:00"})",
       "worlds[0].createdTime", [](auto& w, auto&) { return w.createdTime.month != 2; }},
      {"29 February of 1900", R"({"lastPlayTime": "1900-02-29T10:00:00"})",
       "worlds[0].lastPlayTime", [](auto& w, auto&) { return w.lastPlayTime.year != 1900; }},
      {"29 February of a leap year",
       R"({"createdTime": "2000-02-29T10:00:00", "lastPlayTime": "2024-02-29T10:00:00"})", "",
       [](auto& w, auto&) { return w.createdTime.day == 29 && w.lastPlayTime.day == 29; }},
      {"created after the last play",
       R"({"createdTime": "2025-03-01T00:00:00", "lastPlayTime": "2025-02-28T23:59:59"})",
       "worlds[0].createdTime",
       [](auto& w, auto&) { return w.createdTime == w.lastPlayTime; }},
      {"created after the last play, an hour played",
       R"({"createdTime": "2025-03-01T00:00:00", "lastPlayTime": "2025-02-28T23:59:59",
           "totalPlayTime": 3600})",
       "worlds[0].createdTime",
       [](auto& w, auto&) {
         // The creation date moves to the last play less the time played: 23:59:59 minus 3600
         // seconds is 22:59:59. Moving it just to the last play would leave an hour played in no
         // time at all.
         return w.createdTime == LocalDateTime{2025, 2, 28, 22, 59, 59} && w.totalPlayTime == 3600;
       }},
      {"a play time of 3e38", R"({"totalPlayTime": 3e38})", "worlds[0].totalPlayTime",
       [](auto& w, auto&) {
         // The record gives no dates, so the bound is worked out from those the reader filled in.
         // Play time may exceed the span between the dates by kLocalClockShift, since local clocks
         // can change zone. In the row with 180000 seconds, 86400 come from the dates and the
         // other 93600, 26 hours, from that allowance.
         return w.totalPlayTime <= LocalDateTime::SecondsBetween(w.createdTime, w.lastPlayTime) +
                                       kLocalClockShift;
       }},
      {"a week played in a day",
       R"({"createdTime": "2025-01-01T00:00:00", "lastPlayTime": "2025-01-02T00:00:00",
           "totalPlayTime": 604800})",
       "worlds[0].totalPlayTime",
       [](auto& w, auto&) { return w.totalPlayTime == 86400 + kLocalClockShift; }},
      {"a day played in a day and a time zone",
       R"({"createdTime": "2025-01-01T00:00:00", "lastPlayTime": "2025-01-02T00:00:00",
           "totalPlayTime": 180000})",
       "", [](auto& w, auto&) { return w.totalPlayTime == 180000; }},
      {"a name one character too long", R"({"worldName": ")" + longName + R"("})",
       "worlds[0].worldName", [longestName](auto& w, auto&) { return w.worldName == longestName; }},
      {"the longest name", R"({"worldName": ")" + longestName + R"("})", "",
       [longestName](auto& w, auto&) { return w.worldName == longestName; }},
      {"an id of 65 bytes", R"({"worldId": ")" + std::string(65, 'a') + R"("})",
       "worlds[0].worldId", [](auto& w, auto&) { return w.worldId.size() == 36u; }},
      {"2147483647 diamonds", R"({"diamondCount": 2147483647})", "diamondCount",
       [](auto&, auto& g) { return g.diamondCount == kMaxCurrency; }, true},
      {"an account level of 2147483647", R"({"redCreature": {"attackLevel": 2147483647}})",
       "redCreature.attackLevel",
       [](auto&, auto& g) { return g.Attributes(CreatureType::Red).attackLevel == kMaxLevel; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadIssues issues;
    WorldManagerData m;
    GameData g;
    if (c.account) {
      g = GameDataFromJson(ParseJson(c.world).value(), issues);
    } else {
      // A world without an id would draw a warning of its own and spoil the count of one, so an id
      // is spliced in. substr(1) drops the opening brace: {"health": 1} becomes {"worldId": "w",
      // "health": 1}. The record needs at least one field, or a trailing comma would be left. The
      // row that tests the id brings its own.
      std::string world = c.world.find("worldId") == std::string::npos
                              ? R"({"worldId": "w", )" + c.world.substr(1)
                              : c.world;
      m = WorldManagerDataFromJson(ParseJson(R"({"worlds": [)" + world + "]}").value(), issues);
      ASSERT_EQ(m.worlds.size(), 1u);
    }
    // Account rows leave the registry empty, so worlds[0] must not be touched for them; the
    // conditional hands over a blank world instead. World rows get a default account in the same
    // way.
    EXPECT_TRUE(c.holds(c.account ? WorldSaveData() : m.worlds[0], g));
    if (*c.field) {
      // This has to be an ASSERT because the next line indexes the list. A failure ends the whole
      // test, so the rows after the failing one are not run.
      ASSERT_EQ(issues.warnings.size(), 1u) << ::testing::PrintToString(issues.warnings);
      // rfind with position 0 tests for a prefix. The colon belongs to it, so a warning about
      // "worlds[0].creatures[0].health" cannot pass for one about "worlds[0].creatures".
      EXPECT_EQ(issues.warnings[0].rfind(std::string(c.field) + ": ", 0), 0u)
          << issues.warnings[0];
    } else {
      EXPECT_EQ(issues.warnings, std::vector<std::string>{});
    }
    // What was brought back is a value the rules accept.
    LoadIssues again;
    if (c.account)
      GameDataFromJson(ToJson(g), again);
    else
      WorldManagerDataFromJson(ToJson(m), again);
    // If a correction landed outside its own limits, or broke a rule between two fields, the
    // player would meet a new warning at every load.
    EXPECT_EQ(again.warnings, std::vector<std::string>{});
  }
}

TEST(SaveRecords, BirthsAreBoundedByThePlayTimeThatSurvivedItsOwnBound) {
  // A year of play claimed between dates an hour apart: the births a year
  // allows are too many for the 27 hours that are left.
  LoadIssues issues;
  // With a cooldown of 60 seconds, a year allows 10000 * 525601 births, far above the 10^9
  // claimed, so checking births against the claimed time would let them through. The play time
  // must be cut first. The remaining 97200 seconds allow 10000 * 1621.
  WorldManagerData m = WorldManagerDataFromJson(
      ParseJson(R"({"worlds": [{"worldId": "w", "createdTime": "2025-01-01T00:00:00",
                    "lastPlayTime": "2025-01-01T01:00:00", "totalPlayTime": 31536000,
                    "totalCreaturesBorn": 1000000000}]})")
          .value(),
      issues);
  ASSERT_EQ(m.worlds.size(), 1u);
  const WorldSaveData& w = m.worlds[0];
  const double played = 3600 + kLocalClockShift;
  EXPECT_EQ(w.totalPlayTime, played);
  const double cooldown = GameConfig::Instance().breedCooldown;
  // The cooldown comes from the game's configuration and is a divisor below, so a zero has to stop
  // the test here.
  ASSERT_GT(cooldown, 0);
  const double cap = PopulationCap(w.worldSize);
  EXPECT_EQ(w.totalCreaturesBorn, cap * (1 + std::floor(played / cooldown)));
  // The order of the two warnings shows the order of the two checks: play time first, births
  // second.
  ASSERT_EQ(issues.warnings.size(), 2u) << ::testing::PrintToString(issues.warnings);
  EXPECT_EQ(issues.warnings[0].rfind("worlds[0].totalPlayTime: ", 0), 0u);
  EXPECT_EQ(issues.warnings[1].rfind("worlds[0].totalCreaturesBorn: ", 0), 0u);
}

TEST(SaveRecords, DiamondsAndDnaAddWithSaturation) {
  struct Case {
    int32_t start;
    int64_t amount;
    int32_t result;
  };
  // Amounts are 64 bit while balances are 32 bit. Adding the largest int64 to 10 would overflow
  // even in 64 bits, so the sum has to be limited before or without a plain addition. A loss
  // larger than the balance ends at 0, never below.
  const Case cases[] = {
      {500, 100, 600},
      {kMaxCurrency - 50, 100, kMaxCurrency},
      {kMaxCurrency, std::numeric_limits<int32_t>::max(), kMaxCurrency},
      {10, std::numeric_limits<int64_t>::max(), kMaxCurrency},
      {10, -300, 0},
      {10, std::numeric_limits<int64_t>::min(), 0},
  };
  for (const Case& c : cases) {
    GameData g;
    g.diamondCount = g.dnaCount = c.start;
    g.AddDiamonds(c.amount);
    g.AddDna(c.amount);
    EXPECT_EQ(g.diamondCount, c.result) << c.start << " + " << c.amount;
    EXPECT_EQ(g.dnaCount, c.result) << c.start << " + " << c.amount;
  }
  EXPECT_EQ(SaturatingAdd(kMaxWorldDna, 1e30), kMaxWorldDna);
  EXPECT_EQ(SaturatingAdd(5.0f, -1e30), 0.0f);
  // Comparisons with NaN are false, so a simple clamp would let it through and ruin the stored
  // amount for good. Adding NaN leaves the value as it was.
  EXPECT_EQ(SaturatingAdd(5.0f, std::nan("")), 5.0f);
  EXPECT_EQ(SaturatingAdd(5.0f, 2.5), 7.5f);
}

TEST(SaveRecords, EveryIssueNamesItsFieldByTheFullPath) {
  struct Case {
    bool registry;  // else the account record
    const char* json;
    std::vector<std::string> warnings;
  };
  // Whole lists are compared, so both wording and order count. Warnings follow the order the
  // reader takes the fields, not the order in the text: creatures are reported before fruits
  // though the JSON has them after. Indexes are those of the input, so the world after a skipped
  // one is still worlds[1]. A duplicate id is reported after the world's other fields.
  const std::vector<Case> cases = {
      {false, "[]", {"(根): 不是对象，已使用默认值"}},
      {false,
       R"({"diamondCount": "9", "greenCreature": {"attackLevel": -2}, "yellowCreature": 1})",
       {"diamondCount: 不是32位整数", "greenCreature.attackLevel: -2 小于 0",
        "yellowCreature: 不是对象，已使用默认值"}},
      {true,
       R"({"worlds": [5, {"worldId": "a", "fruits": [{"x": "a"}, 3],
           "creatures": [{"type": 7}, {"position": {"x": 1e300}}]}], "currentWorldId": 1})",
       {"worlds[0]: 不是对象，已跳过", "worlds[1].creatures[0].type: 未知物种，已跳过该生物",
        "worlds[1].creatures[1].position.x: 超出浮点数范围", "worlds[1].fruits[0].x: 不是数字",
        "worlds[1].fruits[1]: 不是二维向量，已跳过", "currentWorldId: 不是字符串"}},
      {true,
       R"({"worlds": [{"worldId": "a", "greenSpeedLevel": 1.5, "yellowDefenseLevel": -1,
           "redSkillTreeData": 2, "yellowSkillTreeData": {"creatureType": 1,
           "skillLevelsList": [{"skillId": "s", "level": -1}, {"level": 1}]}},
           {"worldId": "a", "worldSize": {"width": 20, "height": 20}}]})",
       {"worlds[0].greenSpeedLevel: 不是32位整数", "worlds[0].yellowDefenseLevel: -1 小于 0",
        "worlds[0].redSkillTreeData: 不是对象，已使用默认值",
        "worlds[0].yellowSkillTreeData.creatureType: 与所属物种不符，已更正",
        "worlds[0].yellowSkillTreeData.skillLevelsList[0].level: -1 小于 0",
        "worlds[0].yellowSkillTreeData.skillLevelsList[1]: 缺少技能ID，已跳过",
        "worlds[1].worldSize: 与尺寸表不符，已按尺寸表更正",
        "worlds[1].worldId: 为空、过长或重复，已分配新ID"}},
  };
  for (const Case& c : cases) {
    LoadIssues issues;
    Json j = ParseJson(c.json).value();
    if (c.registry)
      WorldManagerDataFromJson(j, issues);
    else
      GameDataFromJson(j, issues);
    EXPECT_EQ(issues.warnings, c.warnings) << c.json;
  }
}

TEST(SaveRecords, EachSpeciesLevelsAndTreeAreFiledUnderItsOwnKeys) {
  // Every species' group gets distinct values, so a loop that filed one
  // species under another's keys shows up as a swapped number (all of them
  // levels a world can reach).
  WorldSaveData w;
  for (CreatureType s : kAllCreatureTypes) {
    // Red gets 1 to 3, green 4 to 6 and yellow 7 to 9, so no number occurs under two keys. The
    // reproduction level is not given a value here.
    int32_t base = 3 * SpeciesIndex(s);
    w.Levels(s) = {base + 1, base + 2, base + 3};
    SkillTreeSaveData t;
    t.creatureType = s;
    t.skillLevelsList = {{"s", base + 1}};
    w.SkillTree(s) = t;
  }
  Json j = ToJson(w);
  EXPECT_EQ(j["redAttackLevel"], 1);
  EXPECT_EQ(j["redSpeedLevel"], 3);
  EXPECT_EQ(j["greenDefenseLevel"], 5);
  EXPECT_EQ(j["yellowAttackLevel"], 7);
  EXPECT_EQ(j["yellowSpeedLevel"], 9);
  EXPECT_EQ(j["greenSkillTreeData"]["creatureType"], 1);
  EXPECT_EQ(j["yellowSkillTreeData"]["skillLevelsList"][0]["level"], 7);
  GameData g;
  // Movement levels become 5, 6 and 7 for red, green and yellow, again so that a mix-up cannot
  // cancel out.
  for (CreatureType s : kAllCreatureTypes) g.Attributes(s).movementLevel = SpeciesIndex(s) + 5;
  Json a = ToJson(g);
  EXPECT_EQ(a["redCreature"]["movementLevel"], 5);
  EXPECT_EQ(a["yellowCreature"]["movementLevel"], 7);
  LoadIssues issues;
  EXPECT_EQ(WorldSaveDataFromJson(j, issues), w);
  EXPECT_EQ(GameDataFromJson(a, issues), g);
  EXPECT_TRUE(issues.warnings.empty());
}

TEST(SaveRecords, SkillTreesAreEqualWhenTheyWouldBeSavedAlike) {
  SkillTreeSaveData a;
  a.creatureType = CreatureType::Green;
  a.unlockedSkillsList = {{"claw", true}};
  a.skillLevelsList = {{"claw", 2}};
  SkillTreeSaveData working = a;
  working.unlockedSkills["claw"] = true;  // the working copies are never saved
  // The working copy says 9 while the saved list says 2, and the trees still count as equal.
  // Comparing the maps as well would make a tree differ from its own reloaded copy.
  working.skillLevels["claw"] = 9;
  EXPECT_EQ(working, a);
  struct Case {
    const char* what;
    void (*change)(SkillTreeSaveData&);
  };
  // Each row changes one saved detail on a fresh copy, so a comparison that forgot a field fails
  // under that field's name. The added level is 0 on purpose: even an entry that grants nothing
  // changes what is saved.
  const Case cases[] = {
      {"species", [](SkillTreeSaveData& t) { t.creatureType = CreatureType::Yellow; }},
      {"unlocked flag", [](SkillTreeSaveData& t) { t.unlockedSkillsList[0].unlocked = false; }},
      {"unlocked id", [](SkillTreeSaveData& t) { t.unlockedSkillsList[0].skillId = "bite"; }},
      {"level", [](SkillTreeSaveData& t) { t.skillLevelsList[0].level = 3; }},
      {"extra level", [](SkillTreeSaveData& t) { t.skillLevelsList.push_back({"bite", 0}); }},
  };
  for (const Case& c : cases) {
    SkillTreeSaveData b = a;
    c.change(b);
    EXPECT_NE(b, a) << c.what;
  }
}

TEST(SaveRecords, EmptyOrDuplicateWorldIdsAreReplacedSoDeletesStaySingle) {
  LoadIssues issues;
  WorldManagerData m = WorldManagerDataFromJson(
      ParseJson(R"({"worlds": [{"worldId": "x"}, {"worldId": "x"}, {}], "currentWorldId": 4})")
          .value(),
      issues);
  ASSERT_EQ(m.worlds.size(), 3u);
  std::set<std::string> ids;
  for (auto& w : m.worlds) ids.insert(w.worldId);
  // Three different ids mean that the second "x" and the missing id were both replaced, and by
  // different values. The first "x" keeps its id, so a reference to it still leads to the same
  // world.
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(m.worlds[0].worldId, "x");
  EXPECT_FALSE(m.currentWorldId);
  // Two warnings are for the replaced ids and one is for currentWorldId, which is a number and
  // therefore reads as no current world.
  EXPECT_EQ(issues.warnings.size(), 3u);
}

TEST(SaveRecords, GuidsAreLowerCaseHexInGroupsAndUnique) {
  auto wellFormed = [](const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
      bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
      bool hex = (id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f');
      // The conditional picks the test for the position: a hyphen at 8, 13, 18 and 23, a lower
      // case hex digit elsewhere. That makes groups of 8, 4, 4, 4 and 12 characters. The length
      // check above must come first, as it settles what these positions mean.
      if (hyphen ? id[i] != '-' : !hex) return false;
    }
    return true;
  };
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = NewGuid();
    ASSERT_TRUE(wellFormed(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(SaveRecords, DatesCountWallClockSecondsAcrossMonthsLeapDaysAndYears) {
  struct Case {
    LocalDateTime from, to;
    double seconds;
  };
  // February 28 to March 1 is two days in 2024 and one in 2023. The span from the last day of 1999
  // to the first of 2001 is 1 + 366 days, because 2000 is a leap year although it divides by 100.
  // The last row runs backwards and gives a negative count.
  const Case cases[] = {
      {{2025, 1, 1, 0, 0, 0}, {2025, 1, 1, 0, 0, 0}, 0},
      {{2025, 1, 31, 23, 59, 59}, {2025, 2, 1, 0, 0, 0}, 1},
      {{2024, 2, 28, 12, 0, 0}, {2024, 3, 1, 12, 0, 0}, 2 * 86400},
      {{2023, 2, 28, 12, 0, 0}, {2023, 3, 1, 12, 0, 0}, 86400},
      {{1999, 12, 31, 0, 0, 0}, {2001, 1, 1, 0, 0, 0}, 367 * 86400},
      {{2025, 3, 1, 0, 0, 0}, {2025, 2, 28, 23, 59, 59}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.ToString() + " to " + c.to.ToString());
    EXPECT_EQ(LocalDateTime::SecondsBetween(c.from, c.to), c.seconds);
    // Going back by the measured seconds must lead to the start again. The backward row is left
    // out, since SecondsEarlier is tested just for amounts of zero or more.
    if (c.seconds >= 0) {
      EXPECT_EQ(c.to.SecondsEarlier(c.seconds), c.from);
    }
  }
  const LocalDateTime yearZero{0, 1, 1, 0, 0, 0};
  // Dates stop at the first moment of year 0 however much is subtracted, which keeps a huge play
  // time from producing a date that cannot be written. The line below reaches that same moment
  // exactly, without being cut off.
  EXPECT_EQ((LocalDateTime{1, 1, 1, 0, 0, 1}).SecondsEarlier(1e30), yearZero);
  EXPECT_EQ((LocalDateTime{0, 1, 1, 0, 0, 5}).SecondsEarlier(5), yearZero);
}

TEST(SaveRecords, DatesParseOnlyInTheirOwnShape) {
  LocalDateTime t{2025, 3, 9, 7, 5, 1};
  EXPECT_EQ(t.ToString(), "2025-03-09T07:05:01");
  EXPECT_EQ(t.DateText(), "2025-03-09");
  EXPECT_EQ(t.DateMinuteText(), "2025-03-09 07:05");
  EXPECT_EQ(LocalDateTime::Parse(t.ToString()), t);
  // The list spoils one thing at a time: missing time, month 13, a space for the T, hour 24, a
  // letter in the year, a trailing Z. The output of DateText is among them, so that form is for
  // display and cannot be read back.
  for (const char* bad : {"", "2025-03-09", "2025-13-09T07:05:01", "2025-03-09 07:05:01",
                          "2025-03-09T24:00:00", "x025-03-09T07:05:01", "2025-03-09T07:05:01Z"})
    EXPECT_FALSE(LocalDateTime::Parse(bad)) << bad;
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

TEST(SaveRecords, SeedAndHistoryAreWrittenLastAndOnlyWhenAWorldHasThem) {
  WorldSaveData w = test::SampleWorld();
  const Json without = ToJson(w);
  // An absent seed or history leaves out the key altogether rather than writing null, so worlds
  // without them keep the exact key list tested earlier.
  EXPECT_EQ(without.find("worldSeed"), without.end());
  EXPECT_EQ(without.find("ecosystem"), without.end());
  w.worldSeed = UINT64_MAX;  // the largest seed survives the text whole
  w.ecosystem = test::SampleHistory();
  Json j = ToJson(w);
  std::vector<std::string> keys = Keys(j);
  // The next check steps back three places from the end, which is undefined on a shorter list.
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(keys.end() - 3, keys.end())),
            (std::vector<std::string>{"yellowReproductionLevel", "worldSeed", "ecosystem"}));
  EXPECT_EQ(Keys(j["ecosystem"]), (std::vector<std::string>{"worldTime", "samples", "marks",
                                                            "redLedger", "greenLedger",
                                                            "yellowLedger"}));
  EXPECT_EQ(Keys(j["ecosystem"]["samples"][0]),
            (std::vector<std::string>{"time", "span", "red", "green", "yellow", "fruit", "eggs"}));
  EXPECT_EQ(Keys(j["ecosystem"]["marks"][0]), (std::vector<std::string>{"time", "kind", "label"}));
  EXPECT_EQ(Keys(j["ecosystem"]["greenLedger"]),
            (std::vector<std::string>{"hatched", "starved", "diedOfAge", "killed", "otherDeaths",
                                      "eggsEaten"}));
  LoadIssues issues;
  WorldSaveData back = WorldSaveDataFromJson(ParseJson(DumpJson(j)).value(), issues);
  EXPECT_TRUE(issues.warnings.empty()) << issues.warnings.front();
  EXPECT_EQ(back, w);
  EXPECT_EQ(DumpJson(ToJson(back)), DumpJson(j));
  // A world from before either field reads neither.
  WorldSaveData old = WorldSaveDataFromJson(without, issues);
  EXPECT_FALSE(old.worldSeed);
  EXPECT_FALSE(old.ecosystem);
  EXPECT_TRUE(issues.warnings.empty());
}

TEST(SaveRecords, AStoredHistoryKeepsItsOrderAndTheRestIsDroppedWithAWarning) {
  struct Case {
    const char* what;
    std::function<void(Json&)> spoil;  // of a world with SampleHistory
    std::function<bool(const WorldSaveData&)> holds;
    const char* warning;  // the start of the one warning
  };
  // SampleHistory has three samples and three marks, so a size of 2 means that one entry was
  // dropped. Entries that break the time order, overrun the world's time or have no span are
  // removed, while a bad number inside a usable entry is replaced and the entry stays.
  const Case cases[] = {
      {"a sample starting inside the one before",
       [](Json& w) { w["ecosystem"]["samples"][1]["time"] = 1; },
       [](const WorldSaveData& w) { return w.ecosystem->samples.size() == 2; },
       "ecosystem.samples: 1 个样本"},
      {"a sample past the world's time",
       [](Json& w) {
         w["ecosystem"]["worldTime"] = 100;
         // Lowering the world's time to 100 would also leave this mark beyond the end. Moving it
         // to 90 keeps the sample as the one thing wrong, as the count of one warning demands.
         w["ecosystem"]["marks"][2]["time"] = 90;
       },
       [](const WorldSaveData& w) { return w.ecosystem->samples.size() == 2; },
       "ecosystem.samples: 1 个样本"},
      {"a sample without a span",
       [](Json& w) { w["ecosystem"]["samples"][0]["span"] = 0; },
       [](const WorldSaveData& w) { return w.ecosystem->samples.size() == 2; },
       "ecosystem.samples: 1 个样本"},
      {"a negative count",
       [](Json& w) { w["ecosystem"]["samples"][2]["red"] = -3; },
       [](const WorldSaveData& w) { return w.ecosystem->samples[2].creatures[0] == 0; },
       "ecosystem.samples[2].red"},
      {"marks out of time order",
       [](Json& w) { w["ecosystem"]["marks"][1]["time"] = 129.9; },
       [](const WorldSaveData& w) { return w.ecosystem->marks.size() == 2; },
       "ecosystem.marks: 1 个标记"},
      {"a mark of an unknown kind",
       [](Json& w) { w["ecosystem"]["marks"][1]["kind"] = 99; },
       [](const WorldSaveData& w) {
         // An unknown kind falls back to EventStarted and the mark stays in the list, unlike a
         // mark that is out of order.
         return w.ecosystem->marks[1].kind == HistoryMarkKind::EventStarted;
       },
       "ecosystem.marks[1].kind"},
      {"a negative seed", [](Json& w) { w["worldSeed"] = -1; },
       [](const WorldSaveData& w) { return !w.worldSeed; }, "worldSeed: 不是64位无符号整数"},
      {"a seed as text", [](Json& w) { w["worldSeed"] = "7"; },
       [](const WorldSaveData& w) { return !w.worldSeed; }, "worldSeed: 不是64位无符号整数"},
      {"a fractional seed", [](Json& w) { w["worldSeed"] = 7.5; },
       [](const WorldSaveData& w) { return !w.worldSeed; }, "worldSeed: 不是64位无符号整数"},
      {"a negative ledger count", [](Json& w) { w["ecosystem"]["redLedger"]["killed"] = -2; },
       [](const WorldSaveData& w) { return OfSpecies(w.ecosystem->ledgers, CreatureType::Red).killed == 0; },
       "ecosystem.redLedger.killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldSaveData w = test::SampleWorld();
    w.worldSeed = 7;
    w.ecosystem = test::SampleHistory();
    Json j = ToJson(w);
    c.spoil(j);
    LoadIssues issues;
    WorldSaveData back = WorldSaveDataFromJson(j, issues);
    // The history has to survive in the seed rows too: an unusable seed is dropped alone and takes
    // nothing else with it.
    ASSERT_TRUE(back.ecosystem);
    EXPECT_TRUE(c.holds(back));
    ASSERT_EQ(issues.warnings.size(), 1u);
    EXPECT_EQ(issues.warnings[0].rfind(c.warning, 0), 0u) << issues.warnings[0];
    // What was read is written and read again without a word.
    LoadIssues again;
    EXPECT_EQ(WorldSaveDataFromJson(ToJson(back), again), back);
    EXPECT_TRUE(again.warnings.empty());
  }
  // Only the newest of a list too long for any history are kept.
  EcosystemRecord e;
  // Sample i starts at time i and lasts 1, so the samples touch without overlapping and break no
  // rule except the one on length.
  for (size_t i = 0; i < kMaxStoredSamples + 3; ++i)
    e.samples.push_back({static_cast<float>(i), 1, {1, 1, 1}, 0, 0});
  // The last sample ends exactly at the number of samples. A smaller world time would have it
  // dropped for a second reason and muddle the result.
  e.worldTime = static_cast<float>(e.samples.size());
  LoadIssues issues;
  EcosystemRecord back = EcosystemRecordFromJson(ToJson(e), issues);
  ASSERT_EQ(back.samples.size(), kMaxStoredSamples);
  // Three samples too many means that those starting at 0, 1 and 2 are gone and the list now
  // begins at 3. They share one warning instead of drawing one each.
  EXPECT_FLOAT_EQ(back.samples.front().time, 3);
  EXPECT_EQ(issues.warnings.size(), 1u);
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

TEST(SaveRecords, PlayerRecordsComeLastAndAnOlderAccountWithoutThemReadsZerosQuietly) {
  const Json j = ToJson(test::SampleGameData());
  EXPECT_EQ(Keys(j).back(), "playerRecords");
  LoadIssues issues;
  const GameData old =
      GameDataFromJson(ParseJson(R"({"diamondCount": 700, "dnaCount": 3})").value(), issues);
  EXPECT_TRUE(issues.warnings.empty());
  EXPECT_EQ(old.diamondCount, 700);
  EXPECT_EQ(old.playerRecords, PlayerRecords{});
  LoadIssues bad;
  const GameData negative = GameDataFromJson(
      ParseJson(R"({"playerRecords": {"eggsHatched": -4, "adsWatched": 2}})").value(), bad);
  // The negative count becomes 0 with the one warning, and the valid field beside it is still
  // read.
  EXPECT_EQ(negative.playerRecords.eggsHatched, 0);
  EXPECT_EQ(negative.playerRecords.adsWatched, 2);
  EXPECT_EQ(bad.warnings.size(), 1u);
}

TEST(SaveRecords, OnlyGainsCountAsEarned) {
  GameData g;
  // Set directly, the starting 100 does not count as earned. The gain of 50 does, and spending 120
  // lowers the balance to 30 without touching the earned total.
  g.diamondCount = 100;
  g.AddDiamonds(50);
  g.AddDiamonds(-120);
  g.AddDna(30);
  g.AddDna(-10);
  EXPECT_EQ(g.playerRecords.diamondsEarned, 50);
  EXPECT_FLOAT_EQ(g.playerRecords.dnaEarned, 30);
  // The earned total stops at the largest 32 bit number instead of wrapping to a negative one: one
  // below it plus 10 gives the maximum.
  g.playerRecords.diamondsEarned = std::numeric_limits<int32_t>::max() - 1;
  g.AddDiamonds(10);
  EXPECT_EQ(g.playerRecords.diamondsEarned, std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace vd
