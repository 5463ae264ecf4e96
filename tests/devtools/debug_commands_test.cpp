// The developer console commands, the amounts they take, their start-up
// lines, and the debug system that start-up makes and that switches itself
// off.
#include "devtools/debug_commands.h"

#include <gtest/gtest.h>

#include "devtools/debug_system.h"
#include "platform/json.h"
#include "startup/debug_system_startup.h"
#include "startup/startup_fixture.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

// Runs the console commands as typed lines and checks the parsed amount, the account in memory,
// slot 1 on disk and the log. ParseAmount turns a text into a 32-bit number or a reason, and
// DebugCommands::Execute hands such a reason back when it refuses a line. The DebugStartupTest
// cases then follow DebugSystemInitializer through timed frames: it waits for the privacy
// agreement or finds no manager to ask, creates the debug system and removes itself.
TEST(ParseAmount, TakesWholeThirtyTwoBitNumbersAndSaysWhyNot) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
    const char* why;
  };
  // Spaces around a number are dropped, and spaces alone count as nothing typed. Trailing letters
  // refuse the whole text, so 5abc does not become 5. Both ends of the 32-bit range are accepted,
  // and one step beyond, such as 2147483648, gets the range message instead of the not-a-number
  // one.
  const Case cases[] = {
      {"1000", 1000, ""},
      {"-5", -5, ""},
      {"+7", 7, ""},
      {" 42 ", 42, ""},
      {"0", 0, ""},
      {"2147483647", 2147483647, ""},
      {"-2147483648", INT32_MIN, ""},
      {"abc", std::nullopt, "“abc”不是整数"},
      {"1e99", std::nullopt, "“1e99”不是整数"},
      {"12.5", std::nullopt, "“12.5”不是整数"},
      {"--5", std::nullopt, "“--5”不是整数"},
      {"5abc", std::nullopt, "“5abc”不是整数"},
      {"-", std::nullopt, "“-”不是整数"},
      {"99999999999", std::nullopt, "“99999999999”超出整数范围"},
      {"2147483648", std::nullopt, "“2147483648”超出整数范围"},
      {"-2147483649", std::nullopt, "“-2147483649”超出整数范围"},
      {"", std::nullopt, "没有输入数量"},
      {"   ", std::nullopt, "没有输入数量"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ParsedAmount p = ParseAmount(c.text);
    // An accepted amount comes with an empty reason and a refused one with no value, so both are
    // compared in every row.
    EXPECT_EQ(p.value, c.value);
    EXPECT_EQ(p.why, c.why);
  }
}

class DebugCommandsTest : public test::EngineTest {
 protected:
  // Sets the balance in memory only, without saving, so the figures later read from disk must come
  // from the command.
  SaveManager* Account() {
    SaveManager* save = SaveManager::GetOrCreate();
    save->gameData.diamondCount = 500;
    save->gameData.dnaCount = 20;
    return save;
  }
  // Reads the file itself, not the manager's copy. A missing or unreadable slot gives an empty
  // object, so the comparison fails cleanly on an absent key.
  static Json SavedSlot() {
    auto text = Storage::ReadText(SaveManager::SlotFile(1));
    return text ? ParseJson(*text).value_or(Json::object()) : Json::object();
  }
};

TEST_F(DebugCommandsTest, EachCommandChangesTheAccountSavesItAndSaysSo) {
  struct Case {
    const char* line;
    int diamonds, dna;
    const char* said;
  };
  // The class prefix and the closing semicolon are both optional. Each row starts again from 500
  // and 20, so Add100 gives 600 and 120 whatever ran before it, and 20 - 100 stops at 0.
  const Case cases[] = {
      {"DebugCommands.AddDNA(50)", 500, 70, "<color=green>添加了 50 个DNA！当前DNA: 70</color>"},
      {"AddDiamonds(25)", 525, 20, "<color=cyan>添加了 25 个钻石！当前钻石: 525</color>"},
      {"DebugCommands.AddBoth(10);", 510, 30, "<color=green>添加了 10 个DNA！当前DNA: 30</color>"},
      {"Add100()", 600, 120, "当前钻石: 600"},
      {"Add1000()", 1500, 1020, "当前DNA: 1020"},
      {"Add10000()", 10500, 10020, "当前钻石: 10500"},
      {"AddDiamonds(-5)", 495, 20, "添加了 -5 个钻石！当前钻石: 495"},
      {"AddDNA(-100)", 500, 0, "当前DNA: 0</color>"},  // never below zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StartFresh();
    SaveManager* save = Account();
    // Created after the account, so the lines its set-up may log cannot satisfy the check below.
    LogCapture log;
    std::string why;
    ASSERT_TRUE(DebugCommands::Execute(c.line, &why)) << why;
    EXPECT_EQ(save->gameData.diamondCount, c.diamonds);
    EXPECT_EQ(save->gameData.dnaCount, c.dna);
    EXPECT_TRUE(log.Contains(LogLevel::Info, c.said));
    EXPECT_EQ(SavedSlot()["diamondCount"], c.diamonds) << "slot 1 on disk";
    EXPECT_EQ(SavedSlot()["dnaCount"], c.dna);
  }
}

