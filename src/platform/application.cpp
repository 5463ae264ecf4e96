// Application::Run: start-up, the headless and the windowed main loops.
//
// Windowed: events are read, then as many fixed 60 Hz logic frames run as
// real time owes (at most kMaxCatchUp per displayed frame; the rest of a
// long stall is dropped, so a slow frame never snowballs), then one frame is
// drawn. The loop waits for the display's refresh, or sleeps to it when
// presenting does not wait. Headless: logic frames back to back, drawing
// only what is looked at.
#include "platform/application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

#include "platform/audio.h"
#include "platform/background_writer.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/engine_context_internal.h"
#include "platform/frame_probe.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace vd {
namespace {
// The one piece of run state outside the engine context: a signal handler
// may only write a plain global.
//
// Written by the signal handler, read by the loops once a frame: a signal only
// asks, the loop ends the run between frames, so the quit-time save runs as on
// any other quit.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  g_stopSignal = signal;
}

// Every signal that asks a process to end ends the run the same way: after
// the frame in progress, with the quit-time save (a closed terminal sends
// HUP, a keyboard QUIT, a process manager USR1 or USR2). A write to a closed
// pipe is an error the write reports, not an ending. The fault signals stay
// with the crash path, and KILL cannot be caught.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};
constexpr size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

