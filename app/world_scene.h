// The main scene "GameScene" as the app builds it: the scene's controller
// GameScene (camera, world manager, main screens on its first frame), the
// game-over screen, the in-world screens (HUD, start-world dialog, toasts),
// and the command line's extras: a statistics line printed to standard output
// every few seconds of game time, the save stress driver, and, for the
// non-interactive runs that give a start number, the first world of the
// registry entered on the first frame (a new one at once, without the
// start-world dialog, with the numbers its world manager picks, each given
// number replacing its own). A seed given on the command line replaces every
// world's own seed for the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/component.h"
#include "worlds/world_manager.h"

namespace vd {

struct WorldSceneOptions {
  StartOverrides counts;        // --red, --green, --yellow, --trees
  double statsEvery = 0;        // seconds of game time; 0 prints nothing
  bool saveEveryFrame = false;  // crash-safety testing of the save files
  std::optional<uint64_t> seed;  // --seed: every world of the run is played from it
  // The first world entered at start-up runs at this index of the speed
  // buttons' options (--speed), and with every skill bought (--every-skill).
  std::optional<int32_t> speedIndex;
  bool everySkill = false;
  // Any start number given: a run nobody sits at, which enters the first
  // world at once and counts the privacy consent as given and the tutorial
  // as done, for itself only.
  bool EntersFirstWorld() const {
    return counts.red || counts.green || counts.yellow || counts.trees;
  }
};

// Builds the scene's objects; call from the scene's builder.
void BuildWorldScene(const WorldSceneOptions& options);
// Enters the first world of the registry; false when it holds none.
bool EnterFirstWorld(WorldManager& worlds);

// The registry's statistics text on one line, with the game time and the
// food chain's running totals.
std::string StatsLine(double gameTime);

// Prints StatsLine every `interval` seconds of game time, and the frame
// probe's figures of the period when it is on.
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
