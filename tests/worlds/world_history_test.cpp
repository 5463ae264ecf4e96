// A world's ecosystem history in a file of its own: an older registry that
// holds it loads as before and hands it over to the file at its next save;
// the file is written only when the history grew; a damaged one costs the
// history at most, never the world; deleting the world deletes it; and the
// game's autosave writes it less often than the registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/log.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "save_samples.h"
#include "test_support.h"
#include "world_fixture.h"
#include "worlds/save_file.h"
#include "worlds/world_registry.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

class WorldHistoryTest : public test::EngineTest {
 protected:
  std::string File() const { return dir_.path() + "/worlds.json"; }
  // The registry on disk as it is, histories not read.
  WorldManagerData OnDisk() const { return test::RegistryOnDisk(File()); }
  // Which file stands at `path` now (a write replaces it with another).
  static FileIdentity At(const std::string& path) { return Storage::Read(path).identity; }
  // Two worlds with histories, as a version that kept them inside the
  // registry wrote it.
  static WorldManagerData OldRegistry() {
    WorldManagerData m = test::SampleRegistry();
    m.worlds[0].ecosystem = test::SampleHistory();
    EcosystemRecord other = test::SampleHistory();
    other.samples.pop_back();
    other.marks.erase(other.marks.begin());
    OfSpecies(other.ledgers, CreatureType::Red).killed = 4;
    m.worlds[1].ecosystem = other;
    return m;
  }
  static void AddSample(WorldSaveData& w) {
    EcosystemRecord& e = *w.ecosystem;
    const float from = e.samples.empty() ? 0 : e.samples.back().time + e.samples.back().span;
    e.samples.push_back({from, 2, {1, 2, 3}, 4, 5});
    e.worldTime = std::max(e.worldTime, from + 2);
  }
  static bool HistoryLeftOut(const WorldSaveData& onDisk) {
    return onDisk.ecosystem && onDisk.ecosystem->samples.empty() && onDisk.ecosystem->marks.empty();
  }
};

TEST_F(WorldHistoryTest, AnOlderRegistryLoadsAsBeforeAndItsHistoriesMoveToFilesOfTheirOwn) {
  const WorldManagerData old = OldRegistry();
  ASSERT_TRUE(SaveFile::Write(File(), ToJson(old)));
  WorldRegistry r;
  r.Load(File());
  EXPECT_EQ(r.data, old);
  for (const WorldSaveData& w : old.worlds) EXPECT_TRUE(r.historyInMemory(w.worldId));

  // The first world's history file cannot be written yet (a folder where
  // its temporary file goes): that history stays inside the registry.
  const std::string blocked = Storage::TempPathFor(r.HistoryPathFor(old.worlds[0].worldId));
  ASSERT_TRUE(Storage::CreateFolder(blocked));
  r.Save();
  WorldManagerData disk = OnDisk();
  EXPECT_EQ(disk.worlds[0], old.worlds[0]);
  EXPECT_TRUE(HistoryLeftOut(disk.worlds[1]));
  EXPECT_EQ(disk.worlds[1].ecosystem->ledgers, old.worlds[1].ecosystem->ledgers);
  EXPECT_EQ(disk.worlds[1].ecosystem->worldTime, old.worlds[1].ecosystem->worldTime);

  // Once it can be, the registry leaves every history out.
  fs::remove_all(blocked);
  ASSERT_TRUE(r.Save());
  disk = OnDisk();
  for (size_t i = 0; i < old.worlds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(fs::is_regular_file(r.HistoryPathFor(old.worlds[i].worldId)));
    EXPECT_TRUE(HistoryLeftOut(disk.worlds[i]));
  }
  EXPECT_EQ(fs::path(r.HistoryPathFor(old.worlds[1].worldId)).parent_path(),
            fs::path(dir_.path()) / WorldRegistry::kHistoryFolder);

  // The next run reads each history when its world is entered: all of it back.
  WorldRegistry next;
  next.Load(File());
  EXPECT_FALSE(next.historyInMemory(old.worlds[0].worldId));
  for (WorldSaveData& w : next.data.worlds) next.LoadHistory(w);
  EXPECT_EQ(next.data, old);
}

