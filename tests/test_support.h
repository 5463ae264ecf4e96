// Shared fixtures: a clean engine and game for every test and a private data
// folder.
//
// Every fixture that touches the engine or the game derives from EngineTest,
// whose SetUp and TearDown call ResetAllState, the one reset (the engine
// context and the simulation context as a fresh process has them); a fixture
// adds only what its own test puts in.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/engine.h"
#include "platform/engine_context.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/settings.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "simulation/simulation_context.h"

namespace vd::test {

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "verdalis-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What a shell command printed on standard output, and how it ended (-1
// when it could not start or did not exit by itself).
struct CommandResult {
  int exitCode = -1;
  std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A shell command's start that runs this test binary again (options follow
// it). Natively the running binary itself; in a cross build, under the
// emulator the tests run in, since there /proc/PID/exe is the emulator
// (which answers the emulated program's own readlink with its path).
inline std::string SelfCommand() {
#ifdef VD_TEST_EMULATOR
  if (*VD_TEST_EMULATOR)
    return std::string(VD_TEST_EMULATOR) + " " + std::filesystem::read_symlink("/proc/self/exe").string();
#endif
  return "/proc/" + std::to_string(getpid()) + "/exe";
}

// The last 4000 characters of a run's output, for a failure message.
inline std::string Tail(const std::string& s) {
  return s.substr(s.size() > 4000 ? s.size() - 4000 : 0);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { StartFresh(); }
  void TearDown() override { ResetAllState(); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Step();
  }
  static void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
  // The one reset, then what this test runs with, as the game's start-up
  // sets it from the command line: its data folder, seed and console level.
  // SetUp starts with it; a test that relaunches the game calls it again.
  void StartFresh() {
    ResetAllState();
    Storage::SetDataDir(dir_.path());
    Random::InitState(12345);
    Log::SetConsoleLevel(LogLevel::Error);
  }

  TempDir dir_;
};

}  // namespace vd::test
