// The surface frames are drawn to, and the platform's event pump.
//
// Open installs the Graphics backend and sets Screen to the drawable size in
// pixels. Headless: an offscreen software surface (1920x1080 unless the
// config gives a window size, which then sizes it) whose pixels are
// identical from run to run, no input. Windowed: a resizable, high-DPI
// aware window (its drawable, in pixels, is the Screen), sized by the config
// or else by FitWindowToDisplay; PumpEvents feeds Input. Both turn the app's
// life events (a phone's background and foreground, a minimised or hidden
// window, focus, low memory) into the engine's notifications. One display at
// a time.
//
// Going to the background pauses the sound before the game hears of it; the
// game saves in its pause handler, so the saves are on disk before the event
// is done with. Low memory drops what can be rebuilt (rendered texts, the
// converted copies of sounds not playing) and logs what it freed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/application.h"
#include "platform/input.h"

namespace vd {

// The window a run without a window size opens: the largest 16:9 size
// within 90 % of the display's usable area (points), never below 1280x720.
struct WindowSize {
  int width = 0, height = 0;
  constexpr bool operator==(const WindowSize&) const = default;
};
WindowSize FitWindowToDisplay(int usableWidth, int usableHeight);

class Display {
 public:
  // Returns false, with a log line, when no surface could be made.
  static bool Open(const AppConfig& config);
  static void Close();
  static bool isOpen();
  static bool headless();
  // Frames are drawn on the GPU (a window with a renderer that blends
  // premultiplied colour); false: on the CPU, as headless.
  static bool drawsOnGpu();

  // Handles every pending platform event (headless: the app's life events
  // only, as there is no input to read).
  static void PumpEvents();
  // Sleeps until an event arrives or `maxSeconds` pass, then handles what is
  // pending; for the background, where nothing is drawn.
  static void WaitEvents(double maxSeconds);
  // How many times the window's events were read since it opened: several
  // logic frames may run between two reads when the loop catches up.
  static uint64_t pumpCount();
  // The window's close button (or the system) asked the app to quit.
  static bool closeRequested();
  // In the background, minimised or hidden: nothing is shown, the app counts
  // as paused.
  static bool paused();
  // True once after the window's picture may have been lost (first shown,
  // exposed, resized, back from the background): the next frame is to be
  // drawn even if nothing in it changed.
  static bool TakeRedrawRequest();
  static void SetFullscreen(bool on);
  // Windowed: resizes the window (points) as the player dragging its edge
  // would; the next PumpEvents sees the change. Returns false without a window.
  static bool SetWindowSize(int width, int height);
  static bool fullscreen();
  // Seconds per displayed frame (from the display's refresh rate).
  static double refreshInterval();
  // True when presenting a frame waits for the display's refresh.
  static bool vsync();
  // Whether frames are to be synchronised with the display's refresh (on
  // unless asked otherwise): the renderer is asked to wait for it where it
  // can, and the main loop paces frames by the refresh either way. Returns
  // whether the renderer now does as asked (false with no renderer).
  static bool SetVSync(bool on);
  static bool vsyncWanted();

  // --- events made here, for tests ---
  // Each call puts one real platform event into the platform's own queue, as
  // the window system would; the next PumpEvents handles it through the same
  // dispatch as any other. Returns false with no display open or when the
  // queue refuses the event. Safe to call from another thread while the
  // main loop runs (a paused loop runs no game code to call it from).
  enum class PlatformEvent {
    Minimized,
    Restored,
    Maximized,
    Hidden,
    Shown,
    FocusLost,
    FocusGained,
    Close,
    Quit,
    WillEnterBackground,
    DidEnterBackground,
    WillEnterForeground,
    DidEnterForeground,
    LowMemory
  };
  static bool PushEvent(PlatformEvent event);
  // What a phone sends when the app leaves the screen, and when it comes back.
  static const std::vector<PlatformEvent>& PhoneBackgroundEvents();
  static const std::vector<PlatformEvent>& PhoneForegroundEvents();
  // Pushes `events` after `seconds` of real time, from the platform's timer
  // thread: the way back from a background in which no game code runs.
  static bool PushEventsAfter(double seconds, std::vector<PlatformEvent> events);
  // A key press or release; `repeat` marks the auto-repeat of a held key.
  static bool PushKeyEvent(KeyCode key, bool down, bool repeat = false);
  // A press or release of a phone's back key (Android's AC_BACK).
  static bool PushBackKeyEvent(bool down);
};

}  // namespace vd
