// End to end: touch gestures in a running world, through the real game
// binary, headless, at the reference shape and a wide phone's.
#include <gtest/gtest.h>

#include <string>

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

INSTANTIATE_TEST_SUITE_P(Shapes, CameraPlaytest, testing::Values("1920x1080", "2400x1080"));

}  // namespace
}  // namespace vd
