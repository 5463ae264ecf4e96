// End to end: the in-world HUD, the start-world dialog and the ways out of a
// world, driven by playtest scripts through the real game binary, headless.
#include <gtest/gtest.h>

#include <string>

#include "platform/json.h"
#include "platform/storage.h"
#include "test_support.h"

namespace vd {
namespace {

// Keeps at most the last 4000 bytes of a run's output for a failure message. The size test comes
// first because the lengths are unsigned: for 100 bytes, 100 - 4000 would wrap to a huge position
// and substr would throw. The cut counts bytes, so it may fall inside a multi-byte character.
std::string Tail(const std::string& s) {
  return s.substr(s.size() > 4000 ? s.size() - 4000 : 0);
}

// The shell enters the data folder first, so relative paths that the run writes land there too.
// Seed 1 and 60 seconds are fixed, since the tests compare exact figures. Because 2>&1 joins both
// streams, the searches need not care which one a log line went to.
test::CommandResult RunScript(const test::TempDir& dir, const char* script,
                              const std::string& extra = "") {
  return test::RunCommand(
      "cd " + dir.path() + " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
      VD_GAME_BINARY + " --headless --seed 1 --seconds 60 --data-dir " + dir.path() + " " + extra +
      " --script " + VD_SOURCE_DIR + "/tests/ui/scripts/" + script + " 2>&1");
}

// A missing file is recorded as a failed expectation, but the test goes on with an empty object,
// as it does for text that does not parse. The callers' value checks then fail instead of
// dereferencing an empty optional.
Json Registry(const test::TempDir& dir) {
  auto text = Storage::ReadText(dir.path() + "/worlds.json");
  EXPECT_TRUE(text);
  return ParseJson(text.value_or("{}")).value_or(Json::object());
}

TEST(HudPlaytest, TheStartDialogStartsTheWorldWithExactlyTheChosenNumbers) {
  test::TempDir dir;
  auto r = RunScript(dir, "hud_start_dialog.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("开始生成初始生物群 - 红:1, 绿:0, 黄:20, 树:7"), std::string::npos);
  // This needle stops after the green count, so it matches whatever yellow and tree numbers would
  // follow.
  EXPECT_EQ(r.output.find("开始生成初始生物群 - 红:3, 绿:20"), std::string::npos)
      << "not the dialog's first numbers";
  EXPECT_EQ(Registry(dir)["worlds"][0]["hasBeenInitialized"], true);
}

TEST(HudPlaytest, CancelReturnsToTheMainScreenWithoutStartingTheWorld) {
  test::TempDir dir;
  auto r = RunScript(dir, "hud_start_cancel.txt");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  // The one population started is the surroundings generator's own, behind
  // the main screen, before the dialog.
  const std::string own = "开始生成初始生物群 - 红:3, 绿:3, 黄:3, 树:5";
  // Equal offsets mean that the first population line is the generator's own. The search from
  // first + 1 then looks for a second population, which a cancelled dialog must not start.
  const size_t first = r.output.find("开始生成初始生物群");
  EXPECT_EQ(first, r.output.find(own));
  EXPECT_EQ(r.output.find("开始生成初始生物群", first + 1), std::string::npos);
  EXPECT_EQ(Registry(dir)["worlds"][0]["hasBeenInitialized"], false);
}

TEST(HudPlaytest, SpeedButtonKeysSettingsAndBothExitsSaveAndCleanUp) {
  test::TempDir dir;
  auto r = RunScript(dir, "hud_speed_settings_exit.txt", "--red 3");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  // Each road out saves, cleans up the world systems and brings the main
  // screen back; the main screen runs at normal speed.
  for (const char* road : {"第一次离开世界", "第二次离开世界"}) {
    SCOPED_TRACE(road);
    // The searches below start at this marker, so lines logged by the first exit cannot pass for
    // those of the second.
    size_t from = r.output.find(road);
    ASSERT_NE(from, std::string::npos);
    EXPECT_NE(r.output.find("世界内系统组件清理完成", from), std::string::npos);
    EXPECT_NE(r.output.find("显示StartPanel", from), std::string::npos);
  }
  size_t second = r.output.find("第二次离开世界");
  EXPECT_EQ(r.output.find("时间流速设置为: 1x", second), std::string::npos)
      << "the controller went with the HUD";
  Json reg = Registry(dir);
  // The registry is read after the process has ended, so these values come from what the exits
  // wrote to disk.
  EXPECT_GT(reg["worlds"][0]["totalPlayTime"].get<float>(), 0);
  EXPECT_FALSE(reg["worlds"][0]["creatures"].empty()) << "saved before the world was cleared";
}

TEST(HudPlaytest, TheAttributePanelRefusesBuysAndSavesTheLevel) {
  test::TempDir dir;
  auto r = RunScript(dir, "attribute_panel.txt", "--red 3 --green 5 --yellow 1");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_NE(r.output.find("DNA不足，需要10，当前0.0"), std::string::npos);
  EXPECT_NE(r.output.find("任务完成: 初次繁殖 - 奖励 20 DNA!"), std::string::npos);
  EXPECT_NE(r.output.find("Green生物的繁殖升级到1级，消耗10DNA"), std::string::npos);
  Json w = Registry(dir)["worlds"][0];
  EXPECT_EQ(w["greenReproductionLevel"], 1);
  // 20 DNA from the mission less 10 for the level makes 10, so 7.5 of the 17.5 comes from the rest
  // of the run. A change to rewards, prices or the start numbers moves this figure.
  EXPECT_NEAR(w["currentDNA"].get<float>(), 17.5f, 1e-3f);
}

TEST(HudPlaytest, TheSkillTreeRefusesBuysAndSavesTheSkill) {
  test::TempDir dir;
  auto r = RunScript(dir, "skill_tree.txt", "--red 3 --green 5 --yellow 1");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  // The two lines together show that the panel is built on one opening and reused on another, not
  // built twice for the same purpose.
  EXPECT_NE(r.output.find("创建新的SkillTreeUGUI"), std::string::npos);
  EXPECT_NE(r.output.find("找到现有的SkillTreeUGUI"), std::string::npos);
  EXPECT_NE(r.output.find("技能 pack_hunting 已更新"), std::string::npos);
  EXPECT_NE(r.output.find("任务完成: 初次繁殖 - 奖励 20 DNA!"), std::string::npos);
  Json w = Registry(dir)["worlds"][0];
  EXPECT_NEAR(w["currentDNA"].get<float>(), 17.5f, 1e-3f);
  Json red = w["redSkillTreeData"];
  // Stops here if no skill data was saved. The lookups below use string keys and list positions
  // that make sense on an object of this shape only.
  ASSERT_TRUE(red.is_object()) << w.dump();
  // The checks go by position: pack_hunting has to be the first entry of the list, and the entry
  // after it has to be still locked.
  EXPECT_EQ(red["unlockedSkillsList"][0]["skillId"], "pack_hunting") << red.dump();
  EXPECT_EQ(red["unlockedSkillsList"][0]["unlocked"], true) << red.dump();
  EXPECT_EQ(red["skillLevelsList"][0]["level"], 1) << red.dump();
  EXPECT_EQ(red["unlockedSkillsList"][1]["unlocked"], false) << red.dump();
}

// Both launches share one data folder. The first stores TutorialCompleted in settings.json, and
// the second has to find it there and skip the guide.
TEST(HudPlaytest, TheGuideWalksItsSevenCardsOnceAndALaterLaunchShowsNothing) {
  test::TempDir dir;
  auto first = RunScript(dir, "tutorial_cards.txt");
  ASSERT_EQ(first.exitCode, 0) << Tail(first.output);
  EXPECT_NE(first.output.find("WaitForAction: 开始等待步骤 Controls"), std::string::npos);
  const size_t completed = first.output.find("新手引导完成！");
  ASSERT_NE(completed, std::string::npos);
  // Searching from the completion line checks the order as well: a mission announced during the
  // guide alone would not satisfy it.
  EXPECT_NE(first.output.find("新任务: ", completed), std::string::npos)
      << "the first mission announced";
  for (int card = 0; card < 7; ++card)
    EXPECT_TRUE(Storage::Exists(dir.path() + "/tutorial_card" + std::to_string(card) + ".png"))
        << card;
  // A missing file is read as an empty object, so the failure shows up as a wrong
  // TutorialCompleted value with the settings dumped beside it.
  auto settings = ParseJson(Storage::ReadText(dir.path() + "/settings.json").value_or("{}"));
  ASSERT_TRUE(settings && settings->is_object());
  EXPECT_EQ((*settings)["TutorialCompleted"], 1) << settings->dump();

  auto second = RunScript(dir, "tutorial_second_visit.txt");
  ASSERT_EQ(second.exitCode, 0) << Tail(second.output);
  EXPECT_EQ(second.output.find("WaitForAction"), std::string::npos);
}

}  // namespace
}  // namespace vd
