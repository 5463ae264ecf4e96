// One bad byte costs at most one save interval: every save file keeps its
// previous generation, a damaged newest file gives way to it (the player is
// told once), and when both are damaged every record that reads whole in
// either is salvaged, the damaged bytes kept aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/json_file.h"
#include "platform/settings.h"
#include "world_fixture.h"
#include "worlds/save_file.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

class SaveGenerations : public test::WorldManagerTest {
 protected:
  // A registry the game made itself: four worlds of every size and mode,
  // each entered, started with its own population, played and left, so
  // that both the newest file and its previous generation are on disk.
  void PlayFourWorlds() {
    WorldManager* wm = Launch();
    SaveManager::Instance()->gameData.diamondCount = 5000;
    ASSERT_TRUE(wm->CreateWorld("森林", AvailableWorldSizes()[1], GameMode::Normal));
    ASSERT_TRUE(wm->CreateWorld("沙漠 🌵", AvailableWorldSizes()[2], GameMode::Challenge));
    ASSERT_TRUE(wm->CreateWorld("海岛", AvailableWorldSizes()[3], GameMode::Creative));
    std::vector<std::string> ids;
    for (const WorldSaveData& w : wm->GetAllWorlds()) ids.push_back(w.worldId);
    for (const std::string& id : ids) {
      wm->LoadWorld(id);
      ASSERT_TRUE(onStart);
      onStart(3, 6, 2, 3);
      Seconds(4.5);  // two periodic saves
      wm->ExitCurrentWorld();
    }
    for (const WorldSaveData& w : wm->GetAllWorlds()) names_[w.worldId] = w.worldName;
    Engine::NotifyQuit();
    Frames(1);
    newest_ = Storage::ReadText(dir_.path() + "/worlds.json").value();
    previous_ = Storage::ReadText(dir_.path() + "/worlds.json.previous").value();
    ASSERT_NE(newest_, previous_);
  }

  // Puts exactly these two generations in a fresh data folder.
  void OnlyThese(const std::string& newest, const std::optional<std::string>& previous) {
    StartFresh();
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    std::FILE* f = std::fopen((dir_.path() + "/worlds.json").c_str(), "wb");
    std::fwrite(newest.data(), 1, newest.size(), f);
    std::fclose(f);
    if (previous) {
      f = std::fopen((dir_.path() + "/worlds.json.previous").c_str(), "wb");
      std::fwrite(previous->data(), 1, previous->size(), f);
      std::fclose(f);
    }
  }

  // The worlds of the game's own registry the player no longer finds in the
  // list: by id, or (where a flipped byte hit the id) by name.
  int Lost(const std::vector<WorldSaveData>& seen) const {
    std::set<std::string> ids, names;
    for (const WorldSaveData& w : seen) {
      ids.insert(w.worldId);
      names.insert(w.worldName);
    }
    int lost = 0;
    for (const auto& [id, name] : names_) lost += !ids.count(id) && !names.count(name);
    return lost + static_cast<int>(seen.size() > names_.size() ? seen.size() - names_.size() : 0);
  }

  std::vector<std::string> Kept(const std::string& name) const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind(name + ".corrupt-", 0) == 0)
        out.push_back(Storage::ReadText(e.path().string()).value());
    return out;
  }

  std::map<std::string, std::string> names_;  // id -> name of every world played
  std::string newest_, previous_;
};

