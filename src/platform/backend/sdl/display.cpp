// Display on SDL: the window (or the headless software surface), its
// renderer and the event pump.
//
// Headless uses SDL's dummy video driver and no SDL renderer at all: the
// CPU draws a 1920x1080 frame, so pictures are identical from run to run. The pause and focus notifications reach the engine once per change,
// however many window events repeat them. Only the video and event
// subsystems are started and stopped here; sound keeps its own.
#include "platform/display.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/backend/sdl/input_events.h"
#include "platform/backend/sdl/renderer.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/engine_context_internal.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace vd {
namespace {

// Events a timer pushes later; freed when the display closes.
struct LaterEvents {
  std::vector<Display::PlatformEvent> events;
  Uint32 windowId = 0;
  std::atomic<bool> pushed{false};
};

// Kept on the engine context, made on first use.
struct DisplayState : engine_detail::SourcePart {
  bool open = false;
  bool headless = false;
  SDL_Window* window = nullptr;
  int headlessWidth = 0, headlessHeight = 0;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlRenderer> graphics;
  std::unique_ptr<SdlInputEvents> input;
  bool closeRequested = false;
  bool redraw = true;  // what the window shows may be gone (exposed, resized, back)
  bool paused = false;
  bool focused = true;
  bool fullscreen = false;
  bool vsync = false;
  bool vsyncWanted = true;
  double refreshInterval = 1.0 / 60.0;
  uint64_t pumps = 0;
  struct Timer {
    SDL_TimerID id;
    LaterEvents* events;
  };
  std::vector<Timer> timers;
  SDL_sem* pushed = nullptr;  // posted by every event pushed while the loop sleeps

