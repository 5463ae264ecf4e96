// A cold start of the real game, as ./bench measures it: the music and the
// effects are made and converted for the device before the first frame, so
// no frame does any sound work, not the world's entry and not its first
// track; the probe reports the start-up apart and names the entry.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace vd {
namespace {

std::string LineStarting(const std::string& output, const std::string& start) {
  const size_t at = output.find("\n" + start);
  if (at == std::string::npos) return "";
  return output.substr(at + 1, output.find('\n', at + 1) - at - 1);
}

TEST(ColdStart, NoFrameMakesOrConvertsSoundAndTheStartupIsReportedApart) {
  struct Case {
    const char* what;
    std::string options;
  };
  const Case cases[] = {
      {"straight into a world", "--trees 5 --seconds 2"},
      {"through the card", "--seconds 8 --script " + std::string(VD_SOURCE_DIR) +
                               "/benchmarks/first_launch_entry.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const test::CommandResult run =
        test::RunCommand("ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                         std::string(VD_GAME_BINARY) + " --headless --frame-stats --log-level warning " +
                         "--draw-every-frame --data-dir " + dir.path() + " " + c.options + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string output = "\n" + run.output;
    EXPECT_EQ(output.find("cannot convert"), std::string::npos) << run.output;
    const std::string startup = LineStarting(output, "frame-stats: start-up ");
    EXPECT_NE(startup.find("sound "), std::string::npos) << run.output;
    EXPECT_NE(startup.find("font "), std::string::npos) << run.output;
    EXPECT_EQ(LineStarting(output, "frame-stats: sound "), "") << "a frame made or converted sound";
    EXPECT_NE(LineStarting(output, "world-entry: max="), "") << run.output;
  }
}

}  // namespace
}  // namespace vd