// Every 97th byte of a real registry flipped, four ways each: the player
// still finds every world in the list, at worst as it was one save earlier,
// and is told once when the previous generation stood in.
TEST_F(SaveGenerations, AFlippedByteAnywhereInTheRegistryLosesNoWorld) {
  PlayFourWorlds();
  ASSERT_EQ(names_.size(), 4u);
  Log::SetConsoleLevel(LogLevel::Exception);
  int mutants = 0, lostAny = 0, fromPrevious = 0, asWritten = 0, repaired = 0;
  for (size_t at = 0; at < newest_.size(); at += 97) {
    for (unsigned char mask : {0x01, 0x20, 0x80, 0xff}) {
      std::string mutant = newest_;
      mutant[at] = static_cast<char>(mutant[at] ^ mask);
      OnlyThese(mutant, previous_);
      WorldManager* wm = Launch();
      std::vector<std::string> told = Storage::TakePlayerNotices();
      ++mutants;
      if (Lost(wm->GetAllWorlds()) > 0) {
        ++lostAny;
        ADD_FAILURE() << "byte " << at << " ^ " << int(mask) << " lost a world";
      }
      const bool usedPrevious = !told.empty();
      fromPrevious += usedPrevious;
      if (usedPrevious) {
        EXPECT_EQ(told, std::vector<std::string>{JsonFile::PreviousUsedNotice("世界存档")});
        // The damaged bytes are kept, exactly.
        EXPECT_EQ(Kept("worlds.json"), std::vector<std::string>{mutant});
      } else if (Kept("worlds.json").empty()) {
        ++asWritten;  // a flip the file still reads whole with (a digit, a letter of a name)
      } else {
        ++repaired;
      }
      Engine::NotifyQuit();
      Frames(1);
    }
  }
  Log::SetConsoleLevel(LogLevel::Error);
  std::printf("[ figures  ] %d single-byte flips of a %zu-byte registry of %zu worlds: %d lost a "
              "world, %d loaded the previous generation, %d read whole as they were, %d with "
              "repairs\n",
              mutants, newest_.size(), names_.size(), lostAny, fromPrevious, asWritten, repaired);
  EXPECT_EQ(lostAny, 0);
  EXPECT_GT(fromPrevious, mutants / 2) << "most flips break the file and need the previous one";
}

// Both generations damaged, each in another world: every world that reads
// whole in either comes back, the newest's version first; both damaged
// files are kept aside byte for byte and the player is told once.
TEST_F(SaveGenerations, BothGenerationsDamagedSalvageEveryWholeWorld) {
  PlayFourWorlds();
  auto breakWorld = [](std::string text, const std::string& name) {
    size_t at = text.find("\"worldName\": \"" + name);
    EXPECT_NE(at, std::string::npos);
    text[at + 3] = '\x01';  // inside that world's key: the file no longer parses
    return text;
  };
  const std::string newest = breakWorld(newest_, "沙漠"), previous = breakWorld(previous_, "森林");
  OnlyThese(newest, previous);
  WorldManager* wm = Launch();
  EXPECT_EQ(Lost(wm->GetAllWorlds()), 0);
  EXPECT_EQ(wm->GetAllWorlds().size(), 4u);
  EXPECT_EQ(Storage::TakePlayerNotices(), std::vector<std::string>{JsonFile::SalvagedNotice("世界存档")});
  EXPECT_EQ(Kept("worlds.json"), std::vector<std::string>{newest});
  EXPECT_EQ(Kept("worlds.json.previous"), std::vector<std::string>{previous});
  // The desert lost in the newest comes back from the previous generation,
  // at its place in the list.
  EXPECT_EQ(wm->GetAllWorlds()[2].worldName, "沙漠 🌵");
  // And what loaded is written whole again.
  EXPECT_EQ(OnDisk().worlds.size(), 4u);

  // No previous generation at all, the newest cut short: the worlds before
  // the cut are kept.
  OnlyThese(newest_.substr(0, newest_.find("\"worldName\": \"海岛")), std::nullopt);
  wm = Launch();
  std::set<std::string> seen;
  for (const WorldSaveData& w : wm->GetAllWorlds()) seen.insert(w.worldName);
  EXPECT_EQ(seen, (std::set<std::string>{"我的第一个世界", "森林", "沙漠 🌵"}));
}