  void BeforeReset() override { Display::Close(); }
};

DisplayState& D() {
  return engine_detail::PartOf<DisplayState>(engine_detail::Ctx().display);
}

void SetTextInput(bool active) {
  if (active)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void UpdateSizes() {
  DisplayState& d = D();
  int dw = 0, dh = 0;
  d.graphics->OutputSize(dw, dh);
  Screen::SetSize(dw, dh);
  if (d.window && d.input) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(d.window, &ww, &wh);
    d.input->SetSizes(ww, wh, dw, dh);
  }
}

void SetPaused(bool paused) {
  DisplayState& d = D();
  if (d.paused == paused) return;
  d.paused = paused;
  if (!paused) d.redraw = true;
  AudioSystem::SetPaused(paused);
  Engine::NotifyPause(paused);
}

void SetFocused(bool focused) {
  DisplayState& d = D();
  if (d.focused == focused) return;
  d.focused = focused;
  Engine::NotifyFocus(focused);
}

SDL_Event MakeEvent(Display::PlatformEvent event, Uint32 windowId) {
  using Ev = Display::PlatformEvent;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  switch (event) {
    case Ev::Minimized:
      e.window.event = SDL_WINDOWEVENT_MINIMIZED;
      break;
    case Ev::Restored:
      e.window.event = SDL_WINDOWEVENT_RESTORED;
      break;
    case Ev::Maximized:
      e.window.event = SDL_WINDOWEVENT_MAXIMIZED;
      break;
    case Ev::Hidden:
      e.window.event = SDL_WINDOWEVENT_HIDDEN;
      break;
    case Ev::Shown:
      e.window.event = SDL_WINDOWEVENT_SHOWN;
      break;
    case Ev::FocusLost:
      e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case Ev::FocusGained:
      e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case Ev::Close:
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      break;
    case Ev::Quit:
      e.type = SDL_QUIT;
      break;
    case Ev::WillEnterBackground:
      e.type = SDL_APP_WILLENTERBACKGROUND;
      break;
    case Ev::DidEnterBackground:
      e.type = SDL_APP_DIDENTERBACKGROUND;
      break;
    case Ev::WillEnterForeground:
      e.type = SDL_APP_WILLENTERFOREGROUND;
      break;
    case Ev::DidEnterForeground:
      e.type = SDL_APP_DIDENTERFOREGROUND;
      break;
    case Ev::LowMemory:
      e.type = SDL_APP_LOWMEMORY;
      break;
  }
  e.common.timestamp = SDL_GetTicks();
  if (e.type == SDL_WINDOWEVENT) e.window.windowID = windowId;
  return e;
}

// Runs on SDL's timer thread: touches nothing of the game's, only the queue.
Uint32 SDLCALL PushLater(Uint32, void* param) {
  auto* later = static_cast<LaterEvents*>(param);
  for (Display::PlatformEvent event : later->events) {
    SDL_Event e = MakeEvent(event, later->windowId);
    SDL_PushEvent(&e);
  }
  later->pushed = true;
  return 0;
}

// Runs on whichever thread pushes an event.
int SDLCALL WakeOnEvent(void* semaphore, SDL_Event*) {
  SDL_SemPost(static_cast<SDL_sem*>(semaphore));
  return 1;
}

// What can be made again on demand goes when the system runs short.
void ReleaseRebuildableCaches() {
  const size_t text = TextEngine::ClearCache();
  const size_t sound = AudioSystem::ReleaseIdleBuffers();
  Log::Info("内存不足: 已释放文字缓存 {0} KB、未在播放的声音缓冲 {1} KB", text / 1024,
            sound / 1024);
}

bool OpenHeadless(const AppConfig& config) {
  DisplayState& d = D();
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  // Frames are drawn on the CPU and need no video device; the subsystem
  // only makes the rest of SDL behave as in a windowed run.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    Log::Warning("无法启动视频子系统: {0}", SDL_GetError());
  d.headlessWidth = config.windowSizeGiven ? config.windowWidth : Screen::kReferenceWidth;
  d.headlessHeight = config.windowSizeGiven ? config.windowHeight : Screen::kReferenceHeight;
  return d.headlessWidth > 0 && d.headlessHeight > 0;
}

bool OpenWindow(const AppConfig& config) {
  DisplayState& d = D();
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // a headless run before may have forced "dummy"
  // Touch and mouse stay apart: Input makes the first finger the pointer.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Forcing a render driver switches batching off unless asked for.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  // With no display SDL falls back to a driver that shows nothing; a window
  // nobody can see is a failure, unless that driver was asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcmp(asked, driver) == 0)) {
    SDL_SetError("没有可用的显示器 (视频驱动 %s)，请用 --headless 运行", driver);
    return false;
  }
  WindowSize size{config.windowWidth, config.windowHeight};
  if (!config.windowSizeGiven) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
      size = FitWindowToDisplay(usable.w, usable.h);
    else
      size = FitWindowToDisplay(0, 0);
  }
  d.window = SDL_CreateWindow("Verdalis", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              size.width, size.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!d.window) return false;
  d.renderer =
      SDL_CreateRenderer(d.window, -1,
                         SDL_RENDERER_ACCELERATED | (d.vsyncWanted ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!d.renderer) d.renderer = SDL_CreateRenderer(d.window, -1, 0);
  if (!d.renderer) return false;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(d.renderer, &info);
  d.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  SDL_DisplayMode mode{};
  int index = SDL_GetWindowDisplayIndex(d.window);
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
    d.refreshInterval = 1.0 / mode.refresh_rate;
  Log::Info("渲染器: {0}, 垂直同步: {1}", info.name ? info.name : "?", d.vsync ? "开" : "关");
  // Making the renderer may hide and show the window while SDL tries drivers
  // (it re-creates the window for each GL one that fails): those are not the
  // player leaving, and must not reach the game as a pause and a resume.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_WINDOWEVENT);
  d.input = std::make_unique<SdlInputEvents>(config.touch);
  return true;
}

void Release() {
  DisplayState& d = D();
  for (const DisplayState::Timer& t : d.timers) {
    // A timer that already fired may still be inside its callback: wait it out.
    if (!SDL_RemoveTimer(t.id))
      while (!t.events->pushed.load()) SDL_Delay(1);
    delete t.events;
  }
  d.timers.clear();
  if (d.pushed) SDL_DestroySemaphore(d.pushed);
  d.pushed = nullptr;
  if (d.paused) AudioSystem::SetPaused(false);
  Graphics::SetBackend(nullptr);
  Input::SetTextInputHandler(nullptr);
  d.graphics.reset();
  d.input.reset();
  if (d.renderer) SDL_DestroyRenderer(d.renderer);
  if (d.window) SDL_DestroyWindow(d.window);
  d.renderer = nullptr, d.window = nullptr;
}

}  // namespace

