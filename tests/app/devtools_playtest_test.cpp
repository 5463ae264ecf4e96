// End to end through the real game binary, headless: the cheat window and
// the console commands, the sound both settings screens let through, and
// the start-up's developer lines.
#include <gtest/gtest.h>

#include <string>

#include "platform/json.h"
#include "platform/storage.h"
#include "playtest_run.h"
#include "test_support.h"

namespace vd {
namespace {

test::CommandResult RunScript(const test::TempDir& dir, const char* script,
                              const std::string& extra = "") {
  return test::RunPlaytest(dir, script, "--seed 1 " + extra);
}

Json Slot(const test::TempDir& dir) {
  auto text = Storage::ReadText(dir.path() + "/SaveSlots/savefile_slot1.json");
  return ParseJson(text.value_or("{}")).value_or(Json::object());
}

TEST(DevToolsPlaytest, TheCheatWindowRefusesWhatIsNoNumberAndTypingFiresNoShortcut) {
  test::TempDir dir;
  auto r = RunScript(dir, "cheat_window.txt", "--cheats");
  ASSERT_EQ(r.exitCode, 0) << test::Tail(r.output);
  EXPECT_EQ(Slot(dir)["diamondCount"], 1495);
  EXPECT_EQ(Slot(dir)["dnaCount"], 80);
  EXPECT_NE(r.output.find("<color=green>添加了 50 个DNA！当前DNA: 80</color>"), std::string::npos);
  EXPECT_NE(r.output.find("<color=cyan>钻石: 1495</color>"), std::string::npos);
  EXPECT_TRUE(Storage::Exists(dir.path() + "/cheat_window.png"));
  // Start-up's developer lines, and no error anywhere: no crash log either.
  EXPECT_NE(r.output.find("CrashReporter: 异常捕获器已启动"), std::string::npos);
  EXPECT_NE(r.output.find("- DebugCommands.ShowStats()"), std::string::npos);
  EXPECT_NE(r.output.find("调试浮动按钮已禁用"), std::string::npos);
  EXPECT_FALSE(Storage::Exists(dir.path() + "/crash_log.txt")) << test::Tail(r.output);
}

TEST(DevToolsPlaytest, WithoutTheFlagThereIsNoCheatWindow) {
  test::TempDir dir;
  auto r = RunScript(dir, "cheat_window.txt");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("expect-inactive: no object at 'CheatCanvas/CheatWindow'"),
            std::string::npos)
      << test::Tail(r.output);
}

TEST(DevToolsPlaytest, BothSettingsScreensChangeWhatTheMixerPlays) {
  test::TempDir dir;
  auto r = RunScript(dir, "sound_settings.txt");
  ASSERT_EQ(r.exitCode, 0) << test::Tail(r.output);
  EXPECT_NE(r.output.find("AudioSystem: 44100 Hz, 2 channels on driver dummy"), std::string::npos)
      << "a headless run mixes on the dummy device";
}

}  // namespace
}  // namespace vd
