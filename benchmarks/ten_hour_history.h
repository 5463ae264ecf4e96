// A world's chronicle after ten hours of play: a sample every two game
// seconds, the counts drifting in a slow wave, and a random event started
// or ended every minute.
#pragma once

#include "worlds/population_history.h"

namespace vd::bench {

inline constexpr float kTenHours = 10 * 3600;

inline PopulationHistory TenHourHistory() {
  PopulationHistory h;
  float t = 0;
  for (int i = 0; t < kTenHours; ++i, t += PopulationHistory::kSampleInterval) {
    PopulationCounts c;
    const float wave = static_cast<float>(i % 900);
    c.creatures = {20 + wave / 30, 200 - wave / 9, 40 + wave / 20};
    c.fruit = 60 + wave / 15;
    c.eggs = 30;
    h.Add(t, c);
    if (i % 30 == 0)
      h.AddMark({t, i % 60 == 0 ? HistoryMarkKind::EventStarted : HistoryMarkKind::EventEnded,
                 "食物丰收"});
  }
  return h;
}

// The saved record of a ten-hour chronicle `h`.
inline EcosystemRecord TenHourRecord(const PopulationHistory& h) {
  EcosystemRecord record;
  record.worldTime = kTenHours;
  record.samples = h.Samples();
  record.marks = h.marks();
  return record;
}

inline EcosystemRecord TenHourRecord() { return TenHourRecord(TenHourHistory()); }

}  // namespace vd::bench
