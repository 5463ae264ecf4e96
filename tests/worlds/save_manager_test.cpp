/*
 * Drives the save manager against real files in the test's data folder and checks what reaches
 * slot one. Tests launch the manager, change gameData in memory, let frames pass or send engine
 * events, then parse the slot file afresh to compare. StartFresh ends the run, and ending it
 * writes the account, so a file planted for the next launch has to be written after StartFresh and
 * before Launch. Log captures also start after it, because it drops every sink.
 */
#include "worlds/save_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "save_samples.h"
#include "test_support.h"
#include "worlds/save_file.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

class SaveManagerTest : public test::EngineTest {
 protected:
  std::string slotPath() const { return dir_.path() + "/SaveSlots/savefile_slot1.json"; }
  // Parses the slot file itself instead of asking the manager, so a stale file shows. value()
  // throws when the file is missing or unparsable, and a repair warning fails the test too: what
  // the manager writes must load without complaint.
  GameData OnDisk() const {
    LoadIssues issues;
    GameData g = GameDataFromJson(ParseJson(Storage::ReadText(slotPath()).value()).value(), issues);
    EXPECT_TRUE(issues.warnings.empty());
    return g;
  }
  std::vector<std::string> KeptCopies(const std::string& folder, const std::string& name) const {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start of the name, so the live slot file, which
    // lacks the .corrupt- suffix, is not counted.
    for (auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind(name + ".corrupt-", 0) == 0)
        out.push_back(e.path().string());
    return out;
  }
  SaveManager* Launch() { return SaveManager::GetOrCreate(); }
};

TEST_F(SaveManagerTest, FirstLaunchWritesTheDefaultRecordToSlotOne) {
  LogCapture log;
  SaveManager* sm = Launch();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "存档槽 1 未找到存档文件！正在初始化默认存档..."));
  EXPECT_TRUE(log.Contains("游戏已保存到存档槽 1！"));
  EXPECT_EQ(sm->gameData, GameData::Default());
  EXPECT_TRUE(fs::is_directory(dir_.path() + "/SaveSlots"));
  EXPECT_EQ(sm->slotFolderPath(), dir_.path() + "/SaveSlots");
  EXPECT_EQ(OnDisk(), GameData::Default());
  EXPECT_EQ(OnDisk().diamondCount, 500);
}

TEST_F(SaveManagerTest, ChangesSurviveARelaunch) {
  // No save is called and no frame is run after this change, so only the write made when
  // StartFresh ends the run can carry it to the next launch.
  Launch()->gameData = test::SampleGameData();
  StartFresh();
  LogCapture log;  // the relaunch drops every sink of the last run
  SaveManager* again = Launch();
  EXPECT_TRUE(log.Contains("游戏已从存档槽 1 加载！"));
  EXPECT_EQ(again->gameData, test::SampleGameData());
}

TEST_F(SaveManagerTest, SecondInstanceDestroysItself) {
  SaveManager* first = Launch();
  GameObject* dup = GameObject::Create("Another");
  dup->AddComponent<SaveManager>();
  Frames(1);
  EXPECT_EQ(SaveManager::Instance(), first);
  EXPECT_EQ(GameObject::Find("Another"), nullptr);
}

TEST_F(SaveManagerTest, AutomaticSaveEverySecondOfScaledTimeOnly) {
  SaveManager* sm = Launch();
  LogCapture log;
  auto autoSaves = [&] {
    int n = 0;
    for (auto& l : log.lines()) n += l.text == "游戏数据已自动保存！";
    return n;
  };
  sm->gameData.dnaCount = 5;  // changed directly, as other parts do
  // 59 frames stay short of the one-second interval and 61 pass it, so the test does not hang on
  // the exact frame at which rounding lets the timer fire.
  Frames(59);
  EXPECT_EQ(autoSaves(), 0);
  Frames(2);
  EXPECT_EQ(autoSaves(), 1);
  EXPECT_EQ(OnDisk().dnaCount, 5);
  Time::SetTimeScale(0);
  sm->gameData.dnaCount = 6;
  Seconds(5);
  EXPECT_EQ(autoSaves(), 1) << "no automatic save while the clock stands still";
  EXPECT_EQ(OnDisk().dnaCount, 5);
  // An explicit save still writes.
  EXPECT_TRUE(sm->SaveGame(sm->gameData, 1));
  EXPECT_EQ(OnDisk().dnaCount, 6);
  Time::SetTimeScale(4);
  // At scale 4 one real second covers four scaled ones, so four saves join the one already
  // counted: 1 + 4 = 5.
  Seconds(1);
  EXPECT_EQ(autoSaves(), 5);
  Time::SetTimeScale(1);
}

