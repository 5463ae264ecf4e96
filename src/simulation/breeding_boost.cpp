/*
 * Switches a breeding boost on for a set game time, then off again through a waiting routine.
 */
#include "simulation/breeding_boost.h"

#include <cmath>

#include "platform/log.h"
#include "platform/time.h"

namespace vd {

bool BreedingBoost::IsBreedingBoostActive() const {
  // The time test ends the boost on time even before the routine resumes.
  return isBreedingBoostActive && Time::timeAsDouble() < boostEndTime;
}

Routine BreedingBoost::BreedingBoostEffect(float duration) {
  isBreedingBoostActive = true;
  boostEndTime = Time::timeAsDouble() + duration;
  Log::Info("繁殖加速效果已激活，持续{0}分钟", static_cast<int>(std::lround(duration / 60)));
  co_await WaitSeconds(duration);
  isBreedingBoostActive = false;
  OnBreedingBoostEnded();
}

}  // namespace vd
