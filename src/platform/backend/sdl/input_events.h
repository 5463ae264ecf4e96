// Turning SDL's keyboard, mouse, wheel, finger and text events into Input
// feeds. Positions become drawable pixels with the origin at the
// bottom-left; SDL fingers get small ids, the lowest free one first, as
// phones number them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/input.h"

namespace vd {

KeyCode KeyCodeFromSdl(SDL_Keycode key);
// The inverse (SDLK_UNKNOWN for KeyCode::None); keypad Enter comes back as Return.
SDL_Keycode SdlKeyFromKeyCode(KeyCode key);

class SdlInputEvents {
 public:
  // The mouse acts as finger 0 (and not as a mouse) when `mouseIsFinger`.
  explicit SdlInputEvents(bool mouseIsFinger) : mouseIsFinger_(mouseIsFinger) {}

  // Window size in points and drawable size in pixels, for the conversion.
  void SetSizes(int windowW, int windowH, int drawableW, int drawableH);
  // Returns true when the event was an input event.
  bool Handle(const SDL_Event& e);

 private:
  Vector2 FromWindow(float x, float y) const;
  Vector2 FromNormalized(float x, float y) const;
  int FingerId(SDL_FingerID id, bool allocate);
  void FreeFinger(SDL_FingerID id);

  bool mouseIsFinger_;
  bool mouseFingerDown_ = false;
  int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
  struct Finger {
    SDL_FingerID sdl;
    int id;
  };
  std::vector<Finger> fingers_;
};

}  // namespace vd