class StopSignals {
 public:
  StopSignals() {
    g_stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &action, &old_[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe_);
  }
  ~StopSignals() {
    for (size_t i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &old_[i], nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
  }

 private:
  struct sigaction old_[kStopSignalCount] {};
  struct sigaction oldPipe_ {};
};

// True once the run should end (a quit, or a signal that asked for one).
bool StopRequested() {
  if (g_stopSignal != 0 && !Engine::quitRequested()) {
    Log::Info("收到信号 {0}，正在退出", static_cast<int>(g_stopSignal));
    Engine::RequestQuit();
  }
  return Engine::quitRequested();
}

constexpr int kMaxCatchUp = 5;
// A screen on which nothing moves and nobody touches is looked at no more
// often than this; the first input or change brings back the full rate.
constexpr double kIdleFrameInterval = 1.0 / 30;
// In the background the loop sleeps on the event queue; it wakes this often
// at most to see whether a signal asked it to end.
constexpr double kBackgroundWake = 0.5;
constexpr double kMaxElapsed = 0.25;  // a longer gap (a debugger, a drag) counts as this

engine_detail::ApplicationState& App() { return engine_detail::Ctx().app; }

void TimedStep() {
  FrameProbe::BeginStep();
  Engine::Step();
  FrameProbe::EndStep();
}

// Draws the frame unless it is the one already shown (`drawAnyway` draws it
// regardless); only a frame really drawn is timed.
bool TimedDraw(bool drawAnyway) {
  const auto start = std::chrono::steady_clock::now();
  if (!Graphics::RenderIfChanged(drawAnyway)) return false;
  FrameProbe::RecordDraw(
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  return true;
}

// Processor time of the whole process (every thread, sound's included).
double ProcessCpuSeconds() {
  rusage use {};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// While the app is in the background: no frame is simulated or drawn, and the
// process sleeps on the event queue until something brings it back. Returns
// false when the run is to end. What the stay cost is logged on the way back.
bool SleepInBackground() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const double cpuStart = ProcessCpuSeconds();
  uint64_t wakes = 0;
  while (Display::paused()) {
    if (Display::closeRequested() || StopRequested()) return false;
    Display::WaitEvents(kBackgroundWake);
    ++wakes;
  }
  const double away = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = ProcessCpuSeconds() - cpuStart;
  App().backgroundSeconds += away;
  App().backgroundCpuSeconds += cpu;
  Log::Info("后台 {0:.1f} 秒: 处理器 {1:.3f} 秒 ({2:.2f}%), 醒来 {3} 次", away, cpu,
            away > 0 ? 100.0 * cpu / away : 0.0, wakes);
  return !(Display::closeRequested() || StopRequested());
}

void RunWindowed(int64_t limit) {
  using Clock = std::chrono::steady_clock;
  using Seconds = std::chrono::duration<double>;
  const double step = Time::kFixedFrame;
  double owed = 0;
  int64_t frames = 0;
  auto last = Clock::now();
  uint64_t inputSeen = Input::fedCount();
  while (limit < 0 || frames < limit) {
    const auto frameStart = Clock::now();
    Display::PumpEvents();
    if (Display::closeRequested() || StopRequested()) return;
    if (Display::paused()) {
      // Nothing is shown and the app counts as paused: logic waits too, and
      // the time away is owed to nobody.
      if (!SleepInBackground()) return;
      owed = 0;
      last = Clock::now();
      continue;
    }
    double elapsed = Seconds(frameStart - last).count();
    last = frameStart;
    owed += std::min(elapsed, kMaxElapsed);
    int steps = 0;
    FrameProbe::BeginFrame();
    while (owed >= step && steps < kMaxCatchUp && (limit < 0 || frames < limit)) {
      TimedStep();
      owed -= step;
      ++steps;
      ++frames;
      if (StopRequested()) return;
    }
    if (owed >= step) owed = std::fmod(owed, step);
    // Full rate while the player touches or the picture changes; an
    // unchanged frame is not drawn again, and the loop slows to the idle
    // rate until something happens.
    const bool touched = Input::fedCount() != inputSeen || Input::touchCount() > 0;
    inputSeen = Input::fedCount();
    const bool drew = TimedDraw(touched || Display::TakeRedrawRequest());
    FrameProbe::EndFrame();
    const bool idle = !drew && !touched;
    const double interval = std::max(
        idle ? kIdleFrameInterval : 0.0,
        Application::FrameInterval(Display::vsyncWanted(), Application::targetFrameRate(),
                                   Display::refreshInterval()));
    auto due = frameStart + std::chrono::duration_cast<Clock::duration>(Seconds(interval));
    if (Clock::now() < due) std::this_thread::sleep_until(due);
  }
}

}  // namespace

const AppConfig& Application::config() {
  return App().config;
}

int64_t Application::FrameLimit(const AppConfig& c) {
  if (c.frames) return *c.frames;
  if (c.seconds) return static_cast<int64_t>(std::llround(*c.seconds / Time::kFixedFrame));
  return -1;
}

void Application::SetExitCode(int code) {
  App().exitCode = code;
}
int Application::exitCode() {
  return App().exitCode;
}
double Application::backgroundSeconds() {
  return App().backgroundSeconds;
}
double Application::backgroundCpuSeconds() {
  return App().backgroundCpuSeconds;
}
int Application::stopSignal() {
  return g_stopSignal;
}
void Application::SetTargetFrameRate(int framesPerSecond) {
  App().targetFrameRate = framesPerSecond <= 0 ? -1 : std::min(framesPerSecond, kMaxFrameRate);
}
int Application::targetFrameRate() {
  return App().targetFrameRate;
}
double Application::FrameInterval(bool waitForDisplay, int targetFrameRate,
                                  double refreshInterval) {
  if (waitForDisplay || targetFrameRate <= 0) return refreshInterval;
  return 1.0 / std::min(targetFrameRate, kMaxFrameRate);
}

void Application::Quit(int code) {
  if (code != 0) App().exitCode = code;
  Engine::RequestQuit();
}

int Application::Run(const AppConfig& config, const std::function<void()>& setup) {
  App().config = config;
  App().exitCode = 0;
  App().backgroundSeconds = 0;
  App().backgroundCpuSeconds = 0;
  Log::SetConsoleLevel(config.logLevel);
  StopSignals signals;
  if (!config.dataDir.empty()) Storage::SetDataDir(config.dataDir);
  Storage::CreateFolder("");
  if (!Storage::LockDataDir()) {
    Log::Error("数据文件夹 {0} 正被另一个游戏进程使用", Storage::DataDir());
    return 1;
  }
  Random::InitState(
      config.hasSeed
          ? config.seed
          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  Engine::ClearQuitRequest();
  FrameProbe::Enable(config.frameStats);
  // Everything up to the first frame is the start-up, timed as one.
  FrameProbe::BeginStartup();
  // Saves are written off the frame from here on.
  BackgroundWriter::SetThreaded(true);
  if (!Display::Open(config) && !config.headless) return 1;
  // Nobody listens to a headless run: it mixes on the dummy device, so what
  // it plays still reaches the mix meter, and never a real speaker.
  if (config.headless) AudioSystem::Init({"dummy"});
  Input::Reset();
  // First hook of the frame: everything after it sees this frame's input.
  Engine::AddPreFrameHook(Input::BeginFrame);
  setup();
  FrameProbe::EndStartup();

  const int64_t limit = FrameLimit(config);
  if (config.headless) {
    for (int64_t n = 0; limit < 0 || n < limit; ++n) {
      Display::PumpEvents();
      if (Display::paused() && !SleepInBackground()) break;
      if (Display::closeRequested() || StopRequested()) break;
      FrameProbe::BeginFrame();
      TimedStep();
      if (config.drawEveryFrame) TimedDraw(true);
      FrameProbe::EndFrame();
    }
  } else {
    RunWindowed(limit);
  }
  if (!config.screenshot.empty()) {
    if (Graphics::SaveScreenshot(config.screenshot))
      Log::Info("截图已保存: {0}", config.screenshot);
    else if (App().exitCode == 0)
      App().exitCode = 1;
  }
  Engine::NotifyQuit();
  // The quit-time saves are on disk before the run goes on.
  BackgroundWriter::Flush();
  // After the quit-time saves, which the probe counts too.
  if (FrameProbe::enabled()) {
    std::fputs(FrameProbe::Report().c_str(), stdout);
    std::fflush(stdout);
  }
  Engine::Reset();
  // And those the objects made as they went; the count below needs them.
  BackgroundWriter::Flush();
  Input::Reset();
  Display::Close();
  // A run that could write none of its saves, or ends with a file whose
  // last write failed (every world save on a full disk, while the small
  // account file still fitted), has lost the player's progress: that is no
  // success, whatever else went right.
  if (Storage::failedWrites() > 0 && Storage::succeededWrites() == 0) {
    Log::Error("本次运行的存档全部写入失败 ({0} 次): {1}", Storage::failedWrites(),
               Storage::DataDir());
    if (App().exitCode == 0) App().exitCode = 1;
  } else if (Storage::failingFiles() > 0) {
    Log::Error("退出时仍有 {0} 个存档文件未能写入，最近的进度已丢失: {1}", Storage::failingFiles(),
               Storage::DataDir());
    if (App().exitCode == 0) App().exitCode = 1;
  }
  Storage::UnlockDataDir();
  if (g_stopSignal != 0 && App().exitCode == 0) App().exitCode = 128 + g_stopSignal;
  return App().exitCode;
}

}  // namespace vd
