// End to end: the colour-vision setting through both settings panels of the
// real game binary, kept in the settings file between launches.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "playtest_run.h"

namespace vd {
namespace {

std::string SettingsFile(const test::TempDir& dir) {
  std::ifstream in(dir.path() + "/settings.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ColorVisionPlaytest, TheMainPanelTurnsItOnAndTheWorldsPanelOffAgainAcrossLaunches) {
  test::TempDir dir;
  auto r = test::RunPlaytest(dir, "color_vision_main.txt");
  ASSERT_EQ(r.exitCode, 0) << test::Tail(r.output);
  EXPECT_NE(SettingsFile(dir).find("\"ColorVisionAid\": 1"), std::string::npos) << SettingsFile(dir);
  // The next launch's world panel starts from the stored "on": one tap is "off".
  r = test::RunPlaytest(dir, "color_vision_world.txt", "--red 3 --green 5 --yellow 2");
  ASSERT_EQ(r.exitCode, 0) << test::Tail(r.output);
  EXPECT_NE(SettingsFile(dir).find("\"ColorVisionAid\": 0"), std::string::npos) << SettingsFile(dir);
}

}  // namespace
}  // namespace vd