TEST_F(SaveManagerTest, DamagedSlotFilesAreKeptAsideAndDefaultsUsed) {
  const std::string valid = DumpJson(ToJson(test::SampleGameData()));
  // A file cut short keeps what reads whole before the cut (the account's
  // diamonds and DNA come first); nothing of the others reads.
  GameData cut = GameData::Default();
  cut.diamondCount = test::SampleGameData().diamondCount;
  cut.dnaCount = test::SampleGameData().dnaCount;
  struct Case {
    const char* what;
    std::string text;
    bool salvaged;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"truncated", valid.substr(0, valid.size() / 2), true},
      {"garbage", "\x01\x02 not json at all", false},
      {"not an object", "[1, 2, 3]", false},
      {"bad utf-8", "{\"diamondCount\": \"\xff\xfe\"}", false},
  };
  for (const auto& [what, text, salvaged] : cases) {
    SCOPED_TRACE(what);
    StartFresh();
    // The folder is emptied after StartFresh because ending the previous run writes its slot file;
    // emptied earlier, that file would be back. Without clearing, copies kept for earlier cases
    // would break the count of exactly one.
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(Storage::WriteText("SaveSlots/savefile_slot1.json", text));
    LogCapture log;
    SaveManager* sm = Launch();
    if (salvaged) {
      EXPECT_EQ(sm->gameData.diamondCount, cut.diamondCount);
      EXPECT_EQ(sm->gameData.dnaCount, cut.dnaCount);
    } else {
      EXPECT_EQ(sm->gameData, GameData::Default());
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    auto kept = KeptCopies(dir_.path() + "/SaveSlots", "savefile_slot1.json");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Storage::ReadText(kept[0]).value(), text) << "the damaged file is kept byte for byte";
    EXPECT_EQ(OnDisk(), sm->gameData);
  }
}

