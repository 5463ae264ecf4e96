// What the start-up does when something on its way fails: a damaged consent
// record, a data folder that cannot be written, and memory running out in
// each step the start-up guards. Whatever fails, the game comes up, never
// counts a failure as consent, and stores nothing it was not given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "audio/audio_manager.h"
#include "devtools/debug_commands.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "platform/storage.h"
#include "startup/debug_system_startup.h"
#include "startup/game_launcher.h"
#include "startup/privacy_policy_manager.h"
#include "startup_fixture.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDialog = "PrivacyCanvas/PrivacyDialog";
constexpr const char* kAgree = "PrivacyCanvas/PrivacyDialog/Button_同意";

class StartupFailure : public test::StartupTest {
 protected:
  void TearDown() override {
    test::AllocationFailure::Disarm();
    StartupTest::TearDown();
  }
  // A record that lets every kind of data be used once consent is given, so
  // that any consent a failure let through would show.
  static void AllowEverything() {
    PrivacyConfig all;
    all.allowDeviceInfoCollection = all.allowAppListCollection = all.allowMacAddressCollection =
        all.allowAndroidIdCollection = true;
    PrivacyConfig::Replace(all);
  }
  std::vector<std::string> KeptAside() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
        found.push_back(e.path().filename().string());
    return found;
  }
};

TEST_F(StartupFailure, ADamagedConsentRecordAsksAgainAndAllowsNothing) {
  struct Case {
    const char* what;
    std::string file;
    bool agreed;     // counts as the stored consent
    bool keptAside;  // unreadable, so kept beside itself
  };
  const Case cases[] = {
      {"the stored consent", R"({"PrivacyPolicyAgreed": 1})", true, false},
      {"cut short", R"({"PrivacyPolicyAgreed": 1)", false, true},
      {"not an object", "[1]", false, true},
      {"empty", "", false, true},
      {"as text", R"({"PrivacyPolicyAgreed": "1"})", false, false},
      {"as a fraction", R"({"PrivacyPolicyAgreed": 1.0})", false, false},
      {"as true", R"({"PrivacyPolicyAgreed": true})", false, false},
      {"two", R"({"PrivacyPolicyAgreed": 2})", false, false},
      // Numbers whose low 32 bits read 1.
      {"2^32 + 1", R"({"PrivacyPolicyAgreed": 4294967297})", false, false},
      {"1 - 2^32", R"({"PrivacyPolicyAgreed": -4294967295})", false, false},
      {"2^64 - 2^32 + 1", R"({"PrivacyPolicyAgreed": 18446744069414584321})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    for (const std::string& name : KeptAside()) fs::remove(dir_.path() + "/" + name);
    std::ofstream(dir_.path() + "/settings.json") << c.file;
    AllowEverything();
    EXPECT_EQ(PrivacyConfig::IsDataCollectionAllowed(DataCollectionType::AndroidId), c.agreed)
        << "before any manager exists, the stored record decides";
    Engine::AddPreFrameHook(Input::BeginFrame);
    Launch();
    Seconds(1);
    EXPECT_EQ(GameObject::Find(kDialog) != nullptr, !c.agreed);
    ASSERT_NE(PrivacyPolicyManager::Instance(), nullptr);
    EXPECT_EQ(PrivacyPolicyManager::Instance()->HasUserAgreed(), c.agreed);
    EXPECT_EQ(PrivacyConfig::IsDataCollectionAllowed(DataCollectionType::AndroidId), c.agreed);
    EXPECT_EQ(SaveManager::Instance() != nullptr, c.agreed) << "the systems wait for a decision";
    EXPECT_EQ(KeptAside().size(), c.keptAside ? 1u : 0u);
  }
}

TEST_F(StartupFailure, AFolderThatCannotBeWrittenStillStartsAndAsksAgainOnTheNextLaunch) {
  // A regular file where the data folder's parent should be: nothing can be
  // made below it, whoever runs the game (root included).
  const std::string blocked = dir_.path() + "/blocked";
  std::ofstream(blocked) << "not a folder";
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    StartFresh();
    Storage::SetDataDir(blocked + "/data");
    LogCapture log;
    Engine::AddPreFrameHook(Input::BeginFrame);
    Launch();
    ASSERT_NE(FramesUntil(kAgree), nullptr) << "the dialog comes on every launch";
    ASSERT_NE(WorldManager::Instance(), nullptr);
    EXPECT_EQ(WorldManager::Instance()->GetAllWorlds().size(), 1u)
        << "the default world, in memory only";
    Tap(kAgree);
    Frames(3);
    EXPECT_TRUE(PrivacyPolicyManager::Instance()->HasUserAgreed()) << "for this run";
    EXPECT_NE(SaveManager::Instance(), nullptr);
    EXPECT_NE(AudioManager::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "隐私政策同意未能保存，下次启动时将再次询问"));
    EXPECT_FALSE(fs::exists(blocked + "/data"));
  }
}

