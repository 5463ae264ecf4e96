// Scripted playtests: a command file run against the live game.
//
// A developer tool of the app, like the control gallery: it drives the game
// only through the engine's public surface, and nothing below the app
// includes it.
//
// One command a line; '#' starts a comment line; arguments are separated by
// spaces, and a command's last text argument takes the rest of the line
// (with \n for a line break and \\ for a backslash; a path takes the same
// escapes). Coordinates are in the
// 1920x1080 reference with the origin at the bottom-left, scaled to the
// screen. Input goes through Input::Feed*, so presses take the same road as
// a finger's: Input, the event system, the controls.
//
// The commands (this list is CommandList(), made from the command table in
// playtest.cpp; a test fails when the two differ):
//
//   wait SECONDS                 unscaled seconds of frames
//   wait-for SECONDS PATH        frames until an active object is at PATH;
//                                fails when none is there after SECONDS
//   frames N                     N frames
//   click PATH                   a finger tap at the centre of the object
//   tap X Y                      a finger tap at (X, Y)
//   longpress X Y SECONDS        a finger held at (X, Y)
//   drag X1 Y1 X2 Y2 SECONDS     a finger moved from (X1, Y1) to (X2, Y2)
//   pinch X Y FROM_DISTANCE TO_DISTANCE SECONDS
//                                two fingers either side of (X, Y), moved
//                                from one distance apart to the other
//   key NAME                     press and release (KeyCodeFromName names);
//                                "LeftControl+D" holds the keys together
//   type TEXT                    text typed as on a keyboard
//   expect-exists PATH           an object is at PATH, active or not
//   expect-active PATH           the object at PATH is active
//   expect-inactive PATH         the object at PATH is inactive
//   expect-missing PATH          nothing at PATH (objects being destroyed
//                                count as gone)
//   expect-text PATH TEXT        the object's text or its first text child's
//   expect-text-has PATH TEXT    that text holds TEXT
//   screenshot FILE              the frame on the screen, as a PNG
//   dump-ui                      every UI element: path, rect, activity, text
//   expect-url TEXT              the last web address the game asked to
//                                open was TEXT (a scripted run only records
//                                them; no browser opens)
//   open-panel NAME              the main scene's open operation of the panel
//                                whose root is NAME ("RandomEventsPanel")
//   mark-camera                  remembers the camera's position
//   expect-camera-moved DX DY TOLERANCE
//                                the camera moved by (DX, DY) world units
//                                since mark-camera, within TOLERANCE
//   expect-zoom MIN MAX          the camera's orthographic size is in range
//   tap-creature                 a tap on the living creature nearest the
//                                screen's centre that no UI element covers
//                                (fails when none is shown)
//   longpress-creature SECONDS   the same finger, held for SECONDS
//   monkey SEED STEPS NAMES      up to STEPS gestures of a seeded touch-only
//                                player (touch_monkey.h): mostly taps on
//                                reachable controls, those never pressed
//                                first, and free taps, holds, drags, pinches,
//                                creature taps, text and back keys that do not
//                                quit; it stops early once every one of the
//                                space-separated NAMES (may be none) has been
//                                seen open as a panel or pressed as a control,
//                                then prints what it opened and pressed
//   console LINE                 a developer console command
//                                ("DebugCommands.AddDNA(50)"); fails when
//                                the line does not run
//   expect-sound MIN MAX         the peak of what the mixer plays over a
//                                tenth of a second (real time) is in range,
//                                after 0.4 s for short effects to die away
//   expect-track N               the music channel holds track N
//   expect-figure N PATH NAME    the N-th (from 1) whole number in the text
//                                at PATH is the simulation's own figure NAME:
//                                red, green, yellow, trees, fruit, eggs,
//                                red-eggs ... (the details panel's counts),
//                                kills, eggs-eaten, hatched (the food chain's
//                                totals), deaths, aged, killed, starved, each
//                                also of one species ("killed-green"; from
//                                the death lines logged since the script
//                                started), followed (the selected creature's
//                                number), seed (the world's play seed)
//   background SECONDS           the app goes to the background with a
//                                phone's events (focus lost, minimised, will
//                                and did enter background) and comes back
//                                with the foreground ones after SECONDS of
//                                real time; no frame runs meanwhile
//   log TEXT                     TEXT on the standard output
//   quit                         ends the run with exit code 0
//
// The whole file is checked before the first command runs. A failed
// expectation or a bad line stops the run with exit code 1, naming the line
// and the reason. At the end of the file a headless run quits; a windowed
// one keeps running.
#pragma once

#include <string>
#include <vector>

namespace vd {

class GameObject;

class PlaytestScript {
 public:
  // Reads and checks the file and starts running it from the next frame.
  // False (with the reason in `error`) when it cannot be read or is invalid.
  static bool Start(const std::string& path, bool quitAtEnd, std::string* error = nullptr);
  // The same for script text (tests).
  static bool StartText(const std::string& text, const std::string& name, bool quitAtEnd,
                        std::string* error = nullptr);
  static bool running();
  static void Stop();

  // An object by name path ("Canvas/StartPanel/RightArrow"), active or not;
  // active objects first.
  static GameObject* FindPath(const std::string& path);
  // The UI dump: one line per element of every canvas.
  static std::vector<std::string> DumpUI();
  // Every command with its arguments and what it does, a line or more each,
  // from the command table: the list at the top of this file.
  static std::string CommandList();
};

}  // namespace vd
