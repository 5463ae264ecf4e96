// The world scene of a plain run: a camera, the creature registry and a
// freshly spawned population, with an optional statistics line printed to
// standard output every few seconds of game time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/component.h"

namespace vd {

struct WorldSceneOptions {
  int32_t red = 10;
  int32_t green = 10;
  int32_t yellow = 10;
  int32_t trees = 10;
  double statsEvery = 0;  // seconds of game time; 0 prints nothing
};

// Builds the scene's objects; call from a scene builder.
void BuildWorldScene(const WorldSceneOptions& options);

// The registry's statistics text on one line, with the game time and the
// food chain's running totals.
std::string StatsLine(double gameTime);

// Prints StatsLine every `interval` seconds of game time.
class StatsPrinter : public Component {
 public:
  double interval = 10;
  void Update() override;
  // A last line when the run ends between two regular ones (a game that ended
  // stops the clock, and with it the regular lines).
  void OnApplicationQuit() override;

 private:
  int64_t printed_ = 0;
};

}  // namespace vd