TEST_F(DebugCommandsTest, ShowStatsListsTheAccount) {
  Account();
  LogCapture log;
  ASSERT_TRUE(DebugCommands::Execute("DebugCommands.ShowStats()"));
  std::vector<std::string> lines;
  // The whole capture is compared, so ShowStats must write these four lines in this order and
  // nothing else.
  for (const auto& l : log.lines()) lines.push_back(l.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"<color=yellow>========== 当前资源 ==========</color>",
                                             "<color=cyan>钻石: 500</color>",
                                             "<color=green>DNA: 20</color>",
                                             "<color=yellow>==============================</color>"}));
}

TEST_F(DebugCommandsTest, BadLinesAndAMissingSaveManagerChangeNothing) {
  struct Case {
    const char* line;
    const char* why;
  };
  // Bad amounts carry ParseAmount's own words. An unknown name, an unwanted argument and a line
  // without brackets each have a reason of their own.
  const Case cases[] = {
      {"AddDNA(abc)", "“abc”不是整数"},
      {"AddDNA(1e99)", "“1e99”不是整数"},
      {"AddDiamonds(99999999999)", "“99999999999”超出整数范围"},
      {"AddDNA()", "没有输入数量"},
      {"Fly(3)", "没有命令 Fly"},
      {"ShowStats(1)", "ShowStats 不带参数"},
      {"AddDNA 50", "“AddDNA 50”不是命令调用"},
  };
  SaveManager* save = Account();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string why;
    EXPECT_FALSE(DebugCommands::Execute(c.line, &why));
    EXPECT_EQ(why, c.why);
  }
  // One account serves all the rows and is compared after the last, so a refused line that still
  // added something would show here.
  EXPECT_EQ(save->gameData.diamondCount, 500);
  EXPECT_EQ(save->gameData.dnaCount, 20);

  Destroy(save->gameObject());
  Frames(1);
  LogCapture log;
  // Called directly, not through Execute, so the missing manager has to be caught inside each
  // command. Two calls make the two errors counted below.
  DebugCommands::AddDNA(50);
  DebugCommands::ShowStats();
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "SaveManager未初始化！"));
}

// Adds nothing to the start-up fixture. GoogleTest ties a suite name to one fixture class, so
// these cases need a class of their own.
class DebugStartupTest : public test::StartupTest {};

TEST_F(DebugStartupTest, StartUpListsTheCommandsAndTheDebugSystemSwitchesItselfOff) {
  LogCapture log;
  Launch(/*consentForThisRun=*/true);
  for (const char* line : {"调试命令已加载！使用方法：", "- DebugCommands.AddDiamonds(数量)",
                           "- DebugCommands.AddDNA(数量)", "- DebugCommands.AddBoth(数量)",
                           "- DebugCommands.ShowStats()"})
    EXPECT_TRUE(log.Contains(LogLevel::Info, line)) << line;
  // Agreed already: made at the second look, a second after the scene.
  Seconds(0.9);
  // 0.9 s falls short of the second look and 0.9 + 0.2 = 1.1 s is past it, so the two checks
  // bracket the one-second wait.
  EXPECT_FALSE(log.Contains("调试系统已创建"));
  Seconds(0.2);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "调试系统已创建"));
  Frames(2);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "调试浮动按钮已禁用"));
  EXPECT_FALSE(GameObject::Find("DebugSystem")) << "no debug button is shown";
  EXPECT_EQ(FindObjectOfType<DebugSystemInitializer>(), nullptr) << "gone from the launcher";
  // Only the component is removed. The launcher object that carried it must stay.
  EXPECT_TRUE(GameObject::Find("GameLauncher"));
  EXPECT_FALSE(log.Contains(LogLevel::Warning, "未找到隐私政策管理器"));
  // That the work is done is remembered beyond the component's life, so a second call only reports
  // it.
  DebugSystemInitializer::InitializeAfterSceneLoad();
  EXPECT_TRUE(log.Contains(LogLevel::Info, "=== 调试系统已经初始化过了 ==="));
}

TEST_F(DebugStartupTest, WithTheDialogShowingTheDebugSystemWaitsForTheAgreement) {
  LogCapture log;
  Launch();
  // Three seconds is well past the one-second wait, so time alone must not create the system while
  // the dialog is open.
  Seconds(3);
  EXPECT_FALSE(log.Contains("调试系统已创建"));
  Tap("PrivacyCanvas/PrivacyDialog/Button_同意");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "调试系统已创建"));
}

TEST_F(DebugStartupTest, WithoutAPrivacyManagerItGoesAheadAfterASecondWithAWarning) {
  LogCapture log;
  // Called without Launch, so there is no privacy manager to find and the fallback is taken.
  DebugSystemInitializer::InitializeAfterSceneLoad();
  Frames(1);
  Seconds(0.9);
  EXPECT_FALSE(log.Contains("调试系统已创建"));
  Seconds(0.2);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "未找到隐私政策管理器，使用默认初始化"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "调试系统已创建"));
  Frames(1);
  // There is no launcher here, so the check looks for an object under the initializer's own name,
  // which must not outlast its work.
  EXPECT_FALSE(GameObject::Find("DebugSystemInitializer"));
  EXPECT_FALSE(DebugConfig::EnableDebugFloatingButton());
}

}  // namespace
}  // namespace vd
