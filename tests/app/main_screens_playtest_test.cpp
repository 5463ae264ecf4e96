// End to end: the main screens, driven by playtest scripts through the real
// game binary, headless, from a data folder laid out beforehand.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/json.h"
#include "platform/storage.h"
#include "test_support.h"
#include "worlds/save_data.h"

namespace vd {
namespace {

// Built on VD_SOURCE_DIR because RunScript changes into the temp directory before the game starts,
// so a path relative to the test's own directory would no longer resolve.
std::string Script(const char* name) {
  return std::string(VD_SOURCE_DIR) + "/tests/ui/scripts/" + name;
}

// The size check keeps the unsigned subtraction from wrapping: for 100 bytes, 100 - 4000 would
// become a huge offset and substr would throw. Shorter output comes back whole.
std::string Tail(const std::string& s) {
  return s.substr(s.size() > 4000 ? s.size() - 4000 : 0);
}

// Runs the game to its end before returning, so the data folder can be read straight afterwards.
// `extra` is pasted unquoted into a shell command, which is how one string can carry several
// options.
test::CommandResult RunScript(const test::TempDir& dir, const char* script,
                              const std::string& extra = "") {
  // The cd makes relative file names land in the test's own folder, where the screen tour looks
  // for its pictures. The trailing 2>&1 puts stderr into the output the tests search.
  return test::RunCommand("cd " + dir.path() +
                          " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                          VD_GAME_BINARY + " --headless --seconds 60 --data-dir " + dir.path() +
                          " " + extra + " --script " + Script(script) + " 2>&1");
}

// `sizeRow` is an unchecked index into AvailableWorldSizes(), so it must name an existing row; the
// callers here pass 0 to 3.
WorldSaveData World(const char* id, std::string name, int sizeRow, GameMode mode,
                    LocalDateTime created, LocalDateTime played, float playTime, int best) {
  WorldSaveData w(id, std::move(name), AvailableWorldSizes()[static_cast<size_t>(sizeRow)], mode);
  w.createdTime = created;
  w.lastPlayTime = played;
  w.totalPlayTime = playTime;
  w.maxCreaturesAlive = best;
  return w;
}

// Three worlds to cycle through: ids alpha, beta, gamma.
Json ThreeWorlds() {
  // The order matters to the tests: beta sits in the middle, so deleting it leaves a world on both
  // sides, with gamma next in line.
  WorldManagerData d;
  d.worlds.push_back(World("alpha", "北境草原", 1, GameMode::Challenge, {2025, 7, 1, 9, 0, 0},
                           {2025, 7, 3, 21, 5, 0}, 5400, 42));
  d.worlds.push_back(World("beta", "🌵 沙漠绿洲", 2, GameMode::Creative, {2025, 8, 2, 10, 0, 0},
                           {2025, 8, 9, 8, 30, 0}, 3599, 7));
  d.worlds.push_back(World("gamma", "海岛", 3, GameMode::Normal, {2025, 9, 3, 0, 0, 0},
                           {2025, 9, 4, 0, 0, 0}, 90000, 130));
  return ToJson(d);
}

// Call this before RunScript. The temporary stream is destroyed at the end of the statement, which
// flushes and closes the file before the game can open it.
void WriteRegistry(const test::TempDir& dir, const Json& registry) {
  std::ofstream(dir.path() + "/worlds.json") << registry.dump(4);
}

// A missing file and text that does not parse both give nullopt, so callers assert on the result
// before indexing into it.
std::optional<Json> ReadRegistry(const test::TempDir& dir) {
  auto text = Storage::ReadText(dir.path() + "/worlds.json");
  return text ? ParseJson(*text) : std::nullopt;
}

// Gives nullopt when the slot file is missing, does not parse or has no diamondCount. An empty
// optional never equals an int, so a caller's EXPECT_EQ against a number fails cleanly in those
// cases.
std::optional<int> StoredDiamonds(const test::TempDir& dir) {
  auto text = Storage::ReadText(dir.path() + "/SaveSlots/savefile_slot1.json");
  if (!text) return std::nullopt;
  auto j = ParseJson(*text);
  if (!j || !j->contains("diamondCount")) return std::nullopt;
  return (*j)["diamondCount"].get<int>();
}

// Keeps the registry's order, so comparing the result with a list checks number, names and order
// at once. The entries must hold a string worldName.
std::vector<std::string> WorldNames(const Json& registry) {
  std::vector<std::string> names;
  for (const Json& w : registry["worlds"]) names.push_back(w["worldName"].get<std::string>());
  return names;
}

TEST(MainScreensPlaytest, CardCyclesThroughThreeWorldsBothWaysAndEntersTheOneShown) {
  test::TempDir dir;
  WriteRegistry(dir, ThreeWorlds());
  auto r = RunScript(dir, "main_card_cycle.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("进入的世界已开始"), std::string::npos) << Tail(r.output);
  auto registry = ReadRegistry(dir);
  ASSERT_TRUE(registry);
  // Read from disk after the process has ended, so this shows that the choice was stored and not
  // merely displayed.
  EXPECT_EQ((*registry)["currentWorldId"], "beta");
}

TEST(MainScreensPlaytest, DeletingTheShownWorldMovesTheCardToTheWorldThatTookItsPlace) {
  test::TempDir dir;
  WriteRegistry(dir, ThreeWorlds());
  auto r = RunScript(dir, "main_world_delete.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  auto registry = ReadRegistry(dir);
  ASSERT_TRUE(registry);
  EXPECT_EQ(WorldNames(*registry), (std::vector<std::string>{"北境草原", "海岛"}));
  // With beta gone from index 1, gamma moves from index 2 to 1. Expecting its id tells this apart
  // from a fall back to alpha at the front.
  EXPECT_EQ((*registry)["currentWorldId"], "gamma");
}

TEST(MainScreensPlaytest, EveryPanelOpensAndClosesByItsMaskAndItsCloseButton) {
  test::TempDir dir;
  auto r = RunScript(dir, "main_panels.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("八个面板检查完毕"), std::string::npos) << Tail(r.output);
}

TEST(MainScreensPlaytest, WizardRefusesAnEmptyNameForgetsOnTheWayBackAndEntersTheNewWorld) {
  test::TempDir dir;
  auto r = RunScript(dir, "wizard_steps.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("成功创建世界 '雨林 🌴' (大小: 中型世界)，花费 100 钻石"),
            std::string::npos)
      << Tail(r.output);
  auto registry = ReadRegistry(dir);
  ASSERT_TRUE(registry);
  // The test starts from an empty folder, where the first launch makes a world of its own at index
  // 0; the wizard's world is therefore the second. The assert guards the index below.
  ASSERT_EQ((*registry)["worlds"].size(), 2u);
  const Json& made = (*registry)["worlds"][1];
  EXPECT_EQ(made["worldName"], "雨林 🌴");
  EXPECT_EQ(made["gameMode"], static_cast<int>(GameMode::Creative));
  EXPECT_EQ(made["worldSize"]["name"], "中型世界");
  EXPECT_EQ((*registry)["currentWorldId"], made["worldId"]);
  // The log line above gives the price as 100, and a run that pays 0 ends with 500, so 500 - 100 =
  // 400 must be stored.
  EXPECT_EQ(StoredDiamonds(dir), 400);
}

TEST(MainScreensPlaytest, AWorldMadeFromATypedSeedKeepsItAndPlaysFromIt) {
  test::TempDir dir;
  auto r = RunScript(dir, "wizard_seed.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("世界种子: 20240601"), std::string::npos) << Tail(r.output);
  auto registry = ReadRegistry(dir);
  ASSERT_TRUE(registry);
  ASSERT_EQ((*registry)["worlds"].size(), 2u);
  EXPECT_EQ((*registry)["worlds"][1]["worldName"], "种子之地");
  EXPECT_EQ((*registry)["worlds"][1]["worldSeed"], 20240601u);
  EXPECT_TRUE((*registry)["worlds"][0]["worldSeed"].is_number_unsigned())
      << "the first launch's world was made with a seed too";
}

TEST(MainScreensPlaytest, TooFewDiamondsKeepsStepThreeOpenAndSaysWhy) {
  test::TempDir dir;
  // An ofstream does not create directories. Without this the write below would fail silently and
  // the game would not find the zero balance the refusal depends on.
  std::filesystem::create_directories(dir.path() + "/SaveSlots");
  std::ofstream(dir.path() + "/SaveSlots/savefile_slot1.json") << R"({"diamondCount": 0})";
  auto r = RunScript(dir, "wizard_refused.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("钻石不足！需要 100 个钻石"), std::string::npos) << Tail(r.output);
  auto registry = ReadRegistry(dir);
  ASSERT_TRUE(registry);
  // The refused purchase must leave nothing behind: the list still holds just the world from the
  // first launch.
  EXPECT_EQ(WorldNames(*registry), (std::vector<std::string>{"我的第一个世界"}));
}

TEST(MainScreensPlaytest, TheFirstSmallWorldIsFreeOnceTheRegistryIsEmptied) {
  test::TempDir dir;
  WriteRegistry(dir, ThreeWorlds());
  auto r = RunScript(dir, "wizard_first_world.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("成功创建世界 '新的开始' (大小: 小型世界)，花费 0 钻石"),
            std::string::npos)
      << Tail(r.output);
  auto registry = ReadRegistry(dir);
  ASSERT_TRUE(registry);
  EXPECT_EQ(WorldNames(*registry), (std::vector<std::string>{"新的开始"}));
  // Nothing was deducted, in contrast to the medium world that costs 100 in the wizard test.
  EXPECT_EQ(StoredDiamonds(dir), 500);
}

TEST(MainScreensPlaytest, HostileAndMissingNamesShowCutInsideTheirBoxes) {
  test::TempDir dir;
  std::string longName;
  for (int i = 0; i < 2000; ++i) longName += "超长名字🌍";  // 10,000 code points
  WorldManagerData d;
  d.worlds.push_back(World("long", longName, 0, GameMode::Normal, {2025, 1, 1, 0, 0, 0},
                           {2025, 1, 2, 0, 0, 0}, 0, 0));
  d.worlds.push_back(World("noname", "", 1, GameMode::Challenge, {2025, 1, 1, 0, 0, 0},
                           {2025, 1, 2, 0, 0, 0}, 0, 0));
  d.worlds.push_back(World("rtl", "עולם ירוק 🌳", 2, GameMode::Creative, {2025, 1, 1, 0, 0, 0},
                           {2025, 1, 2, 0, 0, 0}, 0, 0));
  d.worlds.push_back(World("ctrl", "第一行\n第二行 <b>不是粗体</b>", 0, GameMode::Normal,
                           {2025, 1, 1, 0, 0, 0}, {2025, 1, 2, 0, 0, 0}, 0, 0));
  // The \x7f stays last in the literal because a hex escape swallows any hex digits that follow
  // it. JSON has to escape the bell and the tab, so this name also tests the round trip through
  // the file.
  d.worlds.push_back(World("bell", "响铃\a制表\t结束\x7f", 0, GameMode::Normal,
                           {2025, 1, 1, 0, 0, 0}, {2025, 1, 2, 0, 0, 0}, 0, 0));
  Json j = ToJson(d);
  // What an older or damaged file holds: no name, a mode the game does not
  // know, no size record.
  j["worlds"][1].erase("worldName");
  // Indexes follow the push order above: 1 is "noname", 2 is "rtl". The damage is done on the JSON
  // because a WorldSaveData cannot express a missing key.
  j["worlds"][1]["gameMode"] = 7;
  j["worlds"][2].erase("worldSize");
  WriteRegistry(dir, j);
  auto r = RunScript(dir, "main_bad_names.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("坏名字的世界已进入"), std::string::npos) << Tail(r.output);
  auto registry = ReadRegistry(dir);
  ASSERT_TRUE(registry);
  // Every name is saved back as it was read.
  ASSERT_EQ((*registry)["worlds"].size(), 5u);
  EXPECT_EQ((*registry)["worlds"][0]["worldName"], longName);
  EXPECT_EQ((*registry)["worlds"][2]["worldName"], "עולם ירוק 🌳");
  EXPECT_EQ((*registry)["worlds"][4]["worldName"], "响铃\a制表\t结束\x7f");
  // The world entered is the one whose worldSize was erased, so a missing size record must not
  // stop a world from starting.
  EXPECT_EQ((*registry)["currentWorldId"], "rtl");
}

TEST(MainScreensPlaytest, EveryScreenRendersAtTheDesignSizeAndTwoPhoneShapes) {
  for (const char* window : {"1920x1080", "2400x1080", "1600x1200"}) {
    SCOPED_TRACE(window);
    // A fresh folder for each shape, so pictures left by the previous one cannot satisfy the
    // existence checks.
    test::TempDir dir;
    auto r = RunScript(dir, "main_screens_tour.txt", std::string("--window ") + window);
    ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
    for (const char* shot :
         {"main.png", "world_panel.png", "wizard1.png", "wizard2.png", "wizard3.png",
          "shop_panel.png", "setting_panel.png", "record_panel.png", "help_panel.png",
          "ranking_panel.png", "update_log_panel.png", "events_positive.png", "events_negative.png",
          "events_rules.png"})
      EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + shot)) << shot;
  }
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

TEST(MainScreensPlaytest, BackFromAWorldTheCardShowsTheWorldJustPlayedWhicheverRoadEnteredIt) {
  test::TempDir dir;
  WriteRegistry(dir, ThreeWorlds());
  auto r = RunScript(dir, "main_card_after_visit.txt");
  // The card is checked inside the script; a failed expectation there reaches this test through
  // the exit code.
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
}

// The first position of each text in `out`, in the order given; npos
// stands for a missing one, so out-of-order and missing both fail.
std::vector<size_t> Positions(const std::string& out, std::initializer_list<const char*> texts) {
  std::vector<size_t> at;
  size_t from = 0;
  for (const char* t : texts) {
    const size_t p = out.find(t, from);
    at.push_back(p);
    // A missing text leaves `from` where it was, so the later ones are still searched from the
    // last match. In "a b c", the texts b, x, c give 2, npos, 4, while c, a give 4, npos. The
    // search resumes at the match itself, so the same text listed twice would be found at one
    // position.
    if (p != std::string::npos) from = p;
  }
  return at;
}

TEST(MainScreensPlaytest,
     EscapeClosesThePanelThenDeselectsThenQuitsWithTheSavesWrittenAfterAVisit) {
  test::TempDir dir;
  auto r =
      RunScript(dir, "back_after_visit.txt", "--seed 1 --red 3 --green 20 --yellow 5 --trees 5");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  const std::vector<size_t> at = Positions(
      r.output, {"返回键: 关闭 DetailsPanel", "返回键: 取消选择", "已离开世界", "UI显示: 关闭",
                 "UI显示: 开启", "返回键: 关闭 RecordPanel", "返回键: 关闭 CreateWorldDialog",
                 "返回键: 关闭 WorldPanel", "返回前", "返回键: 保存并退出"});
  // EXPECT rather than ASSERT, so one run reports all the steps that are missing.
  for (size_t i = 0; i < at.size(); ++i)
    EXPECT_NE(at[i], std::string::npos) << "step " << i << " missing or out of order\n"
                                        << Tail(r.output);
  EXPECT_EQ(r.output.find("不应到达此处"), std::string::npos) << "the last Escape quits";
  auto registry = ReadRegistry(dir);
  ASSERT_TRUE(registry);
  // Stops the test before index 0 is read from an empty list.
  ASSERT_FALSE((*registry)["worlds"].empty());
  EXPECT_GT((*registry)["worlds"][0]["totalPlayTime"].get<double>(), 2.0)
      << "the visit's play time reached the disk";
  EXPECT_TRUE(Storage::Exists(dir.path() + "/SaveSlots/savefile_slot1.json"));
}

}  // namespace
}  // namespace vd
