// End to end: a data folder the game cannot write, through the real game
// binary, headless. The player is told on the main screen and inside the
// world, nothing on disk changes, and the run ends as a run whose saves all
// failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/storage.h"
#include "test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

std::string Tail(const std::string& s) {
  return s.substr(s.size() > 4000 ? s.size() - 4000 : 0);
}

// Every folder below `root` (and it) r-x for all, every file r-- for all; or
// back to writable by the owner.
void SetWritable(const std::string& root, bool writable) {
  auto mode = [writable](bool dir) -> mode_t {
    return (dir ? 0555 : 0444) | (writable ? 0200 : 0);
  };
  ::chmod(root.c_str(), mode(true));
  for (const auto& e : fs::recursive_directory_iterator(root))
    ::chmod(e.path().c_str(), mode(e.is_directory()));
}

// Root writes into read-only folders: run as root, the game then runs as
// "nobody", and `as` is the start of its command that does it. False when
// that needs setpriv and there is none.
bool AsNobody(std::string& as) {
  as.clear();
  if (::geteuid() != 0) return true;
  if (test::RunCommand("command -v setpriv").exitCode != 0) return false;
  as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  return true;
}

std::string Game(const test::TempDir& data, const std::string& prefix, const std::string& args) {
  return prefix + "env ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " + VD_GAME_BINARY +
         " --headless --seed 1 --seconds 60 --data-dir " + data.path() + " " + args + " 2>&1";
}

TEST(SaveFailurePlaytest, AReadOnlyDataFolderIsToldOnTheMainScreenAndInsideTheWorld) {
  std::string as;
  if (!AsNobody(as)) GTEST_SKIP() << "no setpriv";
  test::TempDir data, shots;
  // A first launch that consents and saves, while the folder is writable;
  // its message line stays hidden.
  const std::string consent = shots.path() + "/consent.txt";
  std::ofstream(consent) << "wait-for 2 PrivacyCanvas/PrivacyDialog/Button_同意\n"
                            "click PrivacyCanvas/PrivacyDialog/Button_同意\n"
                            "wait 2\n"
                            "expect-inactive Canvas/SaveStatusLine\n"
                            "quit\n";
  auto first = test::RunCommand(Game(data, "", "--script " + consent));
  ASSERT_EQ(first.exitCode, 0) << Tail(first.output);
  const std::string registryPath = data.path() + "/worlds.json";
  const auto before = Storage::ReadText(registryPath);
  ASSERT_TRUE(before);

  SetWritable(data.path(), false);
  ::chmod(shots.path().c_str(), 0777);  // the screenshots go here
  auto second = test::RunCommand(
      "cd " + shots.path() + " && " +
      Game(data, as,
           std::string("--script ") + VD_SOURCE_DIR + "/tests/ui/scripts/save_readonly.txt"));
  SetWritable(data.path(), true);
  EXPECT_EQ(second.output.find("script "), std::string::npos) << Tail(second.output);
  EXPECT_EQ(second.exitCode, 1) << Tail(second.output);
  EXPECT_NE(second.output.find("本次运行的存档全部写入失败"), std::string::npos);
  EXPECT_EQ(Storage::ReadText(registryPath), before) << "the old saves are untouched";
  for (const char* shot : {"save_failed_main.png", "save_failed_world.png"})
    EXPECT_TRUE(fs::exists(shots.path() + "/" + shot)) << shot;
}

// The account file still fits but every world save fails (a full disk lets
// the small file through): the run has lost the player's worlds and says so.
TEST(SaveFailurePlaytest, ARunWhoseWorldSavesAllFailedEndsWithTheReason) {
  std::string as;
  if (!AsNobody(as)) GTEST_SKIP() << "no setpriv";
  test::TempDir data;
  fs::create_directory(data.path() + "/SaveSlots");
  ::chmod((data.path() + "/SaveSlots").c_str(), 0777);
  ::chmod(data.path().c_str(), 0555);
  auto run = test::RunCommand(Game(data, as, "--red 2 --green 2 --yellow 2 --seconds 6"));
  ::chmod(data.path().c_str(), 0755);
  EXPECT_TRUE(fs::exists(data.path() + "/SaveSlots/savefile_slot1.json")) << Tail(run.output);
  EXPECT_FALSE(fs::exists(data.path() + "/worlds.json"));
  EXPECT_EQ(run.exitCode, 1) << Tail(run.output);
  EXPECT_NE(run.output.find("个存档文件未能写入"), std::string::npos) << Tail(run.output);
}

// A registry damaged on disk, its previous generation whole: the main screen
// says once that the last save but one was restored, and the line goes.
TEST(SaveFailurePlaytest, ARegistryRestoredFromItsPreviousGenerationIsToldOnTheMainScreen) {
  test::TempDir data, work;
  const std::string consent = work.path() + "/consent.txt";
  std::ofstream(consent) << "wait-for 2 PrivacyCanvas/PrivacyDialog/Button_同意\n"
                            "click PrivacyCanvas/PrivacyDialog/Button_同意\n"
                            "wait 1\n"
                            "quit\n";
  ASSERT_EQ(test::RunCommand(Game(data, "", "--script " + consent)).exitCode, 0);
  const std::string registry = data.path() + "/worlds.json";
  std::string text = Storage::ReadText(registry).value();
  fs::copy_file(registry, registry + ".previous");
  text[text.size() / 3] = '\x01';
  std::ofstream(registry, std::ios::binary | std::ios::trunc) << text;
  const std::string look = work.path() + "/look.txt";
  std::ofstream(look) << "wait-for 3 Canvas/SaveRecoveryLine\n"
                         "expect-text Canvas/SaveRecoveryLine 世界存档已损坏，已恢复为上一次保存的内容\n"
                         "expect-inactive Canvas/SaveStatusLine\n"
                         "wait 11\n"
                         "expect-inactive Canvas/SaveRecoveryLine\n"
                         "quit\n";
  auto run = test::RunCommand(Game(data, "", "--script " + look));
  EXPECT_EQ(run.exitCode, 0) << Tail(run.output);
  EXPECT_EQ(run.output.find("script "), std::string::npos) << Tail(run.output);
  EXPECT_EQ(Storage::ReadText(registry), Storage::ReadText(registry + ".previous"))
      << "the previous generation is the newest again";
}

// A picture that could not be written is no success either.
TEST(SaveFailurePlaytest, AScreenshotThatCannotBeWrittenEndsTheRunWithTheReason) {
  test::TempDir data;
  auto run = test::RunCommand(Game(data, "", "--frames 3 --screenshot /dev/full"));
  EXPECT_EQ(run.exitCode, 1) << Tail(run.output);
  EXPECT_NE(run.output.find("截图失败: /dev/full"), std::string::npos) << Tail(run.output);
  EXPECT_EQ(run.output.find("截图已保存"), std::string::npos) << Tail(run.output);
}

}  // namespace
}  // namespace vd