TEST_F(WorldHistoryTest, AHistoryIsWrittenOnlyWhenASampleOrAMarkWasAddedSinceItsLastWrite) {
  WorldRegistry r;
  r.Load(File());
  r.AddDefaultWorldIfEmpty();
  WorldSaveData& w = r.data.worlds[0];
  const std::string history = r.HistoryPathFor(w.worldId);
  ASSERT_TRUE(r.Save());
  EXPECT_FALSE(Storage::Exists(history)) << "an empty history has nothing to write";
  w.ecosystem = test::SampleHistory();
  ASSERT_TRUE(r.Save());
  ASSERT_TRUE(Storage::Exists(history));

  struct Step {
    const char* what;
    std::function<void(WorldSaveData&)> change;
    bool withHistories;
    bool written;
  };
  const Step steps[] = {
      {"nothing changed", [](WorldSaveData&) {}, true, false},
      {"the world renamed and played", [](WorldSaveData& x) { x.worldName = "改名"; x.totalPlayTime += 2; },
       true, false},
      {"the ledgers and the time moved on",
       [](WorldSaveData& x) { ++x.ecosystem->ledgers[0].hatched; x.ecosystem->worldTime += 1; }, true,
       false},
      {"a sample added", AddSample, true, true},
      {"a mark added",
       [](WorldSaveData& x) {
         x.ecosystem->marks.push_back({x.ecosystem->worldTime, HistoryMarkKind::ShopBought, "商店"});
       },
       true, true},
      {"a sample added while the histories are held back", AddSample, false, false},
      {"the next save that writes them", [](WorldSaveData&) {}, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const FileIdentity historyBefore = At(history), registryBefore = At(File());
    step.change(w);
    ASSERT_TRUE(r.Save(step.withHistories));
    EXPECT_NE(At(File()), registryBefore) << "the registry is written at every save";
    EXPECT_EQ(At(history) != historyBefore, step.written);
  }
  WorldRegistry next;
  next.Load(File());
  next.LoadHistory(next.data.worlds[0]);
  EXPECT_EQ(next.data, r.data);
}

TEST_F(WorldHistoryTest, ADamagedHistoryFileCostsTheHistoryAtMostNeverTheWorld) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> damage;
    size_t samplesLeft;  // of the newest history's 4
    bool marksLeft;
    const char* notice;  // told to the player; null: nothing
  };
  const Case cases[] = {
      {"the newest not JSON, the previous whole",
       [](const std::string& f) { ASSERT_TRUE(Storage::WriteTextQuietly(f, "{\"samples\": [")); }, 3, true,
       "生态记录已损坏，已恢复为上一次保存的内容"},
      {"the newest cut in its last sample, the previous damaged too",
       [](const std::string& f) {
         const std::string text = Storage::ReadText(f).value();
         ASSERT_TRUE(Storage::WriteTextQuietly(f, text.substr(0, text.rfind("\"fruit\""))));
         ASSERT_TRUE(Storage::WriteTextQuietly(Storage::PreviousPathFor(f), "garbage"));
       },
       3, false, "生态记录已损坏，已恢复其中完好的记录"},
      {"both beyond saving",
       [](const std::string& f) {
         ASSERT_TRUE(Storage::WriteTextQuietly(f, "\x01\x02"));
         ASSERT_TRUE(Storage::WriteTextQuietly(Storage::PreviousPathFor(f), "[]"));
       },
       0, false, "生态记录已损坏且无法恢复，原文件已另存"},
      {"a folder in its place, no previous one",
       [](const std::string& f) {
         fs::remove(Storage::PreviousPathFor(f));
         fs::remove(f);
         fs::create_directories(fs::path(f) / "inside");
       },
       0, false, "生态记录已损坏且无法恢复，原文件已另存"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    fs::remove_all(fs::path(dir_.path()) / WorldRegistry::kHistoryFolder);
    WorldRegistry r;
    r.Load(File());
    r.data = test::SampleRegistry();
    r.data.worlds[0].ecosystem = test::SampleHistory();
    ASSERT_TRUE(r.Save());
    AddSample(r.data.worlds[0]);  // the previous generation has one sample fewer
    ASSERT_TRUE(r.Save());
    const WorldManagerData played = r.data;
    const std::string registryText = Storage::ReadText(File()).value();
    const std::string file = r.HistoryPathFor(played.worlds[0].worldId);
    c.damage(file);
    Storage::TakePlayerNotices();

    StartFresh();
    WorldRegistry next;
    next.Load(File());
    WorldSaveData& w = *next.Find(played.worlds[0].worldId);
    next.LoadHistory(w);
    // The world is whole: everything but its samples and marks as played.
    WorldSaveData expected = played.worlds[0];
    expected.ecosystem->samples.resize(c.samplesLeft);
    if (!c.marksLeft) expected.ecosystem->marks.clear();
    EXPECT_EQ(w, expected);
    EXPECT_EQ(next.data.worlds[1], played.worlds[1]);
    EXPECT_EQ(Storage::ReadText(File()).value(), registryText);
    const std::vector<std::string> told = Storage::TakePlayerNotices();
    EXPECT_EQ(told, std::vector<std::string>{c.notice});
    // The damaged bytes are kept aside, and the history is written again whole.
    int keptAside = 0;
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
      keptAside += e.path().filename().string().find(".corrupt-") != std::string::npos;
    EXPECT_GE(keptAside, 1);
    AddSample(w);
    ASSERT_TRUE(next.Save());
    WorldRegistry third;
    third.Load(File());
    third.LoadHistory(third.data.worlds[0]);
    EXPECT_EQ(third.data, next.data);
    EXPECT_TRUE(Storage::TakePlayerNotices().empty());
  }
}