// Memory that runs out inside a step the start-up guards: every allocation
// of the step fails in turn, one per launch. The step's failure is logged
// with the exception's line and its stack line, and start-up goes on as the
// step's failure rule says.
TEST_F(StartupFailure, MemoryRunningOutInAGuardedStepIsLoggedAndTheStartUpGoesOn) {
  enum class After { NoLauncher, SystemsWithoutConsent };
  struct Step {
    const char* what;
    const char* armOn;  // the line after which the step's allocations fail
    const char* endOn;  // the step's last line; null: the launcher hook's return
    std::vector<std::string> failures;  // the lines its guards log, one of them
    After after;
  };
  const Step steps[] = {
      {"the launcher's object", "GameLauncher: 开始初始化", nullptr,
       {"GameLauncher初始化失败: std::bad_alloc"}, After::NoLauncher},
      {"the privacy manager", "GameLauncher: 创建隐私政策管理器对象",
       "GameLauncher: 隐私政策管理器创建完成", {"创建隐私政策管理器失败: std::bad_alloc"},
       After::SystemsWithoutConsent},
      // Up to the dialog routine's first line, which its own guard covers.
      {"the consent check", "PrivacyPolicyManager: 检查隐私政策状态",
       "PrivacyPolicyManager: 开始显示隐私政策弹窗",
       {"PrivacyPolicyManager CheckPrivacyStatus失败: std::bad_alloc",
        "PrivacyPolicyManager ShowPrivacyPolicyDialog失败: std::bad_alloc"},
       After::SystemsWithoutConsent},
      // A text the toolkit could not make (it logs and gives none) counts as
      // a failure of the dialog too.
      {"the consent dialog", "PrivacyPolicyManager: 创建隐私政策Canvas",
       "PrivacyPolicyManager: 隐私政策弹窗创建完成",
       {"PrivacyPolicyManager ShowPrivacyPolicyDialog失败: std::bad_alloc",
        "PrivacyPolicyManager ShowPrivacyPolicyDialog失败: 弹窗的文字未能全部创建"},
       After::SystemsWithoutConsent},
  };
  auto anyOf = [](const std::vector<std::string>& failures, const std::string& line) {
    for (const std::string& f : failures)
      if (line.rfind(f, 0) == 0) return true;
    return false;
  };
  auto logged = [&anyOf](const LogCapture& log, const std::vector<std::string>& failures) {
    for (const LogCapture::Line& l : log.lines())
      if (l.level == LogLevel::Error && anyOf(failures, l.text)) return true;
    return false;
  };
  for (const Step& step : steps) {
    int failures = 0;
    // Every allocation for the first ones, then ever wider steps.
    for (long k = 1;; k += k < 64 ? 1 : k / 8) {
      SCOPED_TRACE(std::string(step.what) + ", allocation " + std::to_string(k));
      StartFresh();
      AllowEverything();
      LogCapture log;
      Log::AddSink([&step, &anyOf, k](LogLevel, const std::string& line) {
        if (line == step.armOn) test::AllocationFailure::Arm(k);
        if ((step.endOn && line == step.endOn) || anyOf(step.failures, line))
          test::AllocationFailure::Disarm();
      });
      Engine::AddPreFrameHook(Input::BeginFrame);
      SceneManager::Register(GameScene::kSceneName, [] { GameScene::CreateInScene(); });
      StartupSequence::BeforeFirstSceneLoad();
      SceneManager::LoadSceneNow(GameScene::kSceneName);
      if (step.endOn) {
        StartupSequence::AfterFirstSceneLoad(false);
      } else {
        // The launcher's step ends with its hook; what the start-up does
        // after it (the debug lines and system) is outside the step.
        GameLauncher* launcher = GameLauncher::CreateAtStartup(false);
        test::AllocationFailure::Disarm();
        DebugCommands::LogUsage();
        DebugSystemInitializer::InitializeAfterSceneLoad(launcher ? launcher->gameObject()
                                                                  : nullptr);
      }
      Seconds(1);
      test::AllocationFailure::Disarm();
      if (!test::AllocationFailure::fired()) {
        // The step needed fewer allocations: it ran whole, as normal.
        EXPECT_FALSE(logged(log, step.failures));
        EXPECT_NE(GameObject::Find(kDialog), nullptr);
        break;
      }
      ++failures;
      ASSERT_TRUE(logged(log, step.failures))
          << "the failure escaped its step's guard";
      EXPECT_EQ(step.after == After::SystemsWithoutConsent,
                log.Contains(LogLevel::Error, "堆栈跟踪: "));
      EXPECT_FALSE(Settings::HasKey(PrivacyPolicyManager::kAgreedKey)) << "nothing stored";
      EXPECT_FALSE(PrivacyConfig::IsDataCollectionAllowed(DataCollectionType::AndroidId));
      EXPECT_EQ(GameObject::Find(kDialog), nullptr) << "no dialog left half built";
      ASSERT_NE(WorldManager::Instance(), nullptr) << "the main scene does not depend on it";
      if (step.after == After::NoLauncher) {
        EXPECT_EQ(GameLauncher::Instance(), nullptr);
        EXPECT_EQ(GameObject::Find("GameLauncher"), nullptr);
        EXPECT_EQ(SaveManager::Instance(), nullptr);
      } else {
        ASSERT_NE(GameLauncher::Instance(), nullptr);
        EXPECT_TRUE(GameLauncher::Instance()->privacyHandled);
        EXPECT_NE(SaveManager::Instance(), nullptr);
        EXPECT_NE(AudioManager::Instance(), nullptr);
      }
    }
    EXPECT_GT(failures, 0) << step.what << ": no allocation of the step was reached";
  }
}

