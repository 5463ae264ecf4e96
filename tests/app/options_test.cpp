// The command line: every option refuses what a run cannot use, and a run
// asked to stop by a signal ends cleanly with its saves whole.
#include "options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/storage.h"
#include "test_support.h"
#include "worlds/save_data.h"
#include "worlds/save_file.h"

namespace vd {
namespace {

// One command line as a list of arguments, without a program name, and whether the parser should
// take it.
struct OptionCase {
  std::vector<std::string> args;
  bool ok;
};
// A failing case shows its command line instead of the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
  // The quotes keep an empty argument visible: {"--seconds", ""} prints as '--seconds' '' refused.
  for (const std::string& a : c.args) *os << '\'' << a << "' ";
  *os << (c.ok ? "accepted" : "refused");
}

class OptionBounds : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionBounds, AcceptsWhatARunCanUseAndRefusesTheRest) {
  Options o;
  ParseResult r = ParseOptions(GetParam().args, o);
  EXPECT_EQ(r.ok, GetParam().ok) << r.error;
  // A refusal has to carry a message as well, since that text is all a user has to go on.
  if (!r.ok) {
    EXPECT_FALSE(r.error.empty());
  }
}

// Many cases sit on both sides of a limit: 1000 trees pass and 1001 fail, and the seed
// 18446744073709551615 (2^64 - 1) passes while one more fails instead of wrapping to 0. Move both
// cases together when a limit moves. The last three check an option with its value left out and an
// unknown one.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionBounds,
    ::testing::Values(
        OptionCase{{"--seconds", "10"}, true}, OptionCase{{"--seconds", "0.5"}, true},
        OptionCase{{"--seconds", "1000000"}, true}, OptionCase{{"--seconds", "inf"}, false},
        OptionCase{{"--seconds", "nan"}, false}, OptionCase{{"--seconds", "1e300"}, false},
        OptionCase{{"--seconds", "-1"}, false}, OptionCase{{"--seconds", "10s"}, false},
        OptionCase{{"--seconds", ""}, false}, OptionCase{{"--frames", "600"}, true},
        OptionCase{{"--frames", "-5"}, false},
        OptionCase{{"--frames", "99999999999999999999"}, false},
        OptionCase{{"--stats-every", "0.5"}, true},
        OptionCase{{"--stats-every", "1e-300"}, false},
        OptionCase{{"--stats-every", "0"}, false}, OptionCase{{"--red", "50000"}, true},
        OptionCase{{"--red", "99999999"}, false}, OptionCase{{"--green", "-1"}, false},
        OptionCase{{"--yellow", "3.5"}, false}, OptionCase{{"--trees", "1000"}, true},
        OptionCase{{"--trees", "1001"}, false}, OptionCase{{"--seed", "18446744073709551615"}, true},
        OptionCase{{"--seed", "18446744073709551616"}, false},
        OptionCase{{"--window", "2400x1080"}, true}, OptionCase{{"--window", "10x10"}, false},
        OptionCase{{"--window", "x"}, false}, OptionCase{{"--log-level", "warning"}, true},
        OptionCase{{"--log-level", "debug"}, false}, OptionCase{{"--script", "/"}, false},
        OptionCase{{"--script", "/no/such/script.txt"}, false},
        OptionCase{{"--ads", "complete"}, true}, OptionCase{{"--ads", "none"}, true},
        OptionCase{{"--ads", "player"}, false}, OptionCase{{"--ads", "Complete"}, false},
        OptionCase{{"--ads"}, false},
        OptionCase{{"--red"}, false}, OptionCase{{"--bogus"}, false}),
    [](const ::testing::TestParamInfo<OptionCase>& info) {
      // GoogleTest wants test names that are unique and made of letters, digits and underscores.
      // Every other character becomes '_' and the index keeps names apart: {"--seconds", "-1"} at
      // index 6 gives "__seconds_1_6". The cast is needed because std::isalnum is undefined for a
      // negative char.
      std::string name;
      for (const std::string& a : info.param.args)
        for (char c : a) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name + "_" + std::to_string(info.index);
    });

TEST(Options, EachAdOutcomeIsParsed) {
  const std::pair<const char*, AdOutcome> cases[] = {{"complete", AdOutcome::Complete},
                                                     {"skip", AdOutcome::Skip},
                                                     {"fail", AdOutcome::Fail},
                                                     {"none", AdOutcome::NoFill}};
  for (auto [name, outcome] : cases) {
    // A fresh Options for each word, so an outcome left over from the previous one cannot pass for
    // a parsed one.
    Options o;
    ASSERT_TRUE(ParseOptions({"--ads", name}, o).ok) << name;
    EXPECT_EQ(o.ads, outcome) << name;
  }
  Options o;
  EXPECT_EQ(o.ads, AdOutcome::Player) << "without the option the player decides";
}

