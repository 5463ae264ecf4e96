// PopulationHistory: a world's counts over its whole life, in bounded memory,
// and the marks of what happened along the way.
//
// A sample is taken every kSampleInterval seconds of the world's game time
// and enters tier 0. Each tier holds at most kPerTier samples; when one
// overflows, its two oldest samples are merged into one (covering both
// stretches, each count the mean weighted by their spans) that becomes the
// newest of the next tier, and the last tier merges its two oldest in place.
// So the newest minutes stay at full resolution, every older stretch is
// coarser the older it is, the whole life fits in kTiers * kPerTier samples
// (about 18 hours before the oldest tier itself starts to coarsen), and a
// chart of a ten-hour world draws from at most that many points at once.
// Every tier is older than the tier below it, and samples are in time order
// within a tier, so the tiers from the last to the first are the history
// from its start. Merged means are kept in sixteenths, which a save writes
// exactly.
//
// Marks are kept in time order, at most kMaxMarks; when full, the oldest
// random-event mark gives way first, purchases and extinctions only after
// every event mark is gone.
//
// No allocation after construction: the tiers and the marks have their
// room reserved (a mark's label is a short string).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "worlds/save_data.h"

namespace vd {

// The counts one sample holds.
struct PopulationCounts {
  PerSpecies<float> creatures{};
  float fruit = 0;
  float eggs = 0;
};

class PopulationHistory {
 public:
  static constexpr float kSampleInterval = 2;  // game seconds between samples
  static constexpr size_t kTiers = 8;
  static constexpr size_t kPerTier = 128;
  static constexpr size_t kMaxSamples = kTiers * kPerTier;
  static constexpr size_t kMaxMarks = 1024;

  PopulationHistory();

  // A sample of the counts as they are at `time`, standing for the
  // interval that follows it. `time` is at or after the last sample's end.
  void Add(float time, const PopulationCounts& counts);
  void AddMark(HistoryMark mark);

  // Oldest first.
  template <typename F>
  void ForEachSample(F&& f) const {
    for (size_t t = kTiers; t-- > 0;)
      for (const PopulationSample& s : tiers_[t]) f(s);
  }
  const std::vector<HistoryMark>& marks() const { return marks_; }
  size_t sampleCount() const;
  // The newest sample; null when there is none.
  const PopulationSample* latest() const;
  // Where the history starts (the oldest sample's time; 0 when empty).
  float startTime() const;

  // The stored form, oldest first, and back. A stored list is placed into
  // the tiers by its spans, so saving and loading never coarsens it; a list
  // longer than the tiers hold is merged down as the tiers do.
  std::vector<PopulationSample> Samples() const;
  void Restore(const std::vector<PopulationSample>& samples, const std::vector<HistoryMark>& marks);
  void Clear();

  // Bytes this history holds (its reserved room and the marks' labels).
  size_t MemoryBytes() const;

  // The two samples as one: from the first's start to the second's end,
  // each count the span-weighted mean, in sixteenths.
  static PopulationSample Merge(const PopulationSample& older, const PopulationSample& newer);

 private:
  // Puts `s` at the newest end of tier `t` and lets the tiers overflow.
  void Push(size_t t, const PopulationSample& s);

  std::array<std::vector<PopulationSample>, kTiers> tiers_;
  std::vector<HistoryMark> marks_;
};

}  // namespace vd
