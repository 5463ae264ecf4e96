// The world registry on its own, with no engine running: the file it reads
// and writes, the default world, prices, creation, deletion and the reset of
// a world that died out.
#include "worlds/world_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/log.h"
#include "platform/storage.h"
#include "save_samples.h"
#include "test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

// Runs a WorldRegistry against a worlds.json in a temporary folder. The usual path is to write a
// file or leave none, load it, change the public data in memory, save, and compare with a second
// read of the disk. The registries are locals, so the file is the only thing one passes to the
// next, and gtest builds a new fixture with its own folder for each test. Tests that loop over
// cases share that folder and empty it themselves where old files would count. Expected log texts
// are caught by a LogCapture made just before the calls it should hear.
class WorldRegistryTest : public ::testing::Test {
 protected:
  std::string File() const { return dir_.path() + "/worlds.json"; }
  // Builds a new registry on each call, so comparing its data with that of an older one shows what
  // the file holds, not what memory remembers. The path is a parameter because two tests load a
  // file with an overlong name instead of File().
  WorldRegistry Loaded(const std::string& path) const {
    WorldRegistry r;
    r.Load(path);
    return r;
  }
  WorldManagerData OnDisk() const { return test::RegistryOnDisk(File()); }
  // rfind with start position 0 can match only at the beginning of the name, so this is a prefix
  // test. Each comparison adds 1 or 0, and worlds.json itself is not counted.
  int KeptAside() const {
    int kept = 0;
    for (auto& e : fs::directory_iterator(dir_.path()))
      kept += e.path().filename().string().rfind("worlds.json.corrupt-", 0) == 0;
    return kept;
  }

  test::TempDir dir_;
};

TEST_F(WorldRegistryTest, AnEmptyRegistryGetsTheFreeDefaultWorldOnce) {
  WorldRegistry r = Loaded(File());
  EXPECT_TRUE(r.data.worlds.empty()) << "no file: nothing yet";
  EXPECT_EQ(r.path(), File());
  ASSERT_TRUE(r.AddDefaultWorldIfEmpty());
  EXPECT_FALSE(r.AddDefaultWorldIfEmpty());
  ASSERT_EQ(r.data.worlds.size(), 1u);
  const WorldSaveData& w = r.data.worlds[0];
  EXPECT_EQ(w.worldName, "我的第一个世界");
  EXPECT_EQ(w.worldSize, AvailableWorldSizes()[0]);
  EXPECT_EQ(w.gameMode, GameMode::Normal);
  EXPECT_FALSE(w.hasBeenInitialized);
  // 32 hex digits and 4 hyphens, the usual text form of a GUID.
  EXPECT_EQ(w.worldId.size(), 36u);
  EXPECT_FALSE(fs::exists(File())) << "changes stay in memory until saved";
  ASSERT_TRUE(r.Save());
  EXPECT_EQ(OnDisk(), r.data);
  EXPECT_EQ(Loaded(File()).data, r.data);
}

TEST_F(WorldRegistryTest, EveryFieldComesBackFromTheFile) {
  WorldRegistry r = Loaded(File());
  r.data = test::SampleRegistry();
  ASSERT_TRUE(r.Save());
  // Compares with a newly made sample rather than with r.data, so a change that Save made to the
  // registry in memory could not hide a field lost in the file.
  EXPECT_EQ(Loaded(File()).data, test::SampleRegistry());
}

