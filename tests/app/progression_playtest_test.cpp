// End to end: the mission panel and a random event in a running world,
// through the real game binary, headless, at the reference shape and two
// phone shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace vd {
namespace {

class ProgressionPlaytest : public testing::TestWithParam<const char*> {};

TEST_P(ProgressionPlaytest, MissionsCompleteThePanelCollapsesAndAnEventIsAnnouncedAndShown) {
  test::TempDir dir;
  auto r = test::RunCommand("cd " + dir.path() +
                            " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                            VD_GAME_BINARY + " --headless --seed 1 --seconds 120" +
                            " --red 3 --green 20 --yellow 5 --trees 5 --window " + GetParam() +
                            " --data-dir " + dir.path() + " --script " + VD_SOURCE_DIR +
                            "/tests/ui/scripts/events_missions.txt 2>&1");
  ASSERT_EQ(r.exitCode, 0) << test::Tail(r.output);
  EXPECT_NE(r.output.find("任务完成: 小型生态 - 奖励 30 DNA!"), std::string::npos);
  EXPECT_NE(r.output.find("面板状态已更新: 收起"), std::string::npos);
  EXPECT_NE(r.output.find("面板状态已更新: 展开"), std::string::npos);
  EXPECT_NE(r.output.find("事件开始: "), std::string::npos);
  EXPECT_EQ(r.output.find("事件结束: "), std::string::npos) << "paused before it could end";
  for (const char* shot : {"missions_open.png", "missions_collapsed.png", "event_banner.png",
                           "event_status.png"})
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() + "/" + shot)) << shot;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ProgressionPlaytest,
                         testing::Values("1920x1080", "2400x1080", "1600x1200"));

}  // namespace
}  // namespace vd
