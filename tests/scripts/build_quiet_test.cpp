// scripts/build-quiet, the build step of ./run and ./bench: a real CMake and
// Ninja build of a tiny project (one target that compiles, one that does
// not) through it, and its one updating line on a terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "test_support.h"

namespace vd {
namespace {

// Keeps the two streams apart because the tests assert on each of them separately; exitCode stays
// -1 until a command has run.
struct Output {
  int exitCode = -1;
  std::string out, err;
};

// Standard error goes to a file in the test's directory and is read back once the command has
// ended; an unreadable file counts as empty text. The redirection is appended as text, so in a
// command with several parts it binds to the last one. Each call overwrites the previous capture.
Output RunShell(const test::TempDir& dir, const std::string& command) {
  std::string errFile = dir.path() + "/stderr.txt";
  test::CommandResult r = test::RunCommand(command + " 2>" + errFile);
  return {r.exitCode, r.output, Storage::ReadText(errFile).value_or("")};
}

const std::string kBuildQuiet = std::string(VD_SOURCE_DIR) + "/scripts/build-quiet";

class BuildQuiet : public ::testing::Test {
 protected:
  // The configure step runs through the script too, so its silence is checked before each test.
  // Configuring does not compile bad.cpp, so it succeeds although that source cannot build. Each
  // temporary stream closes at the end of its statement, which puts the files on disk before CMake
  // reads them.
  void SetUp() override {
    std::ofstream(dir_.path() + "/CMakeLists.txt") << "cmake_minimum_required(VERSION 3.25)\n"
                                                      "project(Tiny LANGUAGES CXX)\n"
                                                      "add_executable(good good.cpp)\n"
                                                      "add_executable(bad bad.cpp)\n";
    std::ofstream(dir_.path() + "/good.cpp") << "int main() { return 0; }\n";
    std::ofstream(dir_.path() + "/bad.cpp") << "int main() { return undeclared_thing; }\n";
    Output configure = Quiet("cmake -S " + dir_.path() + " -B " + build() + " -G Ninja");
    ASSERT_EQ(configure.exitCode, 0) << configure.err;
    EXPECT_EQ(configure.out + configure.err, "") << "a configure that works says nothing";
  }
  Output Quiet(const std::string& step) { return RunShell(dir_, kBuildQuiet + " " + step); }
  std::string build() const { return dir_.path() + "/build"; }

  test::TempDir dir_;
};

// One compile and one link make the two steps; naming the target keeps bad.cpp out of the build.
TEST_F(BuildQuiet, ABuildThatWorksShowsOnlyItsProgressLines) {
  Output r = Quiet("cmake --build " + build() + " --target good");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "") << "standard output is left to the program that runs after the build";
  EXPECT_EQ(r.err,
            "[1/2] Building CXX object CMakeFiles/good.dir/good.cpp.o\n"
            "[2/2] Linking CXX executable good\n");
}

TEST_F(BuildQuiet, AFailedBuildPrintsTheCompilersErrorsInFullAndKeepsItsStatus) {
  Output r = Quiet("cmake --build " + build() + " --target bad");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("[1/2] Building CXX object CMakeFiles/bad.dir/bad.cpp.o\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("FAILED: CMakeFiles/bad.dir/bad.cpp.o"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("was not declared in this scope"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("return undeclared_thing;"), std::string::npos)
      << "the source line under the error is kept too:\n"
      << r.err;
}

TEST_F(BuildQuiet, AConfigureThatFailsPrintsCMakesErrors) {
  std::ofstream(dir_.path() + "/CMakeLists.txt", std::ios::app)
      << "message(FATAL_ERROR \"no such package\")\n";
  Output r = Quiet("cmake -S " + dir_.path() + " -B " + build());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("CMake Error at CMakeLists.txt:5 (message):"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no such package"), std::string::npos) << r.err;
}

// On a terminal 40 columns wide (a pseudo-terminal made by script(1)), each
// progress line replaces the one before, cut to 39 columns, and the line is
// cleared at the end; a failure's output follows on lines of its own.
TEST(BuildQuietOnATerminal, ProgressRewritesOneLineCutToTheWidth) {
  test::TempDir dir;
  std::string step = dir.path() + "/step.sh";
  // An ordinary line sits between two progress lines, and the status is neither 0 nor 1, so both
  // the reordering and the passing on of the status can be seen.
  std::ofstream(step)
      << "printf '[1/2] Building CXX object CMakeFiles/verdalis.dir/main.cpp.o\\n'\n"
         "printf 'main.cpp:1:2: error: bad\\n'\n"
         "printf '[2/2] Linking CXX executable verdalis\\n'\n"
         "exit 3\n";
  // The escaped dollar survives the outer shell's double quotes, so the shell inside the
  // pseudo-terminal expands it to the script's own status. The width is set first, in that same
  // terminal.
  Output r = RunShell(dir, "script -qec \"stty cols 40; " + kBuildQuiet + " bash " + step +
                               "; echo status=\\$?\" /dev/null");
  // "[1/2] Building CXX object CMakeFiles/" is 37 characters, so two more fit into 39; the second
  // line has 37 and stays whole. The error was printed between them but appears after the final
  // clear. The terminal turns each newline into \r\n.
  const std::string want =
      "\r[1/2] Building CXX object CMakeFiles/ve\033[K"
      "\r[2/2] Linking CXX executable verdalis\033[K"
      "\r\033[K"
      "main.cpp:1:2: error: bad\r\n"
      "build-quiet: 'bash " +
      step +
      "' failed with status 3\r\n"
      "status=3\r\n";
  EXPECT_EQ(r.out, want);
}

}  // namespace
}  // namespace vd