TEST_F(WorldRegistryTest, CreatePaysTheTablePriceOnlyWhenTheDiamondsSuffice) {
  struct Case {
    const char* what;
    bool registryEmpty;
    WorldSize size;
    int diamonds;
    int cost;  // -1: not a size of the table
    bool created;
  };
  // Row 3 of the table with only its price changed. With 499 diamonds the purchase must fail
  // against the table's 500. Had the copy's -1000 been used, it would have succeeded and paid
  // diamonds out.
  WorldSize tampered = AvailableWorldSizes()[3];
  tampered.diamondCost = -1000;
  const WorldSize unknown{"奇怪世界", 7, 7, 0};
  const Case cases[] = {
      {"the first small world is free", true, AvailableWorldSizes()[0], 0, 0, true},
      {"a second small world costs its row", false, AvailableWorldSizes()[0], 0, 0, true},
      {"exactly enough", false, AvailableWorldSizes()[1], 100, 100, true},
      {"one short", false, AvailableWorldSizes()[1], 99, 100, false},
      {"the first large world is not free", true, AvailableWorldSizes()[2], 299, 300, false},
      {"plenty", false, AvailableWorldSizes()[2], 1000, 300, true},
      {"a tampered copy pays the table's price", false, tampered, 499, 500, false},
      {"a size the table does not have", false, unknown, 1000, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldRegistry r = Loaded(File());
    // The default world costs nothing and makes the registry non-empty, so the same size can be
    // tried as a first and as a later world.
    if (!c.registryEmpty) r.AddDefaultWorldIfEmpty();
    size_t before = r.data.worlds.size();
    int diamonds = c.diamonds;
    // Starts after the load and the default world, so the single error expected for an unknown
    // size can come only from Create.
    LogCapture log;
    auto created = r.Create("新世界 ✨", c.size, GameMode::Challenge, diamonds);
    // Has to be an ASSERT: the code below reads through created, and a wrong result must end the
    // test before that.
    ASSERT_EQ(created.has_value(), c.created);
    if (!created) {
      // A refusal leaves the balance and the list as they were: with 99 diamonds against a price
      // of 100, all 99 remain.
      EXPECT_EQ(diamonds, c.diamonds);
      EXPECT_EQ(r.data.worlds.size(), before);
      if (c.cost >= 0)
        EXPECT_TRUE(log.Contains(fmt::format("钻石不足！需要 {0} 个钻石", c.cost)));
      else
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
      continue;
    }
    EXPECT_EQ(created->cost, c.cost);
    // Create takes the price out of the caller's variable, which it gets by reference: 100 - 100
    // leaves 0, and 1000 - 300 leaves 700.
    EXPECT_EQ(diamonds, c.diamonds - c.cost);
    ASSERT_EQ(r.data.worlds.size(), before + 1);
    const WorldSaveData& w = r.data.worlds.back();
    EXPECT_EQ(w.worldId, created->worldId);
    EXPECT_EQ(w.worldName, "新世界 ✨");
    EXPECT_EQ(w.worldSize, c.size);
    EXPECT_EQ(w.gameMode, GameMode::Challenge);
    EXPECT_FALSE(w.hasBeenInitialized);
  }
}

TEST_F(WorldRegistryTest, CreatedWorldsHaveDistinctIds) {
  WorldRegistry r = Loaded(File());
  // No diamonds are needed, because row 0 of the table is free however many worlds exist.
  int diamonds = 0;
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i)
    ids.insert(r.Create("w", AvailableWorldSizes()[0], GameMode::Normal, diamonds)->worldId);
  // A set drops duplicates, so 50 entries mean that no two of the 50 ids were equal.
  EXPECT_EQ(ids.size(), 50u);
}

TEST_F(WorldRegistryTest, DeleteRemovesTheRecordAndTheStoredCurrentId) {
  WorldRegistry r = Loaded(File());
  r.data = test::SampleRegistry();
  ASSERT_GE(r.data.worlds.size(), 2u);
  // Copies of the ids, not references: Delete takes a record out of the vector, which would leave
  // references into it pointing at another record or at nothing.
  std::string gone = r.data.worlds[0].worldId, kept = r.data.worlds[1].worldId;
  r.data.currentWorldId = gone;
  EXPECT_FALSE(r.Delete("no such id"));
  EXPECT_EQ(r.data.currentWorldId, gone);
  EXPECT_TRUE(r.Delete(gone));
  EXPECT_EQ(r.Find(gone), nullptr);
  ASSERT_NE(r.Find(kept), nullptr);
  EXPECT_EQ(r.Find(kept)->worldId, kept);
  EXPECT_FALSE(r.data.currentWorldId);
  // Another world's id stays stored.
  r.data.currentWorldId = kept;
  r.data.worlds.push_back(test::SampleWorld());
  r.data.worlds.back().worldId = "x";
  EXPECT_TRUE(r.Delete("x"));
  EXPECT_EQ(r.data.currentWorldId, kept);
}

