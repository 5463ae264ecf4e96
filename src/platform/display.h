// The surface frames are drawn to, and the platform's event pump.
//
// Open installs the Graphics backend and sets Screen to the drawable size in
// pixels. Headless: an offscreen software surface (1920x1080 unless the
// config gives a window size, which then sizes it) whose pixels are
// identical from run to run, no events. Windowed: a resizable, high-DPI
// aware window (its drawable, in pixels, is the Screen), sized by the config
// or else by FitWindowToDisplay; PumpEvents feeds Input and turns window changes into the
// engine's pause and focus notifications. One display at a time.
#pragma once

#include <cstdint>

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

  // Windowed: handles every pending platform event. Headless: nothing.
  static void PumpEvents();
  // How many times the window's events were read since it opened: several
  // logic frames may run between two reads when the loop catches up.
  static uint64_t pumpCount();
  // The window's close button (or the system) asked the app to quit.
  static bool closeRequested();
  // Minimised or hidden: nothing is shown, the app counts as paused.
  static bool paused();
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
  // dispatch as any other. Windowed only: returns false with no window or
  // when the queue refuses the event. Safe to call from another thread while
  // the main loop runs (a paused loop runs no game code to call it from).
  enum class PlatformEvent {
    Minimized,
    Restored,
    Maximized,
    Hidden,
    Shown,
    FocusLost,
    FocusGained,
    Close,
    Quit
  };
  static bool PushEvent(PlatformEvent event);
  // A key press or release; `repeat` marks the auto-repeat of a held key.
  static bool PushKeyEvent(KeyCode key, bool down, bool repeat = false);
};

}  // namespace vd
