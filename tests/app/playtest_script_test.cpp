// End to end: playtest scripts run through the real game binary, headless.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/json.h"
#include "playtest.h"
#include "test_support.h"

namespace vd {
namespace {

using RunResult = test::CommandResult;

// Runs the game through a shell and returns its exit code and output, with both streams merged so
// that one search covers log and errors. The arguments are pasted in unquoted, so paths in them
// must hold no blanks. The dummy video driver does without a display, and leak detection is off so
// that leak reports cannot change the exit code.
RunResult RunGame(const std::string& args) {
  return test::RunCommand(std::string("ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy ") +
                          VD_GAME_BINARY + " --headless " + args + " 2>&1");
}

// Each call overwrites the same script.txt, so a test with several scripts must finish one run
// before writing the next. The stream closes within its statement, which puts the text on disk
// before the path is returned.
std::string WriteScript(const test::TempDir& dir, const std::string& text) {
  std::string path = dir.path() + "/script.txt";
  std::ofstream(path) << text;
  return path;
}

// The list of commands at the top of playtest.h is the command table's own,
// so a command added, renamed or given other arguments shows there.
TEST(PlaytestScript, TheHeadersCommandListIsTheCommandTable) {
  auto header = Storage::ReadText(std::string(VD_SOURCE_DIR) + "/app/playtest.h");
  ASSERT_TRUE(header);
  // The list: the first run of comment lines indented past the prose.
  std::string listed;
  bool inList = false;
  std::istringstream lines(*header);
  for (std::string line; std::getline(lines, line);) {
    // Prose has one blank after the slashes, list lines at least three. Dropping three characters
    // removes the slashes and one blank, so "//   wait" becomes "  wait", the indentation the
    // table's own text must have.
    if (line.rfind("//   ", 0) == 0) {
      inList = true;
      listed += line.substr(3) + '\n';
    } else if (inList) {
      // Only the first indented block counts; later indented comments in the header are not
      // compared.
      break;
    }
  }
  const std::string table = PlaytestScript::CommandList();
  // On a mismatch the failure message prints the table as comment lines, ready to paste into the
  // header.
  std::string comment;
  std::istringstream tableLines(table);
  for (std::string line; std::getline(tableLines, line);) comment += "// " + line + '\n';
  EXPECT_EQ(listed, table) << "the list for playtest.h:\n" << comment;
}

TEST(PlaytestScript, GalleryClickScriptPasses) {
  test::TempDir dir;
  RunResult r = RunGame("--gallery --data-dir " + dir.path() + " --script " + VD_SOURCE_DIR +
                        "/tests/ui/scripts/gallery_click.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(PlaytestScript, LoneRedStarvesAndTheGameOverButtonLeavesTheWorld) {
  test::TempDir dir;
  // One red creature with no green or yellow ones has nothing to live on, and the fixed seed keeps
  // the run repeatable. Trees are not given, so the log line below also pins their default of 5.
  RunResult r = RunGame("--data-dir " + dir.path() +
                        " --seed 1 --red 1 --green 0 --yellow 0 --seconds 120 --script " +
                        VD_SOURCE_DIR + "/tests/ui/scripts/game_over_return.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
  EXPECT_NE(r.output.find("开始生成初始生物群 - 红:1, 绿:0, 黄:0, 树:5"), std::string::npos);
  EXPECT_NE(r.output.find("世界已标记为灭绝状态"), std::string::npos);
  // Left for the main screens, the world stays marked for a reset on the
  // next visit.
  auto text = Storage::ReadText(dir.path() + "/worlds.json");
  // Both asserts guard the dereferences after them: a missing or unparsable file ends the test
  // here.
  ASSERT_TRUE(text);
  auto registry = ParseJson(*text);
  ASSERT_TRUE(registry);
  EXPECT_EQ((*registry)["worlds"][0]["isExtinct"], true);
  EXPECT_TRUE((*registry)["worlds"][0]["creatures"].empty());
}

std::string Script(const char* name) {
  return std::string(VD_SOURCE_DIR) + "/tests/ui/scripts/" + name;
}

// The stored consent in the settings file, if the file and the key exist.
std::optional<int> StoredConsent(const test::TempDir& dir) {
  auto text = Storage::ReadText(dir.path() + "/settings.json");
  if (!text) return std::nullopt;
  auto j = ParseJson(*text);
  if (!j || !j->is_object()) return std::nullopt;
  auto it = j->find("PrivacyPolicyAgreed");
  if (it == j->end()) return std::nullopt;
  // A key holding something other than an integer gives -1, so it matches neither the 1 of a
  // stored consent nor the nullopt of none.
  return it->is_number_integer() ? it->get<int>() : -1;
}

std::string Tail(const std::string& s) {
  // The size test keeps short text whole: without it the unsigned subtraction would wrap and
  // substr would throw. With 3500 characters the result starts at 500.
  return s.substr(s.size() > 3000 ? s.size() - 3000 : 0);
}

TEST(PlaytestScript, ConsentDialogOnTheFirstLaunchOnlyAndAgreeStoresIt) {
  test::TempDir dir;
  RunResult first =
      RunGame("--data-dir " + dir.path() + " --seconds 30 --script " + Script("privacy_first_launch.txt"));
  ASSERT_EQ(first.exitCode, 0) << Tail(first.output);
  EXPECT_EQ(StoredConsent(dir), 1);
  // Runs in the same data folder as the first launch, so the consent stored there is what keeps
  // the dialog away.
  RunResult second = RunGame("--data-dir " + dir.path() + " --seconds 30 --script " +
                             Script("privacy_second_launch.txt"));
  EXPECT_EQ(second.exitCode, 0) << Tail(second.output);
  EXPECT_NE(second.output.find("PrivacyPolicyManager: 用户已同意隐私政策，继续游戏"),
            std::string::npos);
  EXPECT_EQ(second.output.find("PrivacyPolicyManager: 创建隐私政策弹窗"), std::string::npos);
}

TEST(PlaytestScript, RejectQuitsAndStoresNothingSoTheNextLaunchAsksAgain) {
  test::TempDir dir;
  // The second pass reuses the folder the first one left, so it fails if a refusal stored anything
  // that silences the dialog.
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    RunResult r = RunGame("--data-dir " + dir.path() + " --seconds 30 --script " +
                          Script("privacy_reject.txt"));
    EXPECT_EQ(r.exitCode, 0) << Tail(r.output);
    EXPECT_NE(r.output.find("用户拒绝了隐私政策，即将退出游戏"), std::string::npos);
    EXPECT_EQ(r.output.find("拒绝之后仍在运行"), std::string::npos) << "the game went on";
    EXPECT_EQ(StoredConsent(dir), std::nullopt);
  }
}

TEST(PlaytestScript, AStartNumberSkipsTheDialogAndStoresNoConsent) {
  test::TempDir dir;
  // Only red is given, so the log line below shows 1 for it and the defaults 20, 5 and 5 for the
  // others. Without a script, the 60 frames end the run.
  RunResult r = RunGame("--data-dir " + dir.path() + " --red 1 --frames 60");
  EXPECT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_EQ(r.output.find("PrivacyPolicyManager: 创建隐私政策弹窗"), std::string::npos);
  EXPECT_NE(r.output.find("开始生成初始生物群 - 红:1, 绿:20, 黄:5, 树:5"), std::string::npos)
      << Tail(r.output);
  EXPECT_EQ(StoredConsent(dir), std::nullopt);
}

TEST(PlaytestScript, WaitForAndExpectMissingFailWithTheirReason) {
  test::TempDir dir;
  RunResult late =
      RunGame("--gallery --data-dir " + dir.path() + " --script " +
              WriteScript(dir, "wait-for 0.5 Canvas/Buttons\nwait-for 0.5 Canvas/Nowhere\n"));
  EXPECT_EQ(late.exitCode, 1);
  EXPECT_NE(late.output.find(":2: wait-for: 'Canvas/Nowhere' did not appear within 0.5 s"),
            std::string::npos)
      << late.output;
  RunResult there = RunGame("--gallery --data-dir " + dir.path() + " --script " +
                            WriteScript(dir,
                                        "expect-missing Canvas/Nowhere\n"
                                        "expect-missing Canvas/Buttons/ClickButton\n"));
  EXPECT_EQ(there.exitCode, 1);
  EXPECT_NE(there.output.find(":2: expect-missing: 'Canvas/Buttons/ClickButton' exists"),
            std::string::npos)
      << there.output;
}

TEST(PlaytestScript, FailedExpectationNamesTheLineAndExitsWithOne) {
  test::TempDir dir;
  std::string script = WriteScript(dir,
                                   "# comment\n"
                                   "click Canvas/Buttons/ClickButton\n"
                                   "expect-text Canvas/Buttons/ClickCount 点击次数: 7\n"
                                   "log never reached\n");
  RunResult r = RunGame("--gallery --data-dir " + dir.path() + " --script " + script);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find(":3: expect-text"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("点击次数: 1"), std::string::npos) << r.output;
  // The script stops at its first failure, so the log command after it must leave no trace in the
  // output.
  EXPECT_EQ(r.output.find("never reached"), std::string::npos);
}

TEST(PlaytestScript, UnknownCommandsAndMissingObjectsFail) {
  test::TempDir dir;
  RunResult bad = RunGame("--gallery --data-dir " + dir.path() + " --script " +
                          WriteScript(dir, "wait 0.1\nfly away\n"));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find(":2: unknown command 'fly'"), std::string::npos) << bad.output;
  RunResult missing = RunGame("--gallery --data-dir " + dir.path() + " --script " +
                              WriteScript(dir, "click Canvas/Nowhere\n"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("no object at 'Canvas/Nowhere'"), std::string::npos);
}

TEST(PlaytestScript, DumpLogScreenshotAndTheEndOfTheFileQuitHeadless) {
  test::TempDir dir;
  const std::string shot = dir.path() + "/shot.png";
  RunResult r = RunGame("--gallery --data-dir " + dir.path() + " --script " +
                        WriteScript(dir, "frames 2\nlog 你好 world\ndump-ui\nexpect-inactive "
                                         "Canvas/Inputs/EmptyInput/Nothing\nscreenshot " +
                                             shot + "\n"));
  // The expect-inactive line fails: nothing by that name exists.
  EXPECT_EQ(r.exitCode, 1);
  // Commands ahead of the failing line have still run, so their output is there despite the exit
  // code of 1.
  EXPECT_NE(r.output.find("你好 world"), std::string::npos);
  // Pins the format of a dumped object: path, position and size, state, then its text in quotes.
  // Moving this label in the gallery changes the expected line.
  EXPECT_NE(r.output.find("Canvas/Buttons/ClickCount [350, 690, 250x60] active \"点击次数: 0\""),
            std::string::npos)
      << r.output.substr(0, 2000);
  // A script whose lines all pass: reaching its end quits the game with 0, with no quit command
  // and no time limit given.
  RunResult ok = RunGame("--gallery --data-dir " + dir.path() + " --script " +
                         WriteScript(dir, "expect-exists Canvas/Lists\nscreenshot " + shot + "\n"));
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_TRUE(std::ifstream(shot).good());
}

}  // namespace
}  // namespace vd
