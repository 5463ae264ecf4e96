// Keyboard, mouse and touch state for the current logic frame.
//
// The platform backend feeds events as they arrive (Feed*); BeginFrame, run
// before each logic frame, turns them into this frame's state, so "pressed
// this frame" and "released this frame" hold for exactly one frame each,
// even when a press and its release both arrived between two frames.
// A release that arrives in the same gap as its press is held back one frame,
// so code that polls GetKey/GetMouseButton still sees the press.
// Positions are screen pixels with the origin at the bottom-left. The first
// finger down is also the primary pointer (mouse button 0 and position), as
// phones report it; it stays the primary until it lifts, and only a finger
// that goes down after that can become the next one.
// Text input is off until a text field asks for it (StartTextInput), so
// typing into the game does not raise an on-screen keyboard or an IME.
// While a text field has focus, and through the frame in which it loses it,
// the game's key queries (GetKey, GetKeyDown, GetKeyUp) read every key as
// up: what is typed never fires a shortcut (speed, zoom, cheats, camera),
// whoever asks. The focused field reads the keys through the editing queries
// (GetEditKey, GetEditKeyDown), which always see them.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"

namespace vd {

enum class KeyCode {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Escape, Space, Tab, Return, Backspace, Delete, Home, End,
  LeftArrow, RightArrow, UpArrow, DownArrow,
  LeftControl, RightControl, LeftShift, RightShift,
  Count
};

// Parses names such as "A", "Space", "F11", "LeftArrow", "Alpha1", "Escape";
// "AC_Back", a phone's back key, is Escape as the platform delivers it.
KeyCode KeyCodeFromName(const std::string& name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // The game's view of the keyboard: nothing is pressed while typing.
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  // The text field's view: the keys as they are, typing or not.
  static bool GetEditKey(KeyCode k);
  static bool GetEditKeyDown(KeyCode k);
  // A text field has focus now or had it when this frame began.
  static bool typing();

  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();
  static float mouseScrollDelta();  // wheel steps this frame, positive away from the user

  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  // Text typed this frame (IME included), UTF-8.
  static const std::string& inputString();
  // A text field has focus: deliver typed text (and show the IME / on-screen
  // keyboard where there is one).
  static void StartTextInput();
  static void StopTextInput();
  static bool textInputActive();

  // Backend and playtest side.
  static void FeedKey(KeyCode k, bool down);
  static void FeedMouseButton(int button, bool down);
  static void FeedMousePosition(Vector2 p);
  static void FeedScroll(float steps);
  static void FeedTouch(int fingerId, TouchPhase phase, Vector2 position);
  static void FeedText(const std::string& utf8);
  // Events fed so far, of any kind: a change tells that the player did
  // something since it was last read.
  static uint64_t fedCount();
  static void BeginFrame();
  static void Reset();
  // The backend switches the platform's text input on and off through this.
  static void SetTextInputHandler(void (*handler)(bool active));
};

}  // namespace vd