TEST_F(WorldRegistryTest, ADamagedFileIsKeptAsideAndTheRegistryStartsEmpty) {
  const std::string valid = DumpJson(ToJson(test::SampleRegistry()));
  // Three ways to be unreadable: no text at all, JSON cut off halfway, and well-formed JSON whose
  // top level is an array instead of an object.
  for (const std::string& text :
       {std::string(), valid.substr(0, valid.size() / 2), std::string("[1, 2]")}) {
    SCOPED_TRACE(text.substr(0, 20));
    // Clears out the previous case, whose kept file could otherwise be counted again below.
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(Storage::WriteText(File(), text));
    WorldRegistry r = Loaded(File());
    EXPECT_TRUE(r.data.worlds.empty());
    EXPECT_EQ(KeptAside(), 1);
    r.AddDefaultWorldIfEmpty();
    EXPECT_TRUE(r.Save()) << "the damaged file is out of the way";
    EXPECT_EQ(OnDisk().worlds.size(), 1u);
  }
}

TEST_F(WorldRegistryTest, AFileThatLoadsWithRepairsIsKeptBeforeItIsFirstWrittenOver) {
  const std::string world = DumpJson(ToJson(test::SampleWorld()));
  struct Case {
    const char* what;
    std::string text;
    size_t worlds;       // loaded
    // Also serves as the flag for the whole case: with a name, one warning text and one kept copy
    // are expected; with nullptr, neither.
    const char* named;   // in the warning; none: nothing was repaired
  };
  // In the repeated-key row the first list has one world and the second none, so a count of 1
  // shows that the first occurrence wins. The level of 99 costs the world nothing but a warning:
  // it still loads.
  const std::vector<Case> cases = {
      {"the worlds key renamed", R"({"wrolds": [)" + world + "]}", 0, "wrolds"},
      {"an unknown key in a world",
       R"({"worlds": [{"worldId": "a", "colour": "blue"}]})", 1, "worlds[0].colour"},
      {"a repeated key", R"({"worlds": [{"worldId": "a"}], "worlds": []})", 1, "worlds: 重复的键"},
      {"a level no rule reaches", R"({"worlds": [{"worldId": "a", "redSpeedLevel": 99}]})", 1,
       "worlds[0].redSpeedLevel"},
      {"a valid file", DumpJson(ToJson(test::SampleRegistry())), 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(Storage::WriteText(File(), c.text));
    LogCapture log;
    WorldRegistry r = Loaded(File());
    EXPECT_EQ(r.data.worlds.size(), c.worlds);
    EXPECT_EQ(Storage::ReadText(File()).value(), c.text) << "loading writes nothing";
    // The copy exists as soon as the file is loaded, before any save. Unlike a damaged file, which
    // is moved away, a repaired one also stays in its place.
    EXPECT_EQ(KeptAside(), c.named ? 1 : 0);
    if (c.named) {
      EXPECT_TRUE(log.Contains(LogLevel::Warning, "有 ")) << "the warning says how many";
      EXPECT_TRUE(log.Contains(LogLevel::Warning, c.named));
    } else {
      EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    }
    // Adds a world only in the renamed-key case, where none was loaded; in the other cases it
    // changes nothing.
    r.AddDefaultWorldIfEmpty();
    ASSERT_TRUE(r.Save());
    EXPECT_EQ(OnDisk(), r.data);
    // The copy is the file as it was, byte for byte, and stays the only one.
    for (auto& e : fs::directory_iterator(dir_.path())) {
      if (e.path().filename().string().rfind("worlds.json.corrupt-", 0) == 0) {
        EXPECT_EQ(Storage::ReadText(e.path().string()).value(), c.text);
      }
    }
    ASSERT_TRUE(r.Save());
    EXPECT_EQ(KeptAside(), c.named ? 1 : 0);
  }
}

TEST_F(WorldRegistryTest, AFileWhoseCopyCannotBeMadeIsNotWrittenOver) {
  // The copy's name would be longer than a file name may be.
  std::string path = dir_.path() + "/" + std::string(240, 'w');
  // The unknown key makes this a load with repairs: the world is usable, but the file may not be
  // replaced until a copy of it exists.
  const std::string text = R"({"worlds": [{"worldId": "a", "futureKey": 1}]})";
  ASSERT_TRUE(Storage::WriteText(path, text));
  WorldRegistry r = Loaded(path);
  ASSERT_EQ(r.data.worlds.size(), 1u);
  r.data.worlds[0].worldName = "changed";
  LogCapture log;
  EXPECT_FALSE(r.Save());
  EXPECT_TRUE(r.writePending());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "无法另存"));
  EXPECT_EQ(Storage::ReadText(path).value(), text);
}

