// A touch-only monkey through the real game binary, headless, with --touch:
// seeded random taps, long presses, drags, pinches and typed text (text
// events, never keys) over the main screens and over a running world with its
// HUD. Whatever they hit, the game must end cleanly with whole save files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/json.h"
#include "platform/storage.h"
#include "test_support.h"

namespace vd {
namespace {

// `count` random gestures in the 1920x1080 reference. Half the taps go to
// the bands where the screens keep their buttons (the bottom row, the top
// corners), so the panels behind them are opened and worked too.
std::string MonkeyScript(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto x = [&] { return uniform(0, 1920); };
  auto y = [&] { return uniform(0, 1080); };
  const char* const kTexts[] = {"森林", "abc", "世界 2", "🌍", "x"};
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  for (int i = 0; i < count; ++i) {
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
      case 0:
      case 1:
        out << "tap " << x() << " " << uniform(20, 140) << "\n";  // the bottom buttons
        break;
      case 2:
        out << "tap " << (uniform(0, 1) < 0.5f ? uniform(0, 400) : uniform(1520, 1920)) << " "
            << uniform(900, 1080) << "\n";  // the top corners
        break;
      case 3:
      case 4:
        out << "tap " << x() << " " << y() << "\n";
        break;
      case 5:
        out << "longpress " << x() << " " << y() << " " << uniform(0.5f, 1.0f) << "\n";
        break;
      case 6:
        out << "drag " << x() << " " << y() << " " << x() << " " << y() << " "
            << uniform(0.1f, 0.6f) << "\n";
        break;
      case 7:
        out << "pinch " << uniform(400, 1500) << " " << uniform(300, 800) << " "
            << uniform(100, 600) << " " << uniform(100, 600) << " " << uniform(0.2f, 0.5f) << "\n";
        break;
      case 8:
        out << "type " << kTexts[std::uniform_int_distribution<int>(0, 4)(rng)] << "\n";
        break;
      default:
        out << "wait " << uniform(0.05f, 0.5f) << "\n";
        break;
    }
  }
  return out.str();
}

constexpr const char* kConsent =
    "wait-for 2 PrivacyCanvas/PrivacyDialog/Button_同意\nclick PrivacyCanvas/PrivacyDialog/Button_同意\n";

struct Case {
  const char* what;
  const char* options;  // where the run starts
  const char* opening;  // what the script does first
  uint32_t seed;
};

class TouchMonkey : public testing::TestWithParam<Case> {};

TEST_P(TouchMonkey, FingersAloneNeverBreakTheGameOrItsSaves) {
  const Case& c = GetParam();
  test::TempDir dir;
  const std::string script = dir.path() + "/monkey.txt";
  std::ofstream(script) << c.opening << MonkeyScript(c.seed, 250) << "quit\n";
  auto r = test::RunCommand("cd " + dir.path() +
                            " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                            VD_GAME_BINARY + " --headless --touch --seed 1 --seconds 600 " +
                            c.options + " --data-dir " + dir.path() + " --script " + script +
                            " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << test::Tail(r.output);
  for (const char* file : {"worlds.json", "SaveSlots/savefile_slot1.json"}) {
    auto text = Storage::ReadText(dir.path() + "/" + file);
    ASSERT_TRUE(text) << file;
    EXPECT_TRUE(ParseJson(*text)) << file << " is whole";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TouchMonkey,
    testing::Values(Case{"main screens", "", kConsent, 11}, Case{"main screens again", "", kConsent, 12},
                    // A start number enters the first world at once, consent given for the run.
                    Case{"a running world", "--red 3", "wait-for 2 GameCanvas/TimeSpeedButton\n", 21}),
    [](const auto& info) { return std::string(info.param.seed < 20 ? "Main" : "World") +
                                  std::to_string(info.param.seed); });

// Whether a run printed any error line: the game's own, or a sanitizer's.
std::string ErrorLines(const std::string& output) {
  std::istringstream lines(output);
  std::string found;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("[error]", 0) == 0 || line.find("runtime error:") != std::string::npos ||
        line.find("AddressSanitizer") != std::string::npos)
      found += line + "\n";
  return found;
}

// The screens and panels a phone player can reach with fingers from a fresh
// start (the main screen's panels, the wizard, a world's start dialog,
// guide and every HUD panel, the creature info panel), and the controls
// that open no panel of their own (the card's arrows, the ecosystem tabs,
// the mission list's fold, the speed, "回到中心", leaving). The random-events
// panel is not among them: its button stays hidden, for every player.
constexpr const char* kEverywhere[] = {
    "WorldPanel",      "ShopPanel",          "SettingPanel",     "RecordPanel",
    "HelpPanel",       "RankingPanel",       "UpdateLogPanel",   "CreateWorldDialog",
    "LeftArrow",       "RightArrow",         "SettingsPanel",    "TutorialPanel",
    "DetailsPanel",    "InGameSettingPanel", "WorldShopPanel",   "CreatureAllocationPanel",
    "SkillTreePanel",  "AttributePanel",     "EcosystemPanel",   "HistoryTab",
    "DeathsTab",       "StoryTab",           "CollapseButton",   "CreatureInfoPanel",
    "TimeSpeedButton", "CenterButton",       "ExitButton",
};

struct GuidedCase {
  uint32_t seed;
  const char* options;
};

class GuidedTouchMonkey : public testing::TestWithParam<GuidedCase> {};

// The guided monkey from a fresh start: it goes on until it has opened every
// screen and panel and pressed every control above (at most 4000 gestures),
// then the back key is pressed until the game quits, saving. Nothing may
// log an error on the way.
TEST_P(GuidedTouchMonkey, ReachesEveryScreenAndPanelAndQuitsByTheBackKey) {
  const GuidedCase& c = GetParam();
  test::TempDir dir;
  std::string names;
  for (const char* name : kEverywhere) names += std::string(" ") + name;
  std::ostringstream script;
  script << kConsent << "monkey " << c.seed << " 4000" << names << "\n";
  // Back closes what is open (a wizard step by step), lets a creature go,
  // and at last quits.
  for (int i = 0; i < 12; ++i) script << "key AC_Back\nframes 3\n";
  script << "log 不应到达此处\n";
  const std::string file = dir.path() + "/monkey.txt";
  std::ofstream(file) << script.str();
  auto r = test::RunCommand("cd " + dir.path() +
                            " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                            VD_GAME_BINARY + " --headless --touch --seed 1 --seconds 900 --ads complete " +
                            c.options + " --data-dir " + dir.path() + " --script " + file + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << test::Tail(r.output);
  EXPECT_EQ(ErrorLines(r.output), "");

  std::set<std::string> opened, pressed;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("monkey opened:", 0) == 0) {
      std::istringstream words(line.substr(14));
      for (std::string w; words >> w;) opened.insert(w);
    } else if (line.rfind("monkey pressed ", 0) == 0) {
      pressed.insert(line.substr(15));
    }
  }
  ASSERT_NE(r.output.find("monkey: "), std::string::npos) << test::Tail(r.output);
  for (const char* name : kEverywhere) {
    const bool pressedIt = std::any_of(pressed.begin(), pressed.end(), [&](const std::string& p) {
      return p.size() > std::strlen(name) && p.compare(p.size() - std::strlen(name), std::string::npos, name) == 0 &&
             p[p.size() - std::strlen(name) - 1] == '/';
    });
    EXPECT_TRUE(opened.count(name) || pressedIt) << name << " was never reached\n"
                                                 << r.output.substr(r.output.find("monkey: "));
  }
  EXPECT_NE(r.output.find("返回键: 保存并退出"), std::string::npos) << test::Tail(r.output);
  EXPECT_EQ(r.output.find("不应到达此处"), std::string::npos) << "the back key quits";
  for (const char* file : {"worlds.json", "SaveSlots/savefile_slot1.json"}) {
    auto text = Storage::ReadText(dir.path() + "/" + file);
    ASSERT_TRUE(text) << file;
    EXPECT_TRUE(ParseJson(*text)) << file << " is whole";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, GuidedTouchMonkey,
                         testing::Values(GuidedCase{3, ""},
                                         GuidedCase{4, "--window 2400x1080 --safe-area 100,0,0,0"}),
                         [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

// The touch-only tour: the game's main paths, each a script of finger
// gestures and typed text alone (no key, no console line), run with --touch
// from a fresh data folder (the scripts that need a prepared registry run in
// their own tests).
struct TourLeg {
  const char* script;
  const char* options;
};

const TourLeg kTour[] = {
    {"privacy_first_launch.txt", ""},
    {"main_screens_tour.txt", "--window 2400x1080"},
    {"main_panels.txt", ""},
    {"hud_start_dialog.txt", "--seed 1"},
    {"tutorial_cards.txt", "--seed 1"},
    {"shop_diamonds.txt", "--seed 1 --ads complete"},
    {"world_shop_items.txt", "--seed 1 --red 3 --ads complete"},
    {"ecosystem_views.txt", "--seed 7 --red 6 --green 14 --yellow 5 --trees 5 --seconds 300"},
    {"game_over_return.txt", "--seed 1 --red 1 --green 0 --yellow 0 --seconds 120"},
};

TEST(TouchTour, EveryMainPathIsWalkedWithFingersAndTextAlone) {
  for (const TourLeg& leg : kTour) {
    SCOPED_TRACE(leg.script);
    const std::string script = std::string(VD_SOURCE_DIR) + "/tests/ui/scripts/" + leg.script;
    auto text = Storage::ReadText(script);
    ASSERT_TRUE(text);
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);)
      EXPECT_FALSE(line.rfind("key ", 0) == 0 || line.rfind("console ", 0) == 0)
          << "not a finger's: " << line;
    test::TempDir dir;
    auto r = test::RunCommand("cd " + dir.path() +
                              " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                              VD_GAME_BINARY + " --headless --touch --seconds 60 " + leg.options +
                              " --data-dir " + dir.path() + " --script " + script + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << test::Tail(r.output);
  }
}

// The tour a phone player makes in one go, from a fresh start: fingers, the
// on-screen keyboard's text and the back key only (no other key, no
// console, no panel opened behind the player's back), at a phone's shape
// with a cut-out. It ends by the back key's quit, with the named world saved.
TEST(TouchTour, APhonePlayersRoundWithFingersTextAndTheBackKeyAlone) {
  const std::string script = std::string(VD_SOURCE_DIR) + "/tests/ui/scripts/touch_tour.txt";
  auto text = Storage::ReadText(script);
  ASSERT_TRUE(text);
  const std::set<std::string> kFingers = {"wait",      "wait-for",     "frames", "click",
                                          "tap",       "longpress",    "drag",   "pinch",
                                          "type",      "tap-creature", "longpress-creature", "log"};
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string command = line.substr(0, line.find(' '));
    EXPECT_TRUE(kFingers.count(command) || command.rfind("expect-", 0) == 0 || line == "key AC_Back")
        << "not a finger's, the keyboard's text or the back key: " << line;
  }
  test::TempDir dir;
  auto r = test::RunCommand("cd " + dir.path() +
                            " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " + VD_GAME_BINARY +
                            " --headless --touch --seed 1 --seconds 120 --window 2400x1080 --safe-area 100,0,0,0"
                            " --data-dir " + dir.path() + " --script " + script + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << test::Tail(r.output);
  EXPECT_EQ(ErrorLines(r.output), "");
  // The back key's order: a panel, then the selection, then (with nothing
  // left open) the quit.
  const size_t panel = r.output.find("返回键: 关闭 DetailsPanel");
  const size_t selection = r.output.find("返回键: 取消选择");
  const size_t quit = r.output.find("返回键: 保存并退出");
  ASSERT_NE(panel, std::string::npos) << test::Tail(r.output);
  ASSERT_NE(selection, std::string::npos) << test::Tail(r.output);
  ASSERT_NE(quit, std::string::npos) << test::Tail(r.output);
  EXPECT_LT(panel, selection);
  EXPECT_LT(r.output.find("触屏巡游完毕"), quit);
  EXPECT_EQ(r.output.find("不应到达此处"), std::string::npos) << "the back key quits";
  auto registry = Storage::ReadText(dir.path() + "/worlds.json");
  ASSERT_TRUE(registry);
  auto json = ParseJson(*registry);
  ASSERT_TRUE(json);
  bool named = false;
  for (auto& world : (*json)["worlds"])
    if (world["worldName"] == "指尖世界") {
      named = true;
      EXPECT_EQ(world["hasBeenInitialized"], true);
      EXPECT_FALSE(world["creatures"].empty()) << "the world typed in was played and saved";
    }
  EXPECT_TRUE(named) << *registry;
  auto slot = Storage::ReadText(dir.path() + "/SaveSlots/savefile_slot1.json");
  ASSERT_TRUE(slot);
  EXPECT_TRUE(ParseJson(*slot));
}

}  // namespace
}  // namespace vd