WindowSize FitWindowToDisplay(int usableWidth, int usableHeight) {
  // Whole multiples of 16x9, so the shape is exactly the reference's.
  const long units = std::min(static_cast<long>(usableWidth) * 9 / 10 / 16,
                              static_cast<long>(usableHeight) * 9 / 10 / 9);
  const int u = static_cast<int>(std::max(80L, units));
  return {16 * u, 9 * u};
}

bool Display::Open(const AppConfig& config) {
  DisplayState& d = D();
  if (d.open) Close();
  d = DisplayState{};
  // The application turns SIGINT and SIGTERM into a clean quit itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  d.headless = config.headless;
  // The desktop has no cut-out: the covered edges are the ones asked for. A
  // phone backend takes them from the system here instead (and again when
  // the device turns).
  Screen::SetSafeInsets(config.safeArea);
  bool ok = config.headless ? OpenHeadless(config) : OpenWindow(config);
  if (!ok) {
    if (config.headless)
      Log::Error("无法创建离屏画面: {0}", SDL_GetError());
    else
      Log::Error("无法创建窗口: {0}", SDL_GetError());
    Release();
    if (config.headless)
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    else
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  d.open = true;
  d.graphics = std::make_unique<SdlRenderer>(d.renderer, !config.headless, d.headlessWidth,
                                             d.headlessHeight);
  Graphics::SetBackend(d.graphics.get());
  // Typing into the game must not raise an IME until a text field asks.
  SDL_StopTextInput();
  Input::SetTextInputHandler(SetTextInput);
  UpdateSizes();
  return true;
}

void Display::Close() {
  DisplayState& d = D();
  if (!d.open) return;
  bool headless = d.headless;
  Release();
  if (headless)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  else
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  d = DisplayState{};
  Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
  Screen::SetSafeInsets({});
}

bool Display::isOpen() {
  return D().open;
}
bool Display::headless() {
  return D().headless;
}
bool Display::drawsOnGpu() {
  return D().graphics && D().graphics->gpu();
}
bool Display::closeRequested() {
  return D().closeRequested;
}
bool Display::paused() {
  return D().paused;
}
bool Display::TakeRedrawRequest() {
  DisplayState& d = D();
  const bool asked = d.redraw;
  d.redraw = false;
  return asked;
}
bool Display::fullscreen() {
  return D().fullscreen;
}
double Display::refreshInterval() {
  return D().refreshInterval;
}
bool Display::vsync() {
  return D().vsync;
}
bool Display::SetVSync(bool on) {
  DisplayState& d = D();
  d.vsyncWanted = on;
  if (!d.renderer || d.headless) return false;  // headless frames are never shown
  if (SDL_RenderSetVSync(d.renderer, on ? 1 : 0) == 0) d.vsync = on;
  return d.vsync == on;
}
bool Display::vsyncWanted() {
  return D().vsyncWanted;
}

void Display::SetFullscreen(bool on) {
  DisplayState& d = D();
  if (!d.window || d.fullscreen == on) return;
  if (SDL_SetWindowFullscreen(d.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("无法切换全屏: {0}", SDL_GetError());
    return;
  }
  d.fullscreen = on;
  UpdateSizes();
}

bool Display::SetWindowSize(int width, int height) {
  DisplayState& d = D();
  if (!d.window || width <= 0 || height <= 0) return false;
  SDL_SetWindowSize(d.window, width, height);
  return true;
}

bool Display::PushEvent(PlatformEvent event) {
  DisplayState& d = D();
  if (!d.open) return false;
  SDL_Event e = MakeEvent(event, d.window ? SDL_GetWindowID(d.window) : 0);
  return SDL_PushEvent(&e) == 1;
}

const std::vector<Display::PlatformEvent>& Display::PhoneBackgroundEvents() {
  // SDL's Android activity sends these, in this order, from onPause.
  static const std::vector<PlatformEvent> events = {
      PlatformEvent::FocusLost, PlatformEvent::Minimized, PlatformEvent::WillEnterBackground,
      PlatformEvent::DidEnterBackground};
  return events;
}

const std::vector<Display::PlatformEvent>& Display::PhoneForegroundEvents() {
  // ... and these from onResume, focus last.
  static const std::vector<PlatformEvent> events = {
      PlatformEvent::WillEnterForeground, PlatformEvent::DidEnterForeground,
      PlatformEvent::Restored, PlatformEvent::FocusGained};
  return events;
}

bool Display::PushEventsAfter(double seconds, std::vector<PlatformEvent> events) {
  DisplayState& d = D();
  if (!d.open) return false;
  if (SDL_WasInit(SDL_INIT_TIMER) == 0 && SDL_InitSubSystem(SDL_INIT_TIMER) != 0) return false;
  auto* later = new LaterEvents{std::move(events), d.window ? SDL_GetWindowID(d.window) : 0};
  const auto ms = static_cast<Uint32>(std::max(1.0, seconds * 1000.0));
  const SDL_TimerID id = SDL_AddTimer(ms, PushLater, later);
  if (id == 0) {
    delete later;
    return false;
  }
  d.timers.push_back({id, later});
  return true;
}

namespace {
bool PushSdlKey(SDL_Keycode sym, bool down, bool repeat) {
  DisplayState& d = D();
  if (!d.window || sym == SDLK_UNKNOWN) return false;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.timestamp = SDL_GetTicks();
  e.key.windowID = SDL_GetWindowID(d.window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  return SDL_PushEvent(&e) == 1;
}
}  // namespace

bool Display::PushKeyEvent(KeyCode key, bool down, bool repeat) {
  return PushSdlKey(SdlKeyFromKeyCode(key), down, repeat);
}

bool Display::PushBackKeyEvent(bool down) {
  return PushSdlKey(SDLK_AC_BACK, down, false);
}

uint64_t Display::pumpCount() {
  return D().pumps;
}

namespace {

void Dispatch(const SDL_Event& e) {
  DisplayState& d = D();
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      d.closeRequested = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      SetPaused(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetPaused(false);
      break;
    case SDL_APP_WILLENTERFOREGROUND:
      break;
    case SDL_APP_LOWMEMORY:
      ReleaseRebuildableCaches();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          if (!d.headless) UpdateSizes();
          d.redraw = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          d.redraw = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          SetPaused(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          SetPaused(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          SetFocused(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          SetFocused(false);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          d.closeRequested = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      if (!d.input) break;
      if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) Display::SetFullscreen(!d.fullscreen);
      d.input->Handle(e);
      break;
    default:
      if (d.input) d.input->Handle(e);
      break;
  }
}

}  // namespace

void Display::PumpEvents() {
  DisplayState& d = D();
  if (!d.open) return;
  ++d.pumps;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Dispatch(e);
}

void Display::WaitEvents(double maxSeconds) {
  DisplayState& d = D();
  if (!d.open) return;
  const int ms = static_cast<int>(std::clamp(maxSeconds * 1000.0, 1.0, 60000.0));
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool blocks = driver && SDL_strcmp(driver, "dummy") != 0 && SDL_strcmp(driver, "offscreen") != 0;
  if (blocks) {
    // A window system's driver sleeps in the wait itself.
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms)) Dispatch(e);
  } else if (SDL_PumpEvents(),
             SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
    // Drivers without a window system would have SDL look every millisecond:
    // sleep instead until something is pushed into the queue.
    if (!d.pushed) d.pushed = SDL_CreateSemaphore(0);
    if (d.pushed) {
      SDL_AddEventWatch(WakeOnEvent, d.pushed);
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0)
        SDL_SemWaitTimeout(d.pushed, static_cast<Uint32>(ms));
      SDL_DelEventWatch(WakeOnEvent, d.pushed);
      while (SDL_SemTryWait(d.pushed) == 0) {
      }
    }
  }
  PumpEvents();
}

}  // namespace vd
