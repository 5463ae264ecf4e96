// End to end: touch gestures in a running world, through the real game
// binary, headless, at the reference shape, a wide phone's and a 4:3 tablet's.
#include <gtest/gtest.h>

#include <string>

#include "platform/json.h"
#include "platform/storage.h"
#include "test_support.h"

namespace vd {
namespace {

std::string Tail(const std::string& s) { return s.substr(s.size() > 4000 ? s.size() - 4000 : 0); }

class CameraPlaytest : public testing::TestWithParam<const char*> {};

TEST_P(CameraPlaytest, DragPinchTapLongPressAndEscapeDoWhatAFingerExpects) {
  test::TempDir dir;
  auto r = test::RunCommand("cd " + dir.path() +
                            " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                            VD_GAME_BINARY + " --headless --touch --seed 1 --seconds 60 --red 3" +
                            " --window " + GetParam() + " --data-dir " + dir.path() +
                            " --script " + VD_SOURCE_DIR +
                            "/tests/ui/scripts/camera_touch.txt 2>&1");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  // The tap and the long press each selected once; Escape deselected
  // instead of quitting (the script ran to its end).
  EXPECT_NE(r.output.find("选中生物: "), std::string::npos);
  EXPECT_NE(r.output.find("取消选中生物"), std::string::npos);
  EXPECT_NE(r.output.find("跟踪生物时自动缩放到"), std::string::npos);
}

TEST(BackKeyPlaytest, BackClosesThePanelThenLetsTheSelectionGoThenQuitsWithTheWorldSaved) {
  test::TempDir dir;
  auto r = test::RunCommand("cd " + dir.path() +
                            " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                            VD_GAME_BINARY + " --headless --touch --seed 1 --seconds 60 --red 3" +
                            " --data-dir " + dir.path() + " --script " + VD_SOURCE_DIR +
                            "/tests/ui/scripts/back_key.txt 2>&1");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  const size_t deselected = r.output.find("取消选中生物");
  ASSERT_NE(deselected, std::string::npos) << Tail(r.output);
  EXPECT_EQ(r.output.find("不应到达此处"), std::string::npos) << "the third back quits";
  // One step a press, in the order: the panel, the selection, the quit.
  const size_t closed = r.output.find("返回键: 关闭 DetailsPanel");
  const size_t letGo = r.output.find("返回键: 取消选择");
  const size_t quit = r.output.find("返回键: 保存并退出");
  ASSERT_NE(closed, std::string::npos) << Tail(r.output);
  ASSERT_NE(letGo, std::string::npos) << Tail(r.output);
  ASSERT_NE(quit, std::string::npos) << Tail(r.output);
  EXPECT_LT(closed, letGo);
  EXPECT_LT(letGo, quit);
  auto registry = Storage::ReadText(dir.path() + "/worlds.json");
  ASSERT_TRUE(registry);
  auto json = ParseJson(*registry);
  ASSERT_TRUE(json);
  EXPECT_EQ((*json)["worlds"][0]["hasBeenInitialized"], true);
  EXPECT_FALSE((*json)["worlds"][0]["creatures"].empty()) << "the quit saved the world";
}

INSTANTIATE_TEST_SUITE_P(Shapes, CameraPlaytest,
                         testing::Values("1920x1080", "2400x1080", "1600x1200"));

}  // namespace
}  // namespace vd
