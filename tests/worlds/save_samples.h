// Sample save records with every field away from its default, shared by the
// save tests, and checks of the invariants a loaded record must keep.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/storage.h"
#include "worlds/save_data.h"

namespace vd::test {

inline GameData SampleGameData() {
  GameData g;
  g.diamondCount = 1234;
  g.dnaCount = 56;
  // Green's row is Red's reversed and differs from it everywhere but the middle, so a swap of
  // species or of two attributes shows in a comparison.
  g.Attributes(CreatureType::Red) = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  g.Attributes(CreatureType::Green) = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  g.Attributes(CreatureType::Yellow) = {0, 1, 0, 1, 0, 1, 0, 1, 0};
  g.playerRecords = {120, 3725.5f, 41, 9000.25f, 3, 17, 2048.75f, 700, 7};
  return g;
}

inline WorldSaveData SampleWorld() {
  WorldSaveData w("0f1e2d3c-4b5a-4697-8877-665544332211", "🌍 世界 «Ünïcødé» \"quoted\" / \\ ..",
                  AvailableWorldSizes()[2], GameMode::Creative);
  // 29 February exists only in a leap year, so a date check that ignores leap years would reject
  // this valid time.
  w.createdTime = {2024, 2, 29, 23, 59, 58};
  w.lastPlayTime = {2025, 1, 2, 3, 4, 5};
  w.totalPlayTime = 123.25f;
  w.hasBeenInitialized = true;
  w.isExtinct = true;
  // Values such as 80.1f have no exact binary form, so the record compares equal after a round
  // trip only if the text keeps enough digits.
  w.creatures = {{CreatureType::Yellow, {-1.5f, 2.25f}, 80.1f, 33.3f, 100, true},
                 {CreatureType::Green, {0.1f, -0.2f}, 1, 0, 100, false}};
  w.trees = {{{3.5f, -4.75f}, 17.125f}};
  w.fruits = {{1, 2}, {-3, 4.5f}};
  w.eggs = {{0.3f, 0.7f}};
  w.totalCreaturesBorn = 11;
  w.totalCreaturesDied = 12;
  w.maxCreaturesAlive = 13;
  w.currentDNA = 4567.5f;
  w.Levels(CreatureType::Red) = {1, 2, 3, 10};
  w.Levels(CreatureType::Green) = {4, 5, 6, 2};
  w.Levels(CreatureType::Yellow) = {7, 8, 9};
  // The trees cover three cases: Red has entries, one of them locked at level 0, Yellow has a tree
  // with empty lists, and Green is given none.
  SkillTreeSaveData red;
  red.creatureType = CreatureType::Red;
  red.unlockedSkillsList = {{"pack_hunting", true}, {"keen_senses", false}};
  red.skillLevelsList = {{"pack_hunting", 3}, {"keen_senses", 0}};
  w.SkillTree(CreatureType::Red) = red;
  SkillTreeSaveData yellow;
  yellow.creatureType = CreatureType::Yellow;
  w.SkillTree(CreatureType::Yellow) = yellow;
  return w;
}

// A world's ecological record: samples of two spans, marks of three kinds,
// one species' ledger.
inline EcosystemRecord SampleHistory() {
  EcosystemRecord e;
  e.worldTime = 130;
  // Each sample starts where the one before ends: 0 + 2 = 2, 2 + 2 = 4, and 4 + 126 = 130, the
  // world time. The latest mark, at 129.5, also falls within it.
  e.samples = {{0, 2, {3, 20, 5}, 4, 1},
               {2, 2, {3, 19, 5}, 4.5f, 0},
               {4, 126, {2.5f, 18.25f, 4}, 6, 2}};
  e.marks = {{0, HistoryMarkKind::VisitStarted, "进入世界"},
             {64, HistoryMarkKind::LevelBought, "红色生物 攻击 1级"},
             {129.5f, HistoryMarkKind::SpeciesExtinct, "黄色生物灭绝"}};
  OfSpecies(e.ledgers, CreatureType::Green) = {7, 1, 2, 9, 0, 3};
  return e;
}

inline WorldManagerData SampleRegistry() {
  WorldManagerData m;
  m.worlds.push_back(SampleWorld());
  m.worlds.emplace_back("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee", "第二个", AvailableWorldSizes()[1],
                        GameMode::Challenge);
  m.worlds.back().createdTime = {2020, 1, 1, 0, 0, 0};
  m.worlds.back().lastPlayTime = {2020, 1, 1, 0, 0, 0};
  // The current world is the second one, so code that simply took the first would show.
  m.currentWorldId = m.worlds.back().worldId;
  return m;
}

// The registry file at `path` read as it is, which must need no repair.
inline WorldManagerData RegistryOnDisk(const std::string& path) {
  LoadIssues issues;
  // A missing or unparsable file reaches the loader as a null Json instead of throwing from
  // value().
  WorldManagerData m = WorldManagerDataFromJson(
      ParseJson(Storage::ReadText(path).value_or("")).value_or(Json()), issues);
  EXPECT_TRUE(issues.warnings.empty());
  return m;
}

inline void ExpectSane(const GameData& g) {
  EXPECT_GE(g.diamondCount, 0);
  EXPECT_GE(g.dnaCount, 0);
}

// An enum cast from a file's number can hold a value with no enumerator, so the type alone proves
// nothing.
inline bool IsKnown(CreatureType t) {
  return t == CreatureType::Red || t == CreatureType::Green || t == CreatureType::Yellow;
}

inline void ExpectSane(const WorldManagerData& m) {
  std::set<std::string> ids;
  for (const WorldSaveData& w : m.worlds) {
    EXPECT_FALSE(w.worldId.empty());
    EXPECT_TRUE(ids.insert(w.worldId).second) << "duplicate id " << w.worldId;
    std::optional<int> row = FindWorldSizeRow(w.worldSize);
    // Stops before row is dereferenced. ASSERT_TRUE leaves only this function, so the calling test
    // goes on.
    ASSERT_TRUE(row);
    EXPECT_EQ(w.worldSize, AvailableWorldSizes()[static_cast<size_t>(*row)]);
    int mode = static_cast<int>(w.gameMode);
    EXPECT_TRUE(mode >= 0 && mode <= 2) << mode;
    // Infinity passes the >= 0 comparison, so isfinite is needed to reject it; NaN fails both.
    EXPECT_TRUE(std::isfinite(w.totalPlayTime) && w.totalPlayTime >= 0);
    EXPECT_TRUE(std::isfinite(w.currentDNA) && w.currentDNA >= 0);
    EXPECT_GE(w.maxCreaturesAlive, 0);
    for (const CreatureData& c : w.creatures) {
      EXPECT_TRUE(IsKnown(c.type));
      EXPECT_TRUE(std::isfinite(c.position.x) && std::isfinite(c.health));
    }
    for (const auto& t : w.skillTreeData)
      if (t) {
        EXPECT_TRUE(IsKnown(t->creatureType));
      }
  }
}

}  // namespace vd::test