TEST(Options, LogLevelAndScriptReachTheConfig) {
  const std::string script = ::testing::TempDir() + "/options_test_script.txt";
  // The unnamed stream closes at the end of this statement, so the script is on disk before the
  // parser, which refuses a missing script, looks for it.
  std::ofstream(script) << "dump-ui\n";
  Options o;
  ASSERT_TRUE(ParseOptions({"--log-level", "error", "--script", script}, o).ok);
  EXPECT_EQ(o.app.logLevel, LogLevel::Error);
  EXPECT_EQ(o.script, script);
  EXPECT_FALSE(o.cheats) << "no cheat window unless asked for";
  ASSERT_TRUE(ParseOptions({"--cheats"}, o).ok);
  EXPECT_TRUE(o.cheats);
  EXPECT_FALSE(ParseOptions({"--cheats", "1"}, o).ok) << "a flag takes no value";
  std::filesystem::remove(script);
}

// One option fills three fields: the flag and value in app, and the seed in world. The largest
// 64-bit value also shows that the number is not squeezed through a signed or floating type on the
// way.
TEST(Options, TheSeedSeedsTheRunAndReplacesEveryWorldsOwn) {
  Options o;
  EXPECT_FALSE(o.world.seed);
  ASSERT_TRUE(ParseOptions({"--seed", "18446744073709551615"}, o).ok);
  EXPECT_TRUE(o.app.hasSeed);
  EXPECT_EQ(o.app.seed, UINT64_MAX);
  EXPECT_EQ(o.world.seed, UINT64_MAX);
}

TEST(Options, HelpNamesTheBounds) {
  // The limits are looked up as literal text, so rewording the help or changing a bound means
  // changing this list too.
  const std::string usage = UsageText();
  for (const char* bound : {"0 to 1e6", "0 to 50000", "0 to 1000", "1/60 to 1e6", "error"})
    EXPECT_NE(usage.find(bound), std::string::npos) << bound;
}

class StopSignalTest : public test::EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  // The game in its first world, its output in `log`; back once the world
  // runs (its first save is on disk).
  pid_t StartWorld(const std::string& log) {
    // The child turns into the game through execl, while the parent goes on below to wait for the
    // first save.
    pid_t pid = fork();
    if (pid == 0) {
      int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      // The start numbers matter: with them the game skips the consent dialog, which nobody would
      // answer here. The 100000 seconds lie far beyond each deadline in these tests, so the run
      // does not end by itself in the meantime.
      execl(VD_GAME_BINARY, VD_GAME_BINARY, "--headless", "--data-dir", dir_.path().c_str(),
            "--seconds", "100000", "--red", "2", "--green", "2", "--yellow", "2",
            static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit leaves without running the exit handlers or flushing
      // the buffers copied from the test process; 127 is the shell's code for a command that could
      // not be found.
      _exit(127);
    }
    // Generous: an ASan build among several at once can take long to start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // After a failed fork pid is -1, so the loop is skipped and the check below reports the absent
    // file at once.
    while (pid > 0 && !std::filesystem::exists(dir_.path() + "/worlds.json") &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // EXPECT and not ASSERT, because ASSERT needs a function returning void, and the caller still
    // needs the pid to stop the child.
    EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/worlds.json"));
    return pid;
  }
};

TEST_P(StopSignalTest, EndsAHeadlessRunCleanlyWithWholeSaves) {
  const int signal = GetParam();
  const std::string log = dir_.path() + "/run.log";
  const pid_t pid = StartWorld(log);
  // Must come before kill: a pid of -1 there would signal every process the user may signal.
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  ASSERT_EQ(kill(pid, signal), 0);
  int status = 0;
  pid_t done = 0;
  // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, so the loop
  // can poll against the deadline instead of blocking for good.
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done == 0) {
    // SIGKILL cannot be caught, so the blocking waitpid after it returns and leaves no zombie
    // behind.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the run ignored the signal";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of ending the run";
  // The shell's convention for a run stopped by a signal: SIGTERM is 15, so the code is 143. Here
  // the game has to return it itself, as the check above rules out death by the signal.
  EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("收到信号 " + std::to_string(signal)), std::string::npos) << text;
  EXPECT_NE(text.find("世界数据已在WorldManager销毁时保存"), std::string::npos) << "no quit-time save";
  // The child has been reaped by now, so no write can still be under way while the registry is
  // read.
  SaveFileRead reg = SaveFile::Read("worlds.json");
  ASSERT_EQ(reg.status, SaveFileStatus::Loaded);
  LoadIssues issues;
  WorldManagerData worlds = WorldManagerDataFromJson(reg.root, issues);
  ASSERT_EQ(worlds.worlds.size(), 1u);
  EXPECT_TRUE(worlds.worlds[0].hasBeenInitialized);
}

// A closed terminal (HUP), the keyboard's QUIT and a process manager's USR1
// or USR2 end the run as TERM does, with the quit-time save.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Gives the name without its prefix, such as TERM for SIGTERM, which is
                           // a valid test name.
                           return std::string(sigabbrev_np(info.param));
                         });

// A plain TEST_F on the parameterized fixture: it runs once and has no parameter, so GetParam must
// not be called here.
TEST_F(StopSignalTest, ABrokenPipeDoesNotEndTheRun) {
  const pid_t pid = StartWorld(dir_.path() + "/run.log");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGPIPE), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status = 0;
  // 0 means the child is still running. The half second before gives a deadly signal time to show.
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "a broken pipe ended the game";
  // Ending the run with SIGTERM also shows that it still reacts after SIGPIPE, with 143 as its
  // exit code.
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
}

}  // namespace
}  // namespace vd
