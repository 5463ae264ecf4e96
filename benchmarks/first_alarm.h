// The first alarm of the busy world with every skill: from the frame in
// which the first green sees a predator and raises the alarm until the herd
// has stopped starting to run (no new stampede for a few turns), the
// slowest simulation step, and how many tellings the alarms cost.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "groups/group_coordinator.h"
#include "groups/species_group_behaviors.h"
#include "scale_scenario.h"

namespace vd::bench {

struct FirstAlarmRun {
  int firstFrame = -1;     // the frame of the first alarm, counted from the first
  double firstMs = 0;      // its step time
  double maxMs = 0;        // the slowest step from it until the herd had run
  int frames = 0;          // those frames
  int64_t deliveries = 0;  // signals received meanwhile
  int64_t stampedes = 0;   // greens that started running meanwhile
  int64_t inGroups = 0;    // coordinators at work at the first alarm
  int64_t turnLength = 0;  // frames between two turns then
};

// Runs the world of `n` until its first alarm has spread (or `limit`
// frames have passed).
inline FirstAlarmRun RunFirstAlarm(int n, uint64_t seed, int limit = 3600) {
  BuildScaleWorld(n, seed, true);
  FirstAlarmRun run;
  int lastStart = 0;
  int64_t signalsBefore = 0, stampedesBefore = 0;
  for (int f = 0; f < limit; ++f) {
    const GroupEventCounts before = GroupEvents();
    const auto t0 = std::chrono::steady_clock::now();
    Engine::Step();
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const GroupEventCounts& now = GroupEvents();
    if (run.firstFrame < 0) {
      if (now.watches == before.watches) continue;
      run.firstFrame = lastStart = f;
      run.firstMs = ms;
      run.inGroups = GroupBehaviorCoordinator::Working();
      run.turnLength = GroupBehaviorCoordinator::TurnLength();
      signalsBefore = before.signals;
      stampedesBefore = before.stampedes;
    }
    run.maxMs = std::max(run.maxMs, ms);
    if (now.stampedes != before.stampedes) lastStart = f;
    // Settled: nobody started running for three turns.
    if (f - lastStart > 3 * GroupBehaviorCoordinator::TurnLength() + 2) break;
  }
  const GroupEventCounts& end = GroupEvents();
  run.frames = lastStart - run.firstFrame + 1;
  run.deliveries = end.signals - signalsBefore;
  run.stampedes = end.stampedes - stampedesBefore;
  return run;
}

}  // namespace vd::bench