TEST_F(WorldRegistryTest, AFileThatCouldNotBeMovedAsideIsNeverWrittenOver) {
  // The kept name would be longer than a file name may be, so the move fails.
  std::string path = dir_.path() + "/" + std::string(240, 'w');
  ASSERT_TRUE(Storage::WriteText(path, "{ broken"));
  WorldRegistry r = Loaded(path);
  r.AddDefaultWorldIfEmpty();
  LogCapture log;
  EXPECT_FALSE(r.Save());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "未写入以免覆盖"));
  EXPECT_EQ(Storage::ReadText(path).value(), "{ broken");
}

TEST_F(WorldRegistryTest, AFailedWriteStaysPendingUntilOneSucceeds) {
  WorldRegistry r = Loaded(File());
  r.AddDefaultWorldIfEmpty();
  // A folder in the scratch file's place makes the write fail before worlds.json is touched, which
  // is why no such file exists afterwards.
  ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor(File())));  // the write's scratch file
  LogCapture log;
  EXPECT_FALSE(r.Save());
  EXPECT_TRUE(r.writePending());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "保存世界数据失败"));
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(r.data.worlds.size(), 1u) << "kept in memory";
  fs::remove_all(Storage::TempPathFor(File()));
  EXPECT_TRUE(r.Save());
  EXPECT_FALSE(r.writePending());
  EXPECT_EQ(OnDisk(), r.data);
}

TEST_F(WorldRegistryTest, ResettingAWorldThatDiedOutKeepsWhoItIsAndItsSkillTrees) {
  WorldSaveData w = test::SampleWorld();
  WorldRegistry::ResetProgress(w);
  // ResetProgress changes w in place, so a second sample supplies the values from before the
  // reset.
  WorldSaveData sample = test::SampleWorld();
  EXPECT_FALSE(w.hasBeenInitialized);
  EXPECT_FALSE(w.isExtinct);
  EXPECT_TRUE(w.creatures.empty() && w.trees.empty() && w.fruits.empty() && w.eggs.empty());
  EXPECT_EQ(w.totalCreaturesBorn + w.totalCreaturesDied + w.maxCreaturesAlive, 0);
  EXPECT_EQ(w.currentDNA, 0);
  EXPECT_EQ(w.speciesLevels, PerSpecies<SpeciesLevels>{});
  EXPECT_NE(w.lastPlayTime, sample.lastPlayTime) << "last played now";
  EXPECT_EQ(w.worldId, sample.worldId);
  EXPECT_EQ(w.worldName, sample.worldName);
  EXPECT_EQ(w.worldSize, sample.worldSize);
  EXPECT_EQ(w.gameMode, sample.gameMode);
  EXPECT_EQ(w.createdTime, sample.createdTime);
  EXPECT_EQ(w.totalPlayTime, sample.totalPlayTime);
  EXPECT_EQ(w.skillTreeData, sample.skillTreeData);
}