TEST_F(SaveManagerTest, ASlotFileThatLoadsWithRepairsIsKeptBeforeItIsFirstWrittenOver) {
  struct Case {
    const char* what;
    std::string text;
    int32_t diamonds;   // loaded
    const char* named;  // in the warning; none: nothing was repaired
  };
  // A misspelt key leaves diamondCount at its default 500, a key repeated as 7000 and then "x"
  // loads 7000, and 2147483647 is lowered to kMaxCurrency.
  const std::vector<Case> cases = {
      {"diamondCount misspelt", R"({"diamondCuont": 7000, "dnaCount": 3})", 500, "diamondCuont"},
      {"diamondCount repeated", R"({"diamondCount": 7000, "diamondCount": "x"})", 7000,
       "diamondCount: 重复的键"},
      {"diamonds no player can own", R"({"diamondCount": 2147483647})", kMaxCurrency,
       "diamondCount: 2147483647 大于"},
      {"a valid file", DumpJson(ToJson(test::SampleGameData())), 1234, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(Storage::WriteText("SaveSlots/savefile_slot1.json", c.text));
    LogCapture log;
    SaveManager* sm = Launch();
    EXPECT_EQ(sm->gameData.diamondCount, c.diamonds);
    auto kept = KeptCopies(dir_.path() + "/SaveSlots", "savefile_slot1.json");
    if (c.named) {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(Storage::ReadText(kept[0]).value(), c.text);
      EXPECT_TRUE(log.Contains(LogLevel::Warning, c.named));
    } else {
      EXPECT_TRUE(kept.empty());
    }
    // The copy exists before this write, and the write must not add a second: the count stays at
    // one for a repaired file and at zero for a valid one.
    ASSERT_TRUE(sm->Save());
    EXPECT_EQ(OnDisk(), sm->gameData);
    EXPECT_EQ(KeptCopies(dir_.path() + "/SaveSlots", "savefile_slot1.json").size(), kept.size());
  }
}

TEST_F(SaveManagerTest, ASecondCorruptionInTheSameSecondGetsItsOwnCopy) {
  ASSERT_TRUE(Storage::WriteText("SaveSlots/savefile_slot1.json", "{"));
  Launch();
  StartFresh();
  // Replaces what the first launch saved. The launches follow at once, so copy names that differed
  // only by the second could collide.
  ASSERT_TRUE(Storage::WriteText("SaveSlots/savefile_slot1.json", "}"));
  Launch();
  EXPECT_EQ(KeptCopies(dir_.path() + "/SaveSlots", "savefile_slot1.json").size(), 2u);
}

TEST_F(SaveManagerTest, FailedWriteKeepsDataInMemoryAndIsRetried) {
  SaveManager* sm = Launch();
  // A folder where the temporary file goes makes every write fail, even as root.
  ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor("SaveSlots/savefile_slot1.json")));
  Time::SetTimeScale(0);  // retries do not wait for the game clock
  sm->gameData.diamondCount = 42;
  LogCapture log;
  EXPECT_FALSE(sm->SaveGame(sm->gameData, 1));
  EXPECT_GE(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(OnDisk().diamondCount, 500);
  Seconds(3);
  EXPECT_EQ(sm->gameData.diamondCount, 42);
  fs::remove_all(Storage::TempPathFor("SaveSlots/savefile_slot1.json"));
  // With the scale at 0 the automatic save stands still, and SaveGame is not called again, so 42
  // can reach the disk only through a retry, due within these 1.1 seconds.
  Seconds(1.1);
  EXPECT_EQ(OnDisk().diamondCount, 42);
  Time::SetTimeScale(1);
}

TEST_F(SaveManagerTest, PauseFocusLossAndQuitWriteTheAccount) {
  SaveManager* sm = Launch();
  // Stopping the clock rules out the automatic save, and a new value before each event shows that
  // pause, focus loss and quit each write by themselves.
  Time::SetTimeScale(0);
  sm->gameData.diamondCount = 1;
  Engine::NotifyPause(true);
  EXPECT_EQ(OnDisk().diamondCount, 1);
  sm->gameData.diamondCount = 2;
  Engine::NotifyFocus(false);
  EXPECT_EQ(OnDisk().diamondCount, 2);
  sm->gameData.diamondCount = 3;
  StartFresh();
  EXPECT_EQ(OnDisk().diamondCount, 3);
}

TEST_F(SaveManagerTest, DeleteSaveRemovesTheFileOrWarns) {
  SaveManager* sm = Launch();
  LogCapture log;
  EXPECT_TRUE(sm->DeleteSave(1));
  EXPECT_TRUE(log.Contains("存档槽 1 的存档已删除！"));
  EXPECT_FALSE(fs::exists(slotPath()));
  EXPECT_TRUE(sm->DeleteSave(1));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "没有找到存档槽 1 的存档文件！"));
  EXPECT_FALSE(sm->LoadGame(1));
  // Something the game cannot remove (a folder with content, even for root)
  // is not reported as deleted.
  fs::create_directories(slotPath() + "/stuck");
  // A second capture starts empty; the first already holds the success message of the earlier
  // delete, which would spoil the check that it is absent here.
  LogCapture failing;
  EXPECT_FALSE(sm->DeleteSave(1));
  EXPECT_TRUE(failing.Contains(LogLevel::Error, "存档槽 1 的存档无法删除"));
  EXPECT_FALSE(failing.Contains("存档槽 1 的存档已删除！"));
  EXPECT_TRUE(fs::exists(slotPath() + "/stuck"));
}

}  // namespace
}  // namespace vd
