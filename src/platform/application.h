// The application: start-up options and the main loop.
//
// Headless runs step logic frames back to back as fast as the CPU allows.
// Windowed runs (the desktop backend) pace logic frames at 60 per second of
// real time, catching up after a slow frame by at most a few frames so a
// stall never turns into a spiral. Frames are drawn once per FrameInterval:
// the display's refresh while frames are to wait for it (Display::SetVSync)
// or no rate was asked for, else one over the asked rate (logic still runs
// at 60 a second, several steps to a drawn frame when fewer are drawn).
// A frame that would show exactly what the screen shows is not drawn, and
// while nothing changes and nobody touches the loop looks at the screen only
// 30 times a second; the first input or change brings the full rate back.
// In the background (both kinds of run) no frame runs: the loop sleeps on
// the platform's events until the app comes back, and no clock of the game
// moves meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/screen.h"

namespace vd {

struct AppConfig {
  bool headless = false;
  std::optional<double> seconds;   // unscaled seconds to run, then quit
  std::optional<int64_t> frames;   // logic frames to run, then quit
  uint64_t seed = 0;
  bool hasSeed = false;
  std::string dataDir;
  // The window's size; headless, the surface's when given (else 1920x1080).
  int windowWidth = 1280;
  int windowHeight = 720;
  bool windowSizeGiven = false;
  bool touch = false;               // the mouse acts as a finger
  SafeInsets safeArea;              // edges a phone's cut-out covers (--safe-area)
  std::string screenshot;           // PNG written when the run ends
  LogLevel logLevel = LogLevel::Info;  // least important line the console shows
  bool frameStats = false;          // the frame probe's figures at the end of the run
  bool drawEveryFrame = false;      // headless: draw after every logic frame, as a window would
};

class Application {
 public:
  // Runs until quit, the frame budget of the config, or the window closes.
  // `setup` builds the first scene once the engine is ready. Returns the
  // process exit code.
  static int Run(const AppConfig& config, const std::function<void()>& setup);

  static const AppConfig& config();
  // The frame limit from --seconds / --frames; -1 when unlimited.
  static int64_t FrameLimit(const AppConfig& config);
  // Sets the exit code Run returns (a failing playtest sets 1).
  static void SetExitCode(int code);
  static int exitCode();
  static void Quit(int code = 0);

  // Frames drawn per second when they do not wait for the display: clamped
  // to 1..kMaxFrameRate; 0 or below: the display's own rate (-1, the start).
  static constexpr int kMaxFrameRate = 1000;
  static void SetTargetFrameRate(int framesPerSecond);
  static int targetFrameRate();
  // Seconds between two drawn frames for these settings.
  static double FrameInterval(bool waitForDisplay, int targetFrameRate, double refreshInterval);
  // Real seconds this run spent in the background (minimised, hidden, or a
  // phone's background), and the processor time the process used meanwhile.
  static double backgroundSeconds();
  static double backgroundCpuSeconds();
  // The signal (INT, TERM, HUP, QUIT, USR1 or USR2) that asked this run to
  // end, 0 when none did; PIPE is ignored.
  // Such a run ends after the frame in progress, with the usual quit-time save,
  // and exits with 128 + the signal's number.
  static int stopSignal();
};

}  // namespace vd