// The slot file and the settings have generations too.
TEST_F(SaveGenerations, TheAccountAndTheSettingsFallBackToTheirPreviousGeneration) {
  WorldManager* wm = Launch();
  (void)wm;
  SaveManager* sm = SaveManager::Instance();
  sm->gameData.diamondCount = 777;
  ASSERT_TRUE(sm->Save());
  sm->gameData.diamondCount = 778;
  ASSERT_TRUE(sm->Save());
  Settings::SetInt("PrivacyPolicyAgreed", 1);
  Settings::SetString("Verdalis_DeviceID", "VD_0123456789abcdef");
  ASSERT_TRUE(Settings::Save());
  Settings::SetInt("TutorialCompleted", 1);
  ASSERT_TRUE(Settings::Save());
  Engine::NotifyQuit();
  Frames(1);
  const std::string slot = dir_.path() + "/SaveSlots/savefile_slot1.json";
  const std::string settings = dir_.path() + "/settings.json";
  StartFresh();  // the quit-time saves are made
  // One byte of each newest file destroyed behind the game's back.
  for (const std::string& path : {slot, settings}) {
    std::string text = Storage::ReadText(path).value();
    text[text.size() / 2] = '\x02';
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  Launch();
  EXPECT_EQ(SaveManager::Instance()->gameData.diamondCount, 778) << "one save back at most";
  EXPECT_EQ(Settings::GetInt("PrivacyPolicyAgreed"), 1);
  EXPECT_EQ(Settings::GetString("Verdalis_DeviceID"), "VD_0123456789abcdef");
  std::vector<std::string> told = Storage::TakePlayerNotices();
  std::sort(told.begin(), told.end());
  std::vector<std::string> expected{JsonFile::PreviousUsedNotice("账户存档"),
                                    JsonFile::PreviousUsedNotice("设置")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(told, expected) << "each told once";
}

// The data folder deleted under the running game (on the main screens, the
// clock stopped): the next save puts back every file the game owns from
// memory, the settings with consent and device id included, and takes the
// folder's lock again so that a second copy cannot start on it.
TEST_F(SaveGenerations, AFolderDeletedWhileRunningIsMadeAgainWithEveryFileAndItsLock) {
  ASSERT_TRUE(Storage::LockDataDir());
  WorldManager* wm = Launch();
  ASSERT_TRUE(wm->CreateWorld("森林", AvailableWorldSizes()[0], GameMode::Normal));
  Settings::SetInt("PrivacyPolicyAgreed", 1);
  Settings::SetString("Verdalis_DeviceID", "VD_0123456789abcdef");
  Settings::SetInt("TutorialCompleted", 1);
  ASSERT_TRUE(Settings::Save());
  Frames(2);
  fs::remove_all(dir_.path());
  Time::SetTimeScale(0);  // paused: no automatic save of its own
  SaveManager::Instance()->gameData.diamondCount = 321;
  ASSERT_TRUE(SaveManager::Instance()->Save());  // the next save, whichever it is
  Frames(2);
  Time::SetTimeScale(1);
  EXPECT_TRUE(fs::is_directory(dir_.path()));
  Settings::Reload();
  EXPECT_EQ(Settings::GetInt("PrivacyPolicyAgreed"), 1);
  EXPECT_EQ(Settings::GetString("Verdalis_DeviceID"), "VD_0123456789abcdef");
  EXPECT_EQ(Settings::GetInt("TutorialCompleted"), 1);
  EXPECT_EQ(OnDisk().worlds.size(), 2u);
  auto slot = Storage::ReadText(SaveManager::SlotFile(1));
  ASSERT_TRUE(slot);
  EXPECT_EQ((*ParseJson(*slot))["diamondCount"], 321);
  pid_t pid = fork();
  if (pid == 0) _exit(Storage::LockDataDir() ? 0 : 3);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the lock is held again";
  Storage::UnlockDataDir();
}

// What a damaged file in the game's own layout still holds.
TEST(SalvageJson, KeepsEveryWholeRecordDownToItsDepth) {
  Json root = Json::object();
  root["worlds"] = Json::array({Json::object({{"worldId", "a"}, {"n", 1}}),
                                Json::object({{"worldId", "b"}, {"n", 2}}),
                                Json::object({{"worldId", "c"}, {"n", 3}})});
  root["currentWorldId"] = "b";
  const std::string text = DumpJson(root);
  std::string damaged = text;
  damaged[damaged.find("\"b\"") + 1] = '\n';  // inside the second record
  std::optional<Json> two = SalvageJson(damaged, 2);
  ASSERT_TRUE(two);
  ASSERT_EQ((*two)["worlds"].size(), 2u);
  EXPECT_EQ((*two)["worlds"][0]["worldId"], "a");
  EXPECT_EQ((*two)["worlds"][1]["worldId"], "c");
  EXPECT_EQ((*two)["currentWorldId"], "b");
  // At depth 1 the damaged list goes whole; the other member stays.
  std::optional<Json> one = SalvageJson(damaged, 1);
  ASSERT_TRUE(one);
  EXPECT_FALSE(one->contains("worlds"));
  EXPECT_EQ((*one)["currentWorldId"], "b");
  // Nothing of it reads: none.
  EXPECT_FALSE(SalvageJson("garbage", 2));
  EXPECT_FALSE(SalvageJson("", 2));
}

}  // namespace
}  // namespace vd
