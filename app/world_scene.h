// The game scene of a plain run: a camera, the save managers, the game-over
// screen, and the first world of the registry entered at once (a new one with
// the numbers its world manager picks, unless the command line replaces
// them), with an optional statistics line printed to standard output every
// few seconds of game time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/component.h"
#include "worlds/world_manager.h"

namespace vd {

struct WorldSceneOptions {
  StartOverrides counts;        // --red, --green, --yellow, --trees
  double statsEvery = 0;        // seconds of game time; 0 prints nothing
  bool saveEveryFrame = false;  // crash-safety testing of the save files
};

// Builds the scene's objects and enters the first world; call from a scene
// builder.
void BuildWorldScene(const WorldSceneOptions& options);
// Enters the first world of the registry; false when it holds none.
bool EnterFirstWorld(WorldManager& worlds);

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