// A thousand worlds at most: a file with more keeps the first thousand and
// the whole original aside, and no world is made past them, with the reason.
TEST_F(WorldRegistryTest, AThousandWorldsAtMostLoadedOrMade) {
  WorldManagerData many;
  for (int i = 0; i < 1001; ++i)
    many.worlds.emplace_back(NewGuid(), "世界", AvailableWorldSizes()[0], GameMode::Normal);
  const std::string original = DumpJson(ToJson(many));
  ASSERT_TRUE(Storage::WriteText(File(), original));
  LogCapture log;
  WorldRegistry r = Loaded(File());
  ASSERT_EQ(r.data.worlds.size(), 1000u);
  EXPECT_EQ(r.data.worlds.front().worldId, many.worlds.front().worldId);
  // Index 999 is the thousandth world, so the one dropped is the last of the 1001.
  EXPECT_EQ(r.data.worlds.back().worldId, many.worlds[999].worldId);
  EXPECT_EQ(KeptAside(), 1);
  for (auto& e : fs::directory_iterator(dir_.path())) {
    if (e.path().filename().string().rfind("worlds.json.corrupt-", 0) == 0) {
      EXPECT_EQ(Storage::ReadText(e.path().string()), original);
    }
  }
  // Plenty of diamonds and a free size leave the limit as the only reason to refuse.
  int diamonds = 10000;
  EXPECT_FALSE(r.Create("再一个", AvailableWorldSizes()[0], GameMode::Normal, diamonds));
  EXPECT_EQ(diamonds, 10000);
  EXPECT_EQ(r.data.worlds.size(), 1000u);
  EXPECT_TRUE(log.Contains("世界数量已达上限"));
  // Brings the count to 999, so the next Create fits again: the limit looks at the worlds present,
  // not at how many were ever made.
  ASSERT_TRUE(r.Delete(r.data.worlds[5].worldId));
  EXPECT_TRUE(r.Create("再一个", AvailableWorldSizes()[0], GameMode::Normal, diamonds));
}

// A world whose saved lists hold more than kMaxWorldEntries together keeps
// the first ones (creatures first, as the record lists them), its original
// kept aside; a capture of a running world keeps the same ones, so what is
// saved loads again without a repair.
TEST_F(WorldRegistryTest, AWorldKeepsItsFirstEntriesUpToTheCapAndTheOriginalIsKeptAside) {
  WorldManagerData big;
  big.worlds.emplace_back(NewGuid(), "巨型", AvailableWorldSizes()[3], GameMode::Normal);
  big.worlds.emplace_back(NewGuid(), "小", AvailableWorldSizes()[0], GameMode::Normal);
  // Taken only after both worlds are in the vector, since adding the second could move the first
  // and leave this reference dangling.
  WorldSaveData& w = big.worlds[0];
  // Leaves 100 places under the cap. The 150 trees fill them with their first 100, and the 30
  // fruits and the egg find none left.
  const size_t creatures = kMaxWorldEntries - 100;
  for (size_t i = 0; i < creatures; ++i)
    w.creatures.push_back({CreatureType::Green, {static_cast<float>(i % 50) - 25, 1}, 50, 20, 100, i % 2 == 0});
  for (int i = 0; i < 150; ++i) w.trees.push_back({{static_cast<float>(i % 50) - 25, 2}, 3});
  for (int i = 0; i < 30; ++i) w.fruits.push_back({static_cast<float>(i), 4});
  w.eggs.push_back({5, 5});
  w.maxCreaturesAlive = static_cast<int32_t>(creatures);
  // The small world stays far below the cap, which is counted for each world and not over the
  // registry.
  big.worlds[1].trees.push_back({{1, 1}, 2});
  const std::string original = DumpJson(ToJson(big));
  ASSERT_TRUE(Storage::WriteText(File(), original));
  LogCapture log;
  WorldRegistry r = Loaded(File());
  const WorldSaveData& kept = r.data.worlds[0];
  EXPECT_EQ(kept.creatures, w.creatures);
  EXPECT_EQ(kept.trees, std::vector<TreeData>(w.trees.begin(), w.trees.begin() + 100));
  EXPECT_TRUE(kept.fruits.empty());
  EXPECT_TRUE(kept.eggs.empty());
  EXPECT_EQ(r.data.worlds[1], big.worlds[1]) << "the other world is untouched";
  EXPECT_TRUE(log.Contains("超过每个世界"));
  ASSERT_EQ(KeptAside(), 1);
  for (auto& e : fs::directory_iterator(dir_.path()))
    if (e.path().filename().string().rfind("worlds.json.corrupt-", 0) == 0) {
      EXPECT_EQ(Storage::ReadText(e.path().string()), original);
    }
  // A running world grown past the cap is saved with the same first entries.
  WorldSaveData running = w;
  LoadIssues atSave;
  KeepWithinBounds(running, atSave);
  EXPECT_EQ(running, kept);
  // One warning for the whole world, although trees, fruits and eggs were all cut.
  EXPECT_EQ(atSave.warnings.size(), 1u);
}

