// SdlInputEvents: the event-to-feed mapping. Keys go by SDL key code (the
// symbol on the key in the active layout). Mouse events that SDL makes up
// from touches are ignored: fingers arrive as finger events and the Input
// layer makes the first one the primary pointer itself.
#include "platform/backend/sdl/input_events.h"

#include <algorithm>

namespace vd {

namespace {

// Keys outside the lettered, numbered and function-key runs. The first row
// for a KeyCode is the key SdlKeyFromKeyCode gives back.
struct KeyPair {
  SDL_Keycode sdl;
  KeyCode key;
};
// Keypad 0 needs its own row because SDL numbers it after keypad 9, outside the 1 to 9 run. Row
// order matters for Return and Escape, which each appear twice.
constexpr KeyPair kSingleKeys[] = {
    {SDLK_KP_0, KeyCode::Keypad0},        {SDLK_ESCAPE, KeyCode::Escape},
    {SDLK_SPACE, KeyCode::Space},         {SDLK_TAB, KeyCode::Tab},
    {SDLK_RETURN, KeyCode::Return},       {SDLK_KP_ENTER, KeyCode::Return},
    {SDLK_BACKSPACE, KeyCode::Backspace}, {SDLK_DELETE, KeyCode::Delete},
    {SDLK_HOME, KeyCode::Home},           {SDLK_END, KeyCode::End},
    {SDLK_LEFT, KeyCode::LeftArrow},      {SDLK_RIGHT, KeyCode::RightArrow},
    {SDLK_UP, KeyCode::UpArrow},          {SDLK_DOWN, KeyCode::DownArrow},
    {SDLK_LCTRL, KeyCode::LeftControl},   {SDLK_RCTRL, KeyCode::RightControl},
    {SDLK_LSHIFT, KeyCode::LeftShift},    {SDLK_RSHIFT, KeyCode::RightShift},
    // A phone's back key is Escape to the game: one handler answers both.
    {SDLK_AC_BACK, KeyCode::Escape},
};

// Runs of consecutive codes on both sides.
struct KeyRun {
  // Both ends are inclusive; `key` is the KeyCode that `first` maps to.
  SDL_Keycode first, last;
  KeyCode key;
};
// The function keys stop at F12 because SDL's code for F13 does not follow on from it.
constexpr KeyRun kKeyRuns[] = {
    {SDLK_a, SDLK_z, KeyCode::A},
    {SDLK_0, SDLK_9, KeyCode::Alpha0},
    {SDLK_KP_1, SDLK_KP_9, KeyCode::Keypad1},
    {SDLK_F1, SDLK_F12, KeyCode::F1},
};

}  // namespace

// The offset into a run carries over: SDLK_c is 2 past SDLK_a, so it gives KeyCode::A + 2. A key
// in neither table gives None.
KeyCode KeyCodeFromSdl(SDL_Keycode key) {
  for (const KeyRun& r : kKeyRuns)
    if (key >= r.first && key <= r.last)
      return static_cast<KeyCode>(static_cast<int>(r.key) + (key - r.first));
  for (const KeyPair& p : kSingleKeys)
    if (p.sdl == key) return p.key;
  return KeyCode::None;
}

// Same tables read backwards: Alpha0 + 7 lies within the 0 to 9 run and gives SDLK_0 + 7, which is
// SDLK_7.
SDL_Keycode SdlKeyFromKeyCode(KeyCode key) {
  const int k = static_cast<int>(key);
  for (const KeyRun& r : kKeyRuns) {
    const int first = static_cast<int>(r.key);
    if (k >= first && k <= first + (r.last - r.first)) return r.first + (k - first);
  }
  for (const KeyPair& p : kSingleKeys)
    if (p.key == key) return p.sdl;
  return SDLK_UNKNOWN;
}

// At least 1 each, so FromWindow never divides by zero and the upper clamp bounds never fall below
// 0.
void SdlInputEvents::SetSizes(int windowW, int windowH, int drawableW, int drawableH) {
  windowW_ = std::max(1, windowW), windowH_ = std::max(1, windowH);
  drawableW_ = std::max(1, drawableW), drawableH_ = std::max(1, drawableH);
}

// Scales points to pixels, then flips y. With a 400-point window on an 800-pixel drawable, y = 100
// becomes 200 and then 799 - 200 = 599.
Vector2 SdlInputEvents::FromWindow(float x, float y) const {
  float px = x * static_cast<float>(drawableW_) / static_cast<float>(windowW_);
  float py = y * static_cast<float>(drawableH_) / static_cast<float>(windowH_);
  // The top pixel row is height - 1, the bottom one 0.
  return {std::clamp(px, 0.0f, drawableW_ - 1.0f),
          std::clamp(drawableH_ - 1.0f - py, 0.0f, drawableH_ - 1.0f)};
}

// SDL gives finger positions as 0 to 1 from the top-left. On an 800-pixel height, y = 0 gives 799
// and y = 1 gives 0.
Vector2 SdlInputEvents::FromNormalized(float x, float y) const {
  return {std::clamp(x, 0.0f, 1.0f) * (drawableW_ - 1.0f),
          (1.0f - std::clamp(y, 0.0f, 1.0f)) * (drawableH_ - 1.0f)};
}

// A finger already listed keeps its id. With `allocate` false an unknown one gives -1, which
// callers must check before feeding a touch.
int SdlInputEvents::FingerId(SDL_FingerID id, bool allocate) {
  for (const Finger& f : fingers_)
    if (f.sdl == id) return f.id;
  if (!allocate) return -1;
  int next = 0;
  // Tries 0, 1, 2 and so on until no finger holds the number: with 0 and 2 taken it stops at 1.
  // The break skips the increment, so `next` is the free id.
  for (bool taken = true; taken; ++next) {
    taken = false;
    for (const Finger& f : fingers_) taken |= f.id == next;
    if (!taken) break;
  }
  fingers_.push_back({id, next});
  return next;
}

void SdlInputEvents::FreeFinger(SDL_FingerID id) {
  std::erase_if(fingers_, [id](const Finger& f) { return f.sdl == id; });
}

// True means the event was of an input kind, even when it is dropped here, as repeats and
// touch-made mouse events are.
bool SdlInputEvents::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // A held key feeds one press; repeated characters still arrive through SDL_TEXTINPUT.
      if (e.key.repeat) return true;
      Input::FeedKey(KeyCodeFromSdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      return true;
    case SDL_TEXTINPUT:
      Input::FeedText(e.text.text);
      return true;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      Vector2 p = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      // As a finger, the mouse feeds movement only while its button is held, since a finger has no
      // hover.
      if (!mouseIsFinger_)
        Input::FeedMousePosition(p);
      else if (mouseFingerDown_)
        Input::FeedTouch(0, TouchPhase::Moved, p);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      Vector2 p = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      int button = -1;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT:
          button = 0;
          break;
        case SDL_BUTTON_RIGHT:
          button = 1;
          break;
        case SDL_BUTTON_MIDDLE:
          button = 2;
          break;
        case SDL_BUTTON_X1:
          button = 3;
          break;
        case SDL_BUTTON_X2:
          button = 4;
          break;
        default:
          return true;
      }
      if (mouseIsFinger_) {
        // Only the left button acts as the finger, and a press or release that changes nothing is
        // dropped, so Began and Ended alternate.
        if (button != 0 || mouseFingerDown_ == down) return true;
        mouseFingerDown_ = down;
        Input::FeedTouch(0, down ? TouchPhase::Began : TouchPhase::Ended, p);
        return true;
      }
      // Position goes first, so the button change is fed with the pointer already at the click.
      Input::FeedMousePosition(p);
      Input::FeedMouseButton(button, down);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      float steps = e.wheel.preciseY;
      // SDL reports flipped ("natural") scrolling with the sign reversed; negating gives one
      // direction for both settings.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      Input::FeedScroll(steps);
      return true;
    }
    case SDL_FINGERDOWN: {
      int id = FingerId(e.tfinger.fingerId, true);
      Input::FeedTouch(id, TouchPhase::Began, FromNormalized(e.tfinger.x, e.tfinger.y));
      return true;
    }
    case SDL_FINGERMOTION: {
      int id = FingerId(e.tfinger.fingerId, false);
      // Movement of a finger whose press was not seen has no id and is dropped.
      if (id >= 0)
        Input::FeedTouch(id, TouchPhase::Moved, FromNormalized(e.tfinger.x, e.tfinger.y));
      return true;
    }
    case SDL_FINGERUP: {
      int id = FingerId(e.tfinger.fingerId, false);
      if (id >= 0)
        Input::FeedTouch(id, TouchPhase::Ended, FromNormalized(e.tfinger.x, e.tfinger.y));
      // Freed only after Ended is fed, because the lookup above needs the entry; the number can
      // then go to the next finger.
      FreeFinger(e.tfinger.fingerId);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vd
