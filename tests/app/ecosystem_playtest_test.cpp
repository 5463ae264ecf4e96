// End to end: the ecosystem's views over seeded worlds through the real game
// binary, headless, at the reference shape and a wide phone's. The scripts
// read every figure they show against the simulation's own counts
// (expect-figure), find the marks of purchases and random events on the
// history, and take a picture of each view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace vd {
namespace {

struct ScriptRun {
  const char* script;
  const char* world;  // the command line's world
  std::vector<const char*> pictures;
};

class EcosystemPlaytest : public ::testing::TestWithParam<const char*> {};

TEST_P(EcosystemPlaytest, EveryViewShowsTheSimulationsOwnFigures) {
  const ScriptRun runs[] = {
      {"ecosystem_views.txt",
       "--seed 7 --red 6 --green 14 --yellow 5 --trees 5 --seconds 300",
       {"ecosystem_history.png", "ecosystem_deaths.png", "ecosystem_card.png",
        "ecosystem_story.png", "ecosystem_history_again.png"}},
      {"ecosystem_gauge.txt",
       "--seed 3 --red 4 --green 14 --yellow 0 --trees 0 --seconds 100",
       {"ecosystem_gauge.png"}},
      {"ecosystem_marks.txt",
       "--seed 5 --red 3 --green 14 --yellow 4 --trees 5 --ads complete --seconds 200",
       {"ecosystem_marks.png"}},
  };
  for (const ScriptRun& run : runs) {
    SCOPED_TRACE(run.script);
    test::TempDir dir;
    test::CommandResult r = test::RunCommand(
        "cd " + dir.path() + " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
        VD_GAME_BINARY + " --headless --window " + GetParam() + " " + run.world +
        " --log-level warning --data-dir " + dir.path() + "/data --script " + VD_SOURCE_DIR +
        "/tests/ui/scripts/" + run.script + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    for (const char* picture : run.pictures)
      EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() + "/" + picture)) << picture;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EcosystemPlaytest, ::testing::Values("1920x1080", "2400x1080"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Reference" : "WidePhone");
                         });

}  // namespace
}  // namespace vd
