// End to end: a world sent to the background the way a phone sends it, through
// the real game binary. Leaving saves at once; while away no frame runs and
// the process sleeps on its events; coming back, the world goes on exactly
// as if no time had passed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/json.h"
#include "platform/storage.h"
#include "test_support.h"

namespace vd {
namespace {

// Into a new world, a few seconds of play, then `middle`, then more play.
std::string Script(const std::string& middle) {
  return "wait-for 2 PrivacyCanvas/PrivacyDialog/Button_同意\n"
         "click PrivacyCanvas/PrivacyDialog/Button_同意\n"
         "wait 0.3\n"
         "click Canvas/StartPanel/进入世界Button\n"
         "wait-for 2 SettingsCanvas/SettingsPanel\n"
         "click SettingsCanvas/SettingsPanel/ButtonContainer/开始游戏Button\n"
         "wait 3\n"
         "expect-sound 0.01 1\n" +
         middle +
         "expect-sound 0.01 1\n"
         "wait 2\n"
         "quit\n";
}

struct Visit {
  test::CommandResult result;
  Json world;
};

Visit Play(const test::TempDir& dir, const std::string& middle) {
  const std::string script = dir.path() + "/script.txt";
  std::ofstream(script) << Script(middle);
  Visit run;
  run.result = test::RunCommand("cd " + dir.path() +
                                " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                                VD_GAME_BINARY + " --headless --seed 7 --seconds 60 --data-dir " +
                                dir.path() + " --script " + script + " 2>&1");
  auto text = Storage::ReadText(dir.path() + "/worlds.json");
  EXPECT_TRUE(text);
  run.world = ParseJson(text.value_or("{}")).value_or(Json::object())["worlds"][0];
  return run;
}

// The saved creatures less their sex, which every save draws anew (the
// away run saved twice more on the way out).
Json Bodies(const Json& world) {
  Json bodies = world["creatures"];
  for (Json& c : bodies) c.erase("isMale");
  return bodies;
}

TEST(BackgroundPlaytest, LeavingSavesAtOnceSleepsAndComesBackWhereItWas) {
  test::TempDir awayDir, stayDir;
  const Visit away = Play(awayDir, "background 2\n");
  // The command takes a frame to be read: the stay takes one too.
  const Visit stay = Play(stayDir, "frames 1\n");
  ASSERT_EQ(away.result.exitCode, 0) << test::Tail(away.result.output);
  ASSERT_EQ(stay.result.exitCode, 0) << test::Tail(stay.result.output);
  const std::string& log = away.result.output;

  // Both saves, focus first as a phone sends it, before the time away.
  const size_t focus = log.find("世界数据已在应用失去焦点时保存");
  const size_t pause = log.find("世界数据已在应用暂停时保存");
  const size_t back = log.find("后台 ");
  ASSERT_NE(focus, std::string::npos);
  ASSERT_NE(pause, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(focus, pause);
  EXPECT_LT(pause, back);
  EXPECT_EQ(stay.result.output.find("世界数据已在应用暂停时保存"), std::string::npos);

  // It slept on its events: a wake each half second at most and one for the
  // way back, where a polling loop would have woken a hundred times.
  const std::string line = log.substr(back, log.find('\n', back) - back);
  const size_t wakes = line.find("醒来 ");
  ASSERT_NE(wakes, std::string::npos) << line;
  // The stay is timed from the frame that read the events, so a slow machine
  // (an emulator) sees less than the seconds asked: only its being there counts.
  EXPECT_GT(std::stod(line.substr(std::string("后台 ").size())), 0) << line;
  EXPECT_LE(std::stoi(line.substr(wakes + std::string("醒来 ").size())), 8) << line;

  // Coming back changed nothing: the same play time (foreground only) and
  // the very same creatures, as if no time had passed.
  EXPECT_EQ(away.world["totalPlayTime"], stay.world["totalPlayTime"]);
  EXPECT_GT(away.world["totalPlayTime"].get<double>(), 4.5);
  EXPECT_LT(away.world["totalPlayTime"].get<double>(), 6);
  EXPECT_EQ(Bodies(away.world), Bodies(stay.world));
  EXPECT_EQ(away.world["eggs"], stay.world["eggs"]);
  EXPECT_EQ(away.world["currentDNA"], stay.world["currentDNA"]);
}

}  // namespace
}  // namespace vd
