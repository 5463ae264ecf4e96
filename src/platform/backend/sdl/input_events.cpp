// SdlInputEvents: the event-to-feed mapping. Keys go by SDL key code (the
// symbol on the key in the active layout). Mouse events that SDL makes up
// from touches are ignored: fingers arrive as finger events and the Input
// layer makes the first one the primary pointer itself.
#include "platform/backend/sdl/input_events.h"

#include <algorithm>

namespace vd {

KeyCode KeyCodeFromSdl(SDL_Keycode key) {
  auto offset = [](KeyCode first, int i) {
    return static_cast<KeyCode>(static_cast<int>(first) + i);
  };
  if (key >= SDLK_a && key <= SDLK_z) return offset(KeyCode::A, key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return offset(KeyCode::Alpha0, key - SDLK_0);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return offset(KeyCode::Keypad1, key - SDLK_KP_1);
  if (key >= SDLK_F1 && key <= SDLK_F12) return offset(KeyCode::F1, key - SDLK_F1);
  switch (key) {
    case SDLK_KP_0:
      return KeyCode::Keypad0;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    default:
      return KeyCode::None;
  }
}

void SdlInputEvents::SetSizes(int windowW, int windowH, int drawableW, int drawableH) {
  windowW_ = std::max(1, windowW), windowH_ = std::max(1, windowH);
  drawableW_ = std::max(1, drawableW), drawableH_ = std::max(1, drawableH);
}

Vector2 SdlInputEvents::FromWindow(float x, float y) const {
  float px = x * static_cast<float>(drawableW_) / static_cast<float>(windowW_);
  float py = y * static_cast<float>(drawableH_) / static_cast<float>(windowH_);
  // The top pixel row is height - 1, the bottom one 0.
  return {std::clamp(px, 0.0f, drawableW_ - 1.0f),
          std::clamp(drawableH_ - 1.0f - py, 0.0f, drawableH_ - 1.0f)};
}

Vector2 SdlInputEvents::FromNormalized(float x, float y) const {
  return {std::clamp(x, 0.0f, 1.0f) * (drawableW_ - 1.0f),
          (1.0f - std::clamp(y, 0.0f, 1.0f)) * (drawableH_ - 1.0f)};
}

int SdlInputEvents::FingerId(SDL_FingerID id, bool allocate) {
  for (const Finger& f : fingers_)
    if (f.sdl == id) return f.id;
  if (!allocate) return -1;
  int next = 0;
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

bool SdlInputEvents::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) return true;
      Input::FeedKey(KeyCodeFromSdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      return true;
    case SDL_TEXTINPUT:
      Input::FeedText(e.text.text);
      return true;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      Vector2 p = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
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
        if (button != 0 || mouseFingerDown_ == down) return true;
        mouseFingerDown_ = down;
        Input::FeedTouch(0, down ? TouchPhase::Began : TouchPhase::Ended, p);
        return true;
      }
      Input::FeedMousePosition(p);
      Input::FeedMouseButton(button, down);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      float steps = e.wheel.preciseY;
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
      if (id >= 0)
        Input::FeedTouch(id, TouchPhase::Moved, FromNormalized(e.tfinger.x, e.tfinger.y));
      return true;
    }
    case SDL_FINGERUP: {
      int id = FingerId(e.tfinger.fingerId, false);
      if (id >= 0)
        Input::FeedTouch(id, TouchPhase::Ended, FromNormalized(e.tfinger.x, e.tfinger.y));
      FreeFinger(e.tfinger.fingerId);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vd