TEST_F(WorldHistoryTest, DeletingAWorldDeletesItsHistoryFileAndItsPreviousGeneration) {
  WorldRegistry r;
  r.Load(File());
  r.data = OldRegistry();
  ASSERT_TRUE(r.Save());
  AddSample(r.data.worlds[0]);
  AddSample(r.data.worlds[1]);
  ASSERT_TRUE(r.Save());
  const std::string gone = r.HistoryPathFor(r.data.worlds[0].worldId);
  const std::string kept = r.HistoryPathFor(r.data.worlds[1].worldId);
  ASSERT_TRUE(Storage::Exists(Storage::PreviousPathFor(gone)));
  ASSERT_TRUE(r.Delete(r.data.worlds[0].worldId));
  EXPECT_FALSE(Storage::Exists(gone));
  EXPECT_FALSE(Storage::Exists(Storage::PreviousPathFor(gone)));
  ASSERT_TRUE(r.Save());
  EXPECT_FALSE(Storage::Exists(gone));
  EXPECT_TRUE(Storage::Exists(kept));
  EXPECT_EQ(Storage::failingFiles(), 0u);
}

TEST_F(WorldHistoryTest, AnIdThatIsNoFileNameStaysInsideTheHistoryFolder) {
  WorldRegistry r;
  r.Load(File());
  const fs::path folder = fs::path(dir_.path()) / WorldRegistry::kHistoryFolder;
  for (const char* id : {"../../escape", "a/b", ".", "名字", "0f1e2d3c-4b5a-4697-8877-665544332211"}) {
    SCOPED_TRACE(id);
    const fs::path p = r.HistoryPathFor(id);
    EXPECT_EQ(p.parent_path(), folder);
    EXPECT_NE(p.filename().string().front(), '.');
  }
  EXPECT_NE(r.HistoryPathFor("a/b"), r.HistoryPathFor("a_b"));
}

// The game: the autosave leaves a growing history for later (the
// registry's copy of the world moves on), leaving the world writes it.
class WorldHistoryInPlayTest : public test::WorldManagerTest {};

TEST_F(WorldHistoryInPlayTest, TheAutosaveWritesTheHistoryAtItsOwnPaceAndLeavingWritesItAll) {
  WorldManager* wm = Launch();
  const std::string id = EnterPlayedWorld(wm);
  const std::string history = wm->registry().HistoryPathFor(id);
  Seconds(20);  // ten samples and ten autosaves, within the history's interval
  EXPECT_FALSE(Storage::Exists(history));
  EXPECT_GE(DiskWorld(id).totalPlayTime, 15.0f);
  Seconds(WorldManager::kHistoryInterval);
  ASSERT_TRUE(Storage::Exists(history));
  const FileIdentity atInterval = Storage::Read(history).identity;
  Seconds(5);
  EXPECT_EQ(Storage::Read(history).identity, atInterval);
  wm->ExitCurrentWorld();
  const std::vector<PopulationSample> played = wm->registry().Find(id)->ecosystem->samples;
  EXPECT_GE(played.size(), 25u);
  EXPECT_EQ(DiskWorld(id).ecosystem->samples, played);
  EXPECT_TRUE(OnDisk().worlds[0].ecosystem->samples.empty());
}

}  // namespace
}  // namespace vd
