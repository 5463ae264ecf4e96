/*
 * Holds the samples in a chain of vectors, finest first, and the marks in one more. Add wraps the
 * counts in a sample for Push, which merges on overflow and calls itself for the next tier.
 * Readers go from the last tier to the first to get time order. Restore replays stored data
 * through Push and AddMark, so the same limits apply to it. Samples must arrive in time order, as
 * nothing here sorts them.
 */
#include "worlds/population_history.h"

#include <algorithm>
#include <cmath>

namespace vd {
namespace {

// A mean of 2.53 becomes 40 / 16 = 2.5.
float Sixteenths(double v) {
  return static_cast<float>(std::round(v * 16) / 16);
}

bool IsEventMark(const HistoryMark& m) {
  return m.kind == HistoryMarkKind::EventStarted || m.kind == HistoryMarkKind::EventEnded;
}

// The tier a stored sample of this span belongs to: the one whose merges
// give that span.
size_t TierOfSpan(float span) {
  // The lower bound keeps log2 at 0 or above for tiny or zero spans. A span of 16 is 8 intervals,
  // so tier 3; a span of 512 would be tier 8 and is clamped to 7.
  const double steps = std::max(1.0, static_cast<double>(span) / PopulationHistory::kSampleInterval);
  const double tier = std::round(std::log2(steps));
  return static_cast<size_t>(std::clamp(tier, 0.0, static_cast<double>(PopulationHistory::kTiers - 1)));
}

}  // namespace

PopulationHistory::PopulationHistory() {
  // One extra slot, because Push appends before it merges. AddMark erases first, so the marks need
  // none.
  for (auto& tier : tiers_) tier.reserve(kPerTier + 1);
  marks_.reserve(kMaxMarks);
}

PopulationSample PopulationHistory::Merge(const PopulationSample& older,
                                          const PopulationSample& newer) {
  PopulationSample m;
  m.time = older.time;
  const double end = static_cast<double>(newer.time) + newer.span;
  m.span = static_cast<float>(end - older.time);
  const double a = older.span, b = newer.span;
  // Avoids dividing by zero when both spans are 0; the means are then 0. With spans 4 and 2,
  // counts 6 and 3 give (24 + 6) / 6 = 5.
  const double total = a + b > 0 ? a + b : 1;
  auto mean = [&](float x, float y) { return Sixteenths((x * a + y * b) / total); };
  for (size_t i = 0; i < m.creatures.size(); ++i)
    m.creatures[i] = mean(older.creatures[i], newer.creatures[i]);
  m.fruit = mean(older.fruit, newer.fruit);
  m.eggs = mean(older.eggs, newer.eggs);
  return m;
}

void PopulationHistory::Push(size_t t, const PopulationSample& s) {
  std::vector<PopulationSample>& tier = tiers_[t];
  tier.push_back(s);
  if (tier.size() <= kPerTier) return;
  // Merged into a copy before the erase moves the elements. A tier falls from 129 to 127 and
  // overflows again two pushes later. The last tier only falls to 128, so from then on each push
  // folds one more sample into its front.
  PopulationSample merged = Merge(tier[0], tier[1]);
  if (t + 1 < kTiers) {
    tier.erase(tier.begin(), tier.begin() + 2);
    Push(t + 1, merged);
  } else {
    tier[0] = merged;
    tier.erase(tier.begin() + 1);
  }
}

void PopulationHistory::Add(float time, const PopulationCounts& counts) {
  PopulationSample s;
  s.time = time;
  s.span = kSampleInterval;
  s.creatures = counts.creatures;
  s.fruit = counts.fruit;
  s.eggs = counts.eggs;
  Push(0, s);
}

void PopulationHistory::AddMark(HistoryMark mark) {
  // At most that many bytes, cut before a character, never inside one.
  if (mark.label.size() > kMaxMarkLabelLength) {
    size_t end = kMaxMarkLabelLength;
    while (end > 0 && (static_cast<unsigned char>(mark.label[end]) & 0xC0) == 0x80) --end;
    mark.label.resize(end);
  }
  // A mark that comes late is moved up to the last one's time, 38 after 40 becoming 40, which
  // keeps the list sorted without an insert.
  if (!marks_.empty() && mark.time < marks_.back().time) mark.time = marks_.back().time;
  if (marks_.size() >= kMaxMarks) {
    auto oldest = std::find_if(marks_.begin(), marks_.end(), IsEventMark);
    marks_.erase(oldest != marks_.end() ? oldest : marks_.begin());
  }
  marks_.push_back(std::move(mark));
}

size_t PopulationHistory::sampleCount() const {
  size_t n = 0;
  for (const auto& tier : tiers_) n += tier.size();
  return n;
}

// Lower tiers are newer, so the first one with content ends in the newest sample. Tier 0 can be
// empty after restoring only coarse samples.
const PopulationSample* PopulationHistory::latest() const {
  for (const auto& tier : tiers_)
    if (!tier.empty()) return &tier.back();
  return nullptr;
}

float PopulationHistory::startTime() const {
  for (size_t t = kTiers; t-- > 0;)
    if (!tiers_[t].empty()) return tiers_[t].front().time;
  return 0;
}

std::vector<PopulationSample> PopulationHistory::Samples() const {
  std::vector<PopulationSample> all;
  all.reserve(sampleCount());
  ForEachSample([&](const PopulationSample& s) { all.push_back(s); });
  return all;
}

void PopulationHistory::Restore(const std::vector<PopulationSample>& samples,
                                const std::vector<HistoryMark>& marks) {
  // Empties marks_ first, so the reference returned by this object's own marks() must not be
  // passed in.
  Clear();
  // Older samples sit in higher tiers: a list that claims otherwise (a finer
  // sample before a coarser one) is kept in the lower tier.
  size_t below = kTiers - 1;
  for (const PopulationSample& s : samples) {
    // The tier can only go down: spans 16, 2, 4 go to tiers 3, 0, 0.
    below = std::min(below, TierOfSpan(s.span));
    Push(below, s);
  }
  for (const HistoryMark& m : marks) AddMark(m);
}

// Clearing keeps the vectors' capacity, so refilling needs no new room.
void PopulationHistory::Clear() {
  for (auto& tier : tiers_) tier.clear();
  marks_.clear();
}

size_t PopulationHistory::MemoryBytes() const {
  size_t bytes = sizeof(*this);
  for (const auto& tier : tiers_) bytes += tier.capacity() * sizeof(PopulationSample);
  bytes += marks_.capacity() * sizeof(HistoryMark);
  for (const HistoryMark& m : marks_)
    if (m.label.capacity() > 15) bytes += m.label.capacity() + 1;  // beyond the short-string room
  return bytes;
}

}  // namespace vd