// No font anywhere (fontconfig given a configuration that lists none): the
// texts measure and draw nothing, but every screen is built, the dialog's
// buttons work, and the log says once what is missing.
TEST(StartupWithoutFonts, TheConsentDialogStillWorksAndTheMissingFontIsReportedOnce) {
  test::TempDir dir;
  std::ofstream(dir.path() + "/fonts.conf")
      << R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig><cachedir>)"
      << dir.path() << "/cache</cachedir></fontconfig>";
  test::CommandResult r = test::RunCommand(
      "FONTCONFIG_FILE=" + dir.path() + "/fonts.conf ASAN_OPTIONS=detect_leaks=0 " +
      "SDL_VIDEODRIVER=dummy " + VD_GAME_BINARY + " --headless --data-dir " + dir.path() +
      "/data --seconds 30 --script " + VD_SOURCE_DIR +
      "/tests/ui/scripts/privacy_first_launch.txt 2>&1");
  EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 4000);
  size_t reports = 0;
  for (size_t at = r.output.find("所有字体获取方式都失败"); at != std::string::npos;
       at = r.output.find("所有字体获取方式都失败", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u);
  EXPECT_EQ(r.output.find("无法创建系统字体"), r.output.rfind("无法创建系统字体"))
      << "no warning per label";
  auto settings = Storage::ReadText(dir.path() + "/data/settings.json");
  ASSERT_TRUE(settings);
  std::optional<Json> stored = ParseJson(*settings);
  ASSERT_TRUE(stored && stored->is_object()) << *settings;
  EXPECT_EQ(stored->value("PrivacyPolicyAgreed", 0), 1) << *settings;
}

}  // namespace
}  // namespace vd
