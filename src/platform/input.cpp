// Input state: events queue up between frames and BeginFrame folds them into
// the state of one logic frame.
//
// Invariants: a key or button is "down" in exactly one frame and "up" in
// exactly one later frame per press, whatever the timing of the events; a
// release queued in the same gap as its press (and everything after it for
// that key, button or finger) is carried over to the next frame. A touch
// that Ended or was Canceled is listed for one frame, then removed.
#include "platform/input.h"

#include <array>
#include <cctype>
#include <cstring>

#include "platform/engine_context_internal.h"

namespace vd {
namespace {

using engine_detail::InputState;
using engine_detail::kButtonCount;
using engine_detail::kKeyCount;
using Event = engine_detail::InputEvent;

InputState& S() { return engine_detail::Ctx().input; }

int KeyIndex(KeyCode k) {
  return static_cast<int>(k);
}
bool ValidKey(KeyCode k) {
  return k > KeyCode::None && k < KeyCode::Count;
}

const char* const kKeyNames[kKeyCount] = {
    "None",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "Alpha0",
    "Alpha1",
    "Alpha2",
    "Alpha3",
    "Alpha4",
    "Alpha5",
    "Alpha6",
    "Alpha7",
    "Alpha8",
    "Alpha9",
    "Keypad0",
    "Keypad1",
    "Keypad2",
    "Keypad3",
    "Keypad4",
    "Keypad5",
    "Keypad6",
    "Keypad7",
    "Keypad8",
    "Keypad9",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "Escape",
    "Space",
    "Tab",
    "Return",
    "Backspace",
    "Delete",
    "Home",
    "End",
    "LeftArrow",
    "RightArrow",
    "UpArrow",
    "DownArrow",
    "LeftControl",
    "RightControl",
    "LeftShift",
    "RightShift",
};

bool EqualsIgnoreCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

Touch* FindTouch(int fingerId) {
  for (Touch& t : S().touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

// Applies one finger event; returns false when it must wait for the next frame.
bool ApplyFinger(const Event& e) {
  InputState& s = S();
  Touch* t = FindTouch(e.code);
  switch (e.phase) {
    case TouchPhase::Began:
      if (t) {
        // Lifted and put down again in one gap: the new touch starts next frame.
        if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return false;
        return true;  // a duplicate Began for a finger already down
      }
      s.touches.push_back(Touch{e.code, e.position, Vector2{}, TouchPhase::Began});
      if (s.primaryFinger < 0) {
        s.primaryFinger = e.code;
        s.mouse = e.position;
        if (!s.buttonHeld[0]) s.buttonHeld[0] = s.buttonDown[0] = true;
      }
      return true;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      if (!t) return true;
      if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return false;
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      if (s.primaryFinger == e.code) s.mouse = e.position;
      return true;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      if (!t) return true;
      if (t->phase == TouchPhase::Began) return false;
      if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return true;
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      t->phase = e.phase;
      if (s.primaryFinger == e.code) {
        s.primaryFinger = -1;
        s.mouse = e.position;
        if (s.buttonHeld[0]) {
          s.buttonHeld[0] = false;
          s.buttonUp[0] = true;
        }
      }
      return true;
  }
  return true;
}

// Press/release of a key or button; returns false when it must wait.
template <size_t N>
bool ApplyPress(std::array<bool, N>& held, std::array<bool, N>& down, std::array<bool, N>& up,
                int i, bool pressed) {
  if (pressed) {
    if (held[static_cast<size_t>(i)]) return true;  // key repeat
    if (up[static_cast<size_t>(i)]) return false;   // released and pressed again in one gap
    held[static_cast<size_t>(i)] = down[static_cast<size_t>(i)] = true;
    return true;
  }
  if (!held[static_cast<size_t>(i)]) return true;
  if (down[static_cast<size_t>(i)]) return false;
  held[static_cast<size_t>(i)] = false;
  up[static_cast<size_t>(i)] = true;
  return true;
}

}  // namespace

KeyCode KeyCodeFromName(const std::string& name) {
  for (int i = 1; i < kKeyCount; ++i)
    if (EqualsIgnoreCase(name, kKeyNames[i])) return static_cast<KeyCode>(i);
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<KeyCode>(KeyIndex(KeyCode::Alpha0) + (name[0] - '0'));
  if (EqualsIgnoreCase(name, "Enter")) return KeyCode::Return;
  if (EqualsIgnoreCase(name, "Esc") || EqualsIgnoreCase(name, "AC_Back")) return KeyCode::Escape;
  return KeyCode::None;
}

bool Input::GetKey(KeyCode k) {
  return !S().typing && GetEditKey(k);
}
bool Input::GetKeyDown(KeyCode k) {
  return !S().typing && GetEditKeyDown(k);
}
bool Input::GetKeyUp(KeyCode k) {
  return !S().typing && ValidKey(k) && S().keyUp[KeyIndex(k)];
}
bool Input::GetEditKey(KeyCode k) {
  return ValidKey(k) && S().keyHeld[KeyIndex(k)];
}
bool Input::GetEditKeyDown(KeyCode k) {
  return ValidKey(k) && S().keyDown[KeyIndex(k)];
}
bool Input::typing() {
  return S().typing;
}

bool Input::GetMouseButton(int b) {
  return b >= 0 && b < kButtonCount && S().buttonHeld[static_cast<size_t>(b)];
}
bool Input::GetMouseButtonDown(int b) {
  return b >= 0 && b < kButtonCount && S().buttonDown[static_cast<size_t>(b)];
}
bool Input::GetMouseButtonUp(int b) {
  return b >= 0 && b < kButtonCount && S().buttonUp[static_cast<size_t>(b)];
}
Vector2 Input::mousePosition() {
  return S().mouse;
}
float Input::mouseScrollDelta() {
  return S().scroll;
}

int Input::touchCount() {
  return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
  const auto& t = S().touches;
  if (index < 0 || static_cast<size_t>(index) >= t.size()) return Touch{};
  return t[static_cast<size_t>(index)];
}
const std::vector<Touch>& Input::touches() {
  return S().touches;
}
const std::string& Input::inputString() {
  return S().text;
}

void Input::StartTextInput() {
  InputState& s = S();
  if (s.textActive) return;
  s.textActive = true;
  s.typing = true;
  if (s.textHandler) s.textHandler(true);
}
void Input::StopTextInput() {
  InputState& s = S();
  if (!s.textActive) return;
  s.textActive = false;
  if (s.textHandler) s.textHandler(false);
}
bool Input::textInputActive() {
  return S().textActive;
}
void Input::SetTextInputHandler(void (*handler)(bool)) {
  S().textHandler = handler;
}

void Input::FeedKey(KeyCode k, bool down) {
  if (!ValidKey(k)) return;
  ++S().fed;
  S().queue.push_back(Event{Event::Key, KeyIndex(k), down, TouchPhase::Began, {}});
}
void Input::FeedMouseButton(int button, bool down) {
  if (button < 0 || button >= kButtonCount) return;
  ++S().fed;
  S().queue.push_back(Event{Event::Button, button, down, TouchPhase::Began, {}});
}
void Input::FeedMousePosition(Vector2 p) {
  ++S().fed;
  S().queue.push_back(Event{Event::MousePosition, 0, false, TouchPhase::Began, p});
}
void Input::FeedScroll(float steps) {
  ++S().fed;
  S().pendingScroll += steps;
}
void Input::FeedTouch(int fingerId, TouchPhase phase, Vector2 position) {
  ++S().fed;
  S().queue.push_back(Event{Event::Finger, fingerId, false, phase, position});
}
void Input::FeedText(const std::string& utf8) {
  ++S().fed;
  S().pendingText += utf8;
}

uint64_t Input::fedCount() {
  return S().fed;
}

void Input::BeginFrame() {
  InputState& s = S();
  // A field that lost focus last frame took that frame's keys with it.
  s.typing = s.textActive;
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  s.buttonDown.fill(false);
  s.buttonUp.fill(false);
  s.scroll = s.pendingScroll;
  s.pendingScroll = 0;
  s.text.swap(s.pendingText);
  s.pendingText.clear();
  std::erase_if(s.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vector2{};
  }

  // Once one event of a key, button or finger waits, the later ones of the
  // same source wait too, so their order survives.
  std::array<bool, kKeyCount> keyWaits{};
  std::array<bool, kButtonCount> buttonWaits{};
  bool anyButtonWaits = false;  // also: a mouse move waits
  auto fingerWaits = [&](int id) {
    for (const Event& c : s.carry)
      if (c.kind == Event::Finger && c.code == id) return true;
    return false;
  };
  s.carry.clear();
  // A release still queued for a button pressed this frame will wait, so the
  // moves before it wait as well: the click is seen where it happened.
  auto releaseWillWait = [&](size_t from) {
    for (size_t j = from; j < s.queue.size(); ++j) {
      const Event& later = s.queue[j];
      if (later.kind == Event::Button && !later.down &&
          s.buttonDown[static_cast<size_t>(later.code)])
        return true;
    }
    return false;
  };
  for (size_t qi = 0; qi < s.queue.size(); ++qi) {
    const Event& e = s.queue[qi];
    bool applied = true;
    switch (e.kind) {
      case Event::Key: {
        size_t i = static_cast<size_t>(e.code);
        applied = !keyWaits[i] && ApplyPress(s.keyHeld, s.keyDown, s.keyUp, e.code, e.down);
        if (!applied) keyWaits[i] = true;
        break;
      }
      case Event::Button: {
        size_t i = static_cast<size_t>(e.code);
        applied =
            !buttonWaits[i] && ApplyPress(s.buttonHeld, s.buttonDown, s.buttonUp, e.code, e.down);
        if (!applied) buttonWaits[i] = anyButtonWaits = true;
        break;
      }
      case Event::MousePosition:
        // A click keeps the position it happened at until its release is seen.
        applied = !anyButtonWaits && !releaseWillWait(qi + 1);
        if (applied)
          s.mouse = e.position;
        else
          anyButtonWaits = true;
        break;
      case Event::Finger:
        applied = !fingerWaits(e.code) && ApplyFinger(e);
        break;
    }
    if (!applied) s.carry.push_back(e);
  }
  s.queue.swap(s.carry);
  s.carry.clear();
}

void Input::Reset() {
  InputState& s = S();
  auto handler = s.textHandler;
  bool wasActive = s.textActive;
  s = InputState{};
  s.textHandler = handler;
  if (wasActive && handler) handler(false);
}

}  // namespace vd