// The largest record a world can have (every list at the cap, every number
// at its longest text, the longest name, an older registry's history inside
// at its longest) fits kMaxWorldBytes, so that the registry's byte limit
// holds several such worlds.
TEST_F(WorldRegistryTest, TheLargestWorldRecordFitsTheBytesAWorldMayTake) {
  WorldManagerData m;
  std::string name;
  // Each globe takes four bytes in UTF-8, so the name's bytes are four times its count of
  // characters.
  for (size_t i = 0; i < kMaxWorldNameLength; ++i) name += "🌍";
  m.worlds.emplace_back(std::string(kMaxIdLength, 'f'), name, AvailableWorldSizes()[3],
                        GameMode::Challenge);
  WorldSaveData& w = m.worlds[0];
  // Long texts within the world's bounds ("-29.999998", "1.1754944e-38").
  const float x = -29.999998f, tiny = 1.1754944e-38f;
  for (size_t i = 0; i < kMaxWorldEntries; ++i) {
    // Deals the entries out in turn, a quarter to each list, because the cap holds for the four
    // lists together.
    switch (i % 4) {
      case 0: w.creatures.push_back({CreatureType::Yellow, {x, tiny}, tiny, tiny, 100, false}); break;
      case 1: w.trees.push_back({{x, tiny}, tiny}); break;
      case 2: w.fruits.push_back({x, tiny}); break;
      default: w.eggs.push_back({tiny, x}); break;
    }
  }
  EcosystemRecord& e = w.ecosystem.emplace();
  e.worldTime = 9.9999998e8f;
  for (size_t i = 0; i < kMaxStoredSamples; ++i)
    e.samples.push_back({tiny, tiny, {1.0000001e8f, 1.0000001e8f, 1.0000001e8f}, 1.0000001e8f, 1.0000001e8f});
  for (size_t i = 0; i < kMaxStoredMarks; ++i)
    e.marks.push_back({tiny, HistoryMarkKind::VisitStarted, std::string(kMaxMarkLabelLength, 'm')});
  // Measures the whole registry text around the one world, so the few bytes of the wrapping count
  // against the limit too.
  const size_t bytes = DumpJson(ToJson(m)).size();
  EXPECT_LE(bytes, kMaxWorldBytes);
  RecordProperty("largest_world_bytes", static_cast<int>(bytes));
}

// A registry longer than its reader takes is not written: the file there
// stays, whole, and the write counts as failed.
TEST_F(WorldRegistryTest, ARegistryTooLargeToReadBackIsNotWritten) {
  WorldRegistry r = Loaded(File());
  r.AddDefaultWorldIfEmpty();
  ASSERT_TRUE(r.Save());
  const std::string before = Storage::ReadText(File()).value();
  // The name alone is as long as the largest file allowed, so with the JSON around it the text is
  // certain to be over.
  r.data.worlds[0].worldName = std::string(WorldRegistry::kMaxFileBytes, 'n');
  LogCapture log;
  EXPECT_FALSE(r.Save());
  EXPECT_TRUE(r.writePending());
  EXPECT_EQ(Storage::ReadText(File()).value(), before);
  EXPECT_TRUE(log.Contains("超过可读回的上限"));
}

}  // namespace
}  // namespace vd
