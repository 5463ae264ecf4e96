/*
 * Checks a history that keeps population samples in time order and merges older ones into longer
 * spans, so that its size stays bounded however long a world runs. Feed gives each sample its own
 * index as the red count, which lets a test work out what a merged sample must hold from its time
 * and span alone. ExpectContiguous then checks that merging lost no stretch of time. The later
 * tests put stored samples back through Restore and fill the list of marks past its limit.
 */
#include "worlds/population_history.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vd {
namespace {

constexpr float kStep = PopulationHistory::kSampleInterval;

PopulationCounts Counts(float red, float green = 0, float yellow = 0, float fruit = 0,
                        float eggs = 0) {
  PopulationCounts c;
  c.creatures = {red, green, yellow};
  c.fruit = fruit;
  c.eggs = eggs;
  return c;
}

// `n` samples, one every step from `from`, the red count being the sample's number.
void Feed(PopulationHistory& h, size_t n, float from = 0) {
  // `from` shifts only the times; the red counts start at 0 whatever it is.
  for (size_t i = 0; i < n; ++i)
    h.Add(from + kStep * static_cast<float>(i), Counts(static_cast<float>(i)));
}

// The samples tile the history without a gap or an overlap, oldest first.
void ExpectContiguous(const PopulationHistory& h, float from, float to) {
  // `end` carries the point where the previous sample stopped, and the next must start exactly
  // there. An empty history leaves it at `from`, so it passes only when `to` equals `from`.
  float end = from;
  bool first = true;
  h.ForEachSample([&](const PopulationSample& s) {
    EXPECT_FLOAT_EQ(s.time, end) << (first ? "the history starts at its first sample" : "a gap");
    EXPECT_GT(s.span, 0);
    end = s.time + s.span;
    first = false;
  });
  EXPECT_FLOAT_EQ(end, to);
}

TEST(PopulationHistory, AMergedSampleIsTheSpanWeightedMeanInSixteenths) {
  // The second sample starts at 12, where the first ends (10 + 2). The spans 2 and 4 are the
  // weights, so the later sample counts double.
  PopulationSample a{10, 2, {3, 0, 1}, 5, 0};
  PopulationSample b{12, 4, {6, 1, 1}, 0, 7};
  PopulationSample m = PopulationHistory::Merge(a, b);
  EXPECT_FLOAT_EQ(m.time, 10);
  EXPECT_FLOAT_EQ(m.span, 6);
  EXPECT_FLOAT_EQ(m.creatures[0], 5);             // (3*2 + 6*4) / 6
  EXPECT_FLOAT_EQ(m.creatures[1], 0.6875f);       // 4/6 = 0.667 -> 11/16
  EXPECT_FLOAT_EQ(m.creatures[2], 1);
  EXPECT_FLOAT_EQ(m.fruit, 1.6875f);              // 10/6 = 1.667 -> 27/16
  EXPECT_FLOAT_EQ(m.eggs, 4.6875f);               // 28/6 = 4.667 -> 75/16
}

TEST(PopulationHistory, ATenHourWorldFitsTheTiersNewestMinutesAtFullResolution) {
  PopulationHistory h;
  const size_t n = static_cast<size_t>(10 * 3600 / kStep);
  Feed(h, n);
  EXPECT_LE(h.sampleCount(), PopulationHistory::kMaxSamples);
  ExpectContiguous(h, 0, kStep * static_cast<float>(n));
  // The newest tier is the last kPerTier raw samples, untouched.
  std::vector<PopulationSample> all = h.Samples();
  ASSERT_GE(all.size(), PopulationHistory::kPerTier);
  // Walks back from the newest sample, whose red count is n - 1.
  for (size_t i = 0; i < PopulationHistory::kPerTier; ++i) {
    const PopulationSample& s = all[all.size() - 1 - i];
    EXPECT_FLOAT_EQ(s.span, kStep);
    EXPECT_FLOAT_EQ(s.creatures[0], static_cast<float>(n - 1 - i));
  }
  // Older means coarser, never finer.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1].span, all[i].span) << i;
  // A merged sample's red count is the mean of the numbers it covers: the
  // numbers are the sample indices, so the mean is the index of its middle.
  for (const PopulationSample& s : all) {
    const float firstIndex = s.time / kStep, count = s.span / kStep;
    // A sample covering indices 8 to 11 has firstIndex 8 and count 4, so its mean is 8 + 3 / 2 =
    // 9.5. The tolerance is one sixteenth, the step to which merged values are rounded.
    EXPECT_NEAR(s.creatures[0], firstIndex + (count - 1) / 2, 1.0 / 16) << s.time;
  }
  EXPECT_LT(h.MemoryBytes(), 1u << 20) << "under a megabyte for a ten-hour world";
}

TEST(PopulationHistory, BeyondTheTiersTheOldestCoarsensAndTheCountStaysBounded) {
  PopulationHistory h;
  // Four days are 345,600 seconds, well below 2^24, so a float still tells neighbouring whole
  // seconds apart and the check for gaps stays meaningful.
  const size_t n = 4 * static_cast<size_t>(24 * 3600 / kStep);  // four days
  Feed(h, n);
  EXPECT_LE(h.sampleCount(), PopulationHistory::kMaxSamples);
  ExpectContiguous(h, 0, kStep * static_cast<float>(n));
}

TEST(PopulationHistory, SavingAndRestoringNeverCoarsensIt) {
  // Zero covers a history that has a mark but no samples.
  for (size_t n : {size_t{0}, size_t{5}, size_t{129}, size_t{700}, size_t{18000}}) {
    PopulationHistory h;
    Feed(h, n);
    h.AddMark({3, HistoryMarkKind::LevelBought, "红色生物 攻击 1级"});
    PopulationHistory back;
    back.Restore(h.Samples(), h.marks());
    EXPECT_EQ(back.Samples(), h.Samples()) << n;
    EXPECT_EQ(back.marks(), h.marks());
    // And it goes on as the original does.
    h.Add(kStep * static_cast<float>(n), Counts(1));
    // Adding the same next sample to both shows that the restored history also merges from the
    // same state, not just that its list looked equal.
    back.Add(kStep * static_cast<float>(n), Counts(1));
    EXPECT_EQ(back.Samples(), h.Samples()) << n;
  }
}

TEST(PopulationHistory, AStoredListOfFineSamplesIsMergedDownAsTheTiersDo) {
  std::vector<PopulationSample> fine;
  for (size_t i = 0; i < 3000; ++i)
    fine.push_back({kStep * static_cast<float>(i), kStep, {1, 2, 3}, 4, 5});
  PopulationHistory h;
  h.Restore(fine, {});
  EXPECT_LE(h.sampleCount(), PopulationHistory::kMaxSamples);
  ExpectContiguous(h, 0, kStep * 3000);
  // The samples fed in are all alike, so a weighted mean of any of them must give the same value
  // back.
  h.ForEachSample([](const PopulationSample& s) { EXPECT_FLOAT_EQ(s.creatures[1], 2); });
}

TEST(PopulationHistory, FullMarksGiveUpEventsBeforePurchasesAndExtinctions) {
  PopulationHistory h;
  h.AddMark({0, HistoryMarkKind::SkillBought, "绿色生物 群体意识 1级"});
  h.AddMark({1, HistoryMarkKind::SpeciesExtinct, "黄色生物灭绝"});
  // Adds kMaxMarks + 8 events to the two marks above, ten more than fit. The events at times 2 to
  // 11 have to go, which leaves the one at 12 as the oldest event.
  for (size_t i = 2; i < PopulationHistory::kMaxMarks + 10; ++i)
    h.AddMark({static_cast<float>(i), i % 2 ? HistoryMarkKind::EventEnded
                                            : HistoryMarkKind::EventStarted,
               "干旱"});
  ASSERT_EQ(h.marks().size(), PopulationHistory::kMaxMarks);
  EXPECT_EQ(h.marks()[0].kind, HistoryMarkKind::SkillBought);
  EXPECT_EQ(h.marks()[1].kind, HistoryMarkKind::SpeciesExtinct);
  EXPECT_FLOAT_EQ(h.marks()[2].time, 12) << "the ten oldest events went";
  EXPECT_FLOAT_EQ(h.marks().back().time, static_cast<float>(PopulationHistory::kMaxMarks + 9));
  // A label past the limit is cut before a character, never inside one.
  std::string longLabel;
  // The character takes three bytes in UTF-8, so the label is 120 bytes long and a cut between
  // characters leaves a multiple of three.
  for (int i = 0; i < 40; ++i) longLabel += "灭";
  h.AddMark({5000, HistoryMarkKind::SpeciesExtinct, longLabel});
  const std::string& cut = h.marks().back().label;
  EXPECT_LE(cut.size(), kMaxMarkLabelLength);
  EXPECT_EQ(cut.size() % 3, 0u);
  EXPECT_EQ(cut, longLabel.substr(0, cut.size()));
}

}  // namespace
}  // namespace vd
