// The real game, killed at random moments while it rewrites both save files
// every frame: after every kill both files must parse and hold a whole state
// the game wrote, never a torn one, and nothing may be lost beyond the last
// unfinished write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "test_support.h"
#include "worlds/save_file.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

pid_t SpawnGame(const std::string& dataDir, bool stress = true) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    // A generous frame limit only guards against a run nobody kills. The
    // default tree count enters the first world at once, as a run nobody
    // sits at, and leaves every other number the world's own.
    if (stress)
      execl(VD_GAME_BINARY, VD_GAME_BINARY, "--headless", "--data-dir", dataDir.c_str(),
            "--trees", "5", "--save-every-frame", "--seconds", "600", static_cast<char*>(nullptr));
    else
      execl(VD_GAME_BINARY, VD_GAME_BINARY, "--headless", "--data-dir", dataDir.c_str(), "--trees",
            "5", "--frames", "90", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The account DNA in the slot file, none while there is no whole file yet.
std::optional<int> SavedDna(const std::string& dir) {
  auto text = Storage::ReadText(dir + "/SaveSlots/savefile_slot1.json");
  if (!text) return std::nullopt;
  auto j = ParseJson(*text);
  if (!j || !j->is_object() || !j->contains("dnaCount")) return std::nullopt;
  return (*j)["dnaCount"].get<int>();
}

class SaveCrashTest : public test::EngineTest {};

TEST_F(SaveCrashTest, FirstLaunchesOfTheGameLeaveBothFilesWithTheWorldPlayed) {
  // The launch enters the first world: a new one starts with 3 red, 20 green,
  // 5 yellow and 5 trees, a played one with 3 of each and 5 trees. Quitting
  // records whoever lives then.
  const std::array<std::array<int, 3>, 2> spawned = {{{3, 20, 5}, {3, 3, 3}}};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    pid_t pid = SpawnGame(dir_.path(), false);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SaveFileRead slot = SaveFile::Read(SaveManager::SlotFile(1));
    ASSERT_EQ(slot.status, SaveFileStatus::Loaded);
    LoadIssues issues;
    // The account is a first launch's, but for the player's records of the
    // world played, which the visit fills in.
    GameData account = GameDataFromJson(slot.root, issues);
    EXPECT_GT(account.playerRecords.totalPlayTime, 0);
    account.playerRecords = {};
    EXPECT_EQ(account, GameData::Default());
    SaveFileRead reg = SaveFile::Read("worlds.json");
    ASSERT_EQ(reg.status, SaveFileStatus::Loaded);
    WorldManagerData worlds = WorldManagerDataFromJson(reg.root, issues);
    ASSERT_EQ(worlds.worlds.size(), 1u) << "a second launch adds no world";
    const WorldSaveData& w = worlds.worlds[0];
    EXPECT_EQ(w.worldName, "我的第一个世界");
    EXPECT_EQ(worlds.currentWorldId, w.worldId);
    EXPECT_TRUE(w.hasBeenInitialized);
    EXPECT_FALSE(w.isExtinct);
    std::array<int, 3> alive{};
    for (const CreatureData& c : w.creatures) ++alive[static_cast<size_t>(c.type)];
    for (size_t i = 0; i < 3; ++i)
      EXPECT_LE(alive[i], spawned[static_cast<size_t>(run)][i]) << "species " << i;
    EXPECT_GT(w.creatures.size(), 0u) << "1.5 s is too short for the world to die out";
    EXPECT_EQ(w.trees.size(), 5u);
    EXPECT_GT(w.totalPlayTime, 1.4f);
    EXPECT_TRUE(issues.warnings.empty());
  }
}

TEST_F(SaveCrashTest, KilledAtRandomMomentsTheFilesAlwaysHoldAWholeState) {
  const std::string dir = dir_.path();
  std::mt19937 rng(4242);
  std::string defaultWorldId;
  int lastDna = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (int kill = 0; kill < 20; ++kill) {
    SCOPED_TRACE(::testing::Message() << "kill " << kill);
    pid_t pid = SpawnGame(dir);
    ASSERT_GT(pid, 0);
    // Let the game get a random number of frames further than the last run
    // left it, then kill it wherever it is.
    int target = lastDna + 1 + static_cast<int>(rng() % 40);
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::optional<int> dna = SavedDna(dir); dna && *dna >= target) break;
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      std::this_thread::yield();
    }
    ASSERT_FALSE(exited) << "the game ended on its own";
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game did not get far enough in time";

    SaveFileRead slot = SaveFile::Read(SaveManager::SlotFile(1));
    ASSERT_EQ(slot.status, SaveFileStatus::Loaded);
    LoadIssues issues;
    GameData account = GameDataFromJson(slot.root, issues);
    // The last write or the one before it: never behind what was seen.
    EXPECT_GE(account.dnaCount, target);
    EXPECT_EQ(account.diamondCount, 500);
    lastDna = account.dnaCount;

    SaveFileRead reg = SaveFile::Read("worlds.json");
    ASSERT_EQ(reg.status, SaveFileStatus::Loaded);
    WorldManagerData worlds = WorldManagerDataFromJson(reg.root, issues);
    EXPECT_TRUE(issues.warnings.empty()) << issues.warnings.front();
    ASSERT_GE(worlds.worlds.size(), 1u);
    ASSERT_LE(worlds.worlds.size(), 2u) << "the scratch world comes and goes";
    if (defaultWorldId.empty()) defaultWorldId = worlds.worlds[0].worldId;
    EXPECT_EQ(worlds.worlds[0].worldId, defaultWorldId) << "the default world is never lost";
    EXPECT_EQ(worlds.worlds[0].worldName, "我的第一个世界");
    if (worlds.worlds.size() == 2) {
      EXPECT_EQ(worlds.worlds[1].worldName, "存档压力测试");
    }
    if (HasFailure()) return;
  }
  for (auto& e : fs::recursive_directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace vd
