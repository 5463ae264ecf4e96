// TouchMonkey: a seeded player who only has fingers, the on-screen keyboard
// and the back key, for the playtests' `monkey` command.
//
// Blind random taps seldom find a panel's inner controls, so most of its
// gestures go to a control a finger can reach now (interactable, and the
// topmost thing at its centre), preferring the controls it has not pressed
// yet on the screen shown and then those whose press uncovered controls
// still unpressed (the way back into a world it left, say); the rest are
// taps, long presses, drags and pinches anywhere, taps and long presses on
// a creature,
// text for an empty focused field (a player types a name once: the
// on-screen keyboard's erase key is a key, which this player never sends),
// short waits, and the back key. Back is sent only when it would close a
// panel or let a creature go: at the root it quits the game, which would
// end the run. A rewarded video is mostly watched (for ten seconds at
// most), as a player after the reward would.
//
// It remembers what it saw open after every gesture (see Observe) and what
// it pressed, and says both in Report(), so a test can check that the run
// reached every screen.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/math.h"

namespace vd {

struct MonkeyGesture {
  enum class Kind { Tap, LongPress, Drag, Pinch, TapCreature, LongPressCreature, Text, Back, Wait };
  Kind kind = Kind::Wait;
  Vector2 from, to;  // screen pixels; a pinch's fingers go from `from` to `to` and mirror round `centre`
  Vector2 centre;
  int frames = 0;     // how long the finger is held or moved; a wait's length
  std::string text;   // Text
  std::string aimed;  // the control's path, when the gesture is aimed at one
};

class TouchMonkey {
 public:
  explicit TouchMonkey(uint32_t seed) : rng_(seed) {}

  // The next gesture, chosen from what is on the screen now.
  MonkeyGesture Next();
  // Notes the screens and panels open now: each open modal panel, and each
  // active element named "…Panel" or "…Dialog" right under a root canvas.
  void Observe();

  // Whether each name is that of a panel seen open or of a control pressed
  // (its path or the path's last part).
  bool Reached(const std::vector<std::string>& names) const;
  const std::set<std::string>& opened() const { return opened_; }
  const std::map<std::string, int>& pressed() const { return pressed_; }
  // "monkey: N gestures, …; pressed P of S controls seen", then
  // "monkey opened: NAME NAME …" (sorted), then a line "monkey pressed PATH"
  // for each control pressed (a line break in a name written as \n).
  std::string Report() const;

 private:
  struct Control {
    std::string path;
    std::string key;  // the screen it is on, and its path
    Vector2 centre;
  };
  std::vector<Control> Reachable() const;
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  Vector2 AnyPoint();

  std::mt19937 rng_;
  std::set<std::string> opened_;
  std::map<std::string, int> pressed_;  // path -> times aimed at
  std::set<std::string> seen_;          // every control path reachable at some step
  // By key: the controls pressed, and those that came into reach after
  // each press, over the run.
  std::set<std::string> pressedOnScreen_;
  std::map<std::string, std::set<std::string>> uncovered_;
  std::set<std::string> reachableBefore_;
  std::string lastAimed_;
  bool inVideo_ = false, watchingVideo_ = false;
  int videoWaits_ = 0;
  std::map<MonkeyGesture::Kind, int> kinds_;
  int gestures_ = 0;
};

}  // namespace vd
