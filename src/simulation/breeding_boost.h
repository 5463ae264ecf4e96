// BreedingBoost: the timed breeding boost that creatures read when they draw
// their breeding chance (Creature::BreedingChance doubles it while the boost
// runs). Whatever sells the boost derives from this, provides itself as the
// BreedingBoostSource, and runs BreedingBoostEffect on its own routines, so
// the boost ends with its seller (a world's shop leaves with the visit).
//
// The boost runs on game time: a paused world keeps it, a faster one uses it
// up sooner. While one runs, a second start moves the end time on, but the
// first routine to finish ends the boost, even if a later start would have
// lasted longer.
#pragma once

#include "platform/routine.h"
#include "simulation/simulation_services.h"

namespace vd {

class BreedingBoost : public BreedingBoostSource {
 public:
  bool isBreedingBoostActive = false;
  double boostEndTime = 0;  // game time at which the boost runs out

  bool IsBreedingBoostActive() const override;

 protected:
  ~BreedingBoost() override = default;
  // Switches the boost on for `duration` seconds of game time.
  Routine BreedingBoostEffect(float duration);
  // Told when a boost has run out (after the switch is off).
  virtual void OnBreedingBoostEnded() {}
};

}  // namespace vd
