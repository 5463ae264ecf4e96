#include "platform/application.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace vd {
namespace {
AppConfig g_config;
int g_exitCode = 0;
}  // namespace

const AppConfig& Application::config() { return g_config; }

int64_t Application::FrameLimit(const AppConfig& c) {
  if (c.frames) return *c.frames;
  if (c.seconds) return static_cast<int64_t>(std::llround(*c.seconds / Time::kFixedFrame));
  return -1;
}

void Application::SetExitCode(int code) { g_exitCode = code; }
int Application::exitCode() { return g_exitCode; }
void Application::Quit(int code) {
  if (code != 0) g_exitCode = code;
  Engine::RequestQuit();
}

int Application::Run(const AppConfig& config, const std::function<void()>& setup) {
  g_config = config;
  g_exitCode = 0;
  if (!config.dataDir.empty()) Storage::SetDataDir(config.dataDir);
  Storage::CreateFolder("");
  Random::InitState(config.hasSeed ? config.seed
                                   : static_cast<uint64_t>(
                                         std::chrono::steady_clock::now().time_since_epoch().count()));
  Engine::ClearQuitRequest();
  setup();

  const int64_t limit = FrameLimit(config);
  using Clock = std::chrono::steady_clock;
  const auto frame = std::chrono::duration<double>(Time::kFixedFrame);
  auto next = Clock::now();
  for (int64_t n = 0; limit < 0 || n < limit; ++n) {
    if (Engine::quitRequested()) break;
    Engine::Step();
    if (!config.headless) {
      // Without a window, pace frames in real time.
      next += std::chrono::duration_cast<Clock::duration>(frame);
      auto now = Clock::now();
      if (next > now)
        std::this_thread::sleep_until(next);
      else if (now - next > std::chrono::milliseconds(250))
        next = now;  // fell far behind: do not try to catch up
    }
  }
  Engine::NotifyQuit();
  Engine::Reset();
  return g_exitCode;
}

}  // namespace vd
