// The list edits, move records and grid refresh of a tracked snapshot (the
// contract is in the header).
#include "simulation/tracked_snapshot.h"

#include <algorithm>


namespace vd {

void TrackedPlaces::AssertNoWriteAround() {
#ifndef NDEBUG
  assert(Transform::CountedMoves() == Transform::ToldMoves() &&
         "a marked transform's position was written without telling its tracker: every write "
         "in Transform must end in TellTracker()");
#endif
}

void TrackedPlaces::Moved(const Transform& t) {
  if (!Lists(t)) return;
  const auto p = static_cast<size_t>(t.trackedPlace());
  const Vector3 at = t.position();
  const Vector2 now = at.xy();
  positions_[p] = now;
  heights_[p] = at.z;
  // A grid due for a rebuild reads the positions then.
  if (!gridLive_ || !fileAs_[p] || isJumped_[p]) return;
  const float d2 = (now - filed_[p]).sqrMagnitude();
  if (d2 <= refileSq_) {
    slackSq_ = std::max(slackSq_, d2);
    return;
  }
  if (grid_.Move(static_cast<int>(p), now)) {
    filed_[p] = now;
    return;
  }
  isJumped_[p] = 1;
  jumped_.push_back(static_cast<int>(p));
}

void TrackedPlaces::Gone(const Transform& t) {
  if (!Lists(t)) return;
  const auto p = static_cast<size_t>(t.trackedPlace());
  // Another transform may be made where this one was: it is not listed.
  transforms_[p] = nullptr;
  if (!fileAs_[p]) return;
  fileAs_[p] = 0;
  Unjump(static_cast<int>(p));
  if (gridLive_) grid_.Remove(static_cast<int>(p));
}

// `place` must not be excluded itself. With 2 and 5 excluded, place 6 has two before it and
// becomes entry 4.
int TrackedPlaces::EntryAfterExclusions(int place) const {
  return place - static_cast<int>(std::lower_bound(excluded_.begin(), excluded_.end(), place) -
                                  excluded_.begin());
}

size_t TrackedPlaces::PlaceAfterExclusions(int entry) const {
  // Before the k-th excluded place lie x[k] - k entries, growing with k:
  // the entry comes after every excluded place with at most `entry` before.
  size_t lo = 0, hi = excluded_.size();
  // With 2 and 5 excluded and entry 3: 5 - 1 = 4 is too many, 2 - 0 = 2 is not, so lo ends at 1
  // and the place is 4.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (excluded_[mid] - static_cast<int>(mid) <= entry)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<size_t>(entry) + lo;
}

void TrackedPlaces::ClearPlaces() {
  transforms_.clear();
  positions_.clear();
  heights_.clear();
  filed_.clear();
  fileAs_.clear();
  isExcluded_.clear();
  isJumped_.clear();
  excluded_.clear();
  jumped_.clear();
  // The slack and build frame can stay stale: a grid that is not live is rebuilt whatever they
  // say, and the rebuild sets both.
  gridLive_ = false;
  ++version_;
}

void TrackedPlaces::AddPlace(Transform* t, uint8_t kind) {
  const auto p = static_cast<int>(places());
  const Vector3 where = t ? t->position() : Vector3{};
  const Vector2 at = where.xy();
  assert((!t || kind) && "a listed object needs a kind: 0 marks a place that is not filed");
  transforms_.push_back(t);
  positions_.push_back(at);
  heights_.push_back(where.z);
  filed_.push_back(at);
  fileAs_.push_back(t ? kind : 0);
  isExcluded_.push_back(0);
  isJumped_.push_back(0);
  if (t) t->SetTracking(this, p);
  ++version_;
  if (gridLive_ && t) gridLive_ = grid_.Insert(p, at, kind);
}

void TrackedPlaces::Unjump(int place) {
  auto& flag = isJumped_[static_cast<size_t>(place)];
  if (!flag) return;
  flag = 0;
  jumped_.erase(std::find(jumped_.begin(), jumped_.end(), place));
}

void TrackedPlaces::RemovePlace(int place, Transform* lastLive) {
  const auto at = static_cast<size_t>(place);
  const int last = static_cast<int>(places()) - 1;
  const auto ul = static_cast<size_t>(last);
  // The removed place leaves the grid first, so its number is free when the last place takes it
  // over.
  if (gridLive_) {
    grid_.Remove(place);
    if (place != last) grid_.Renumber(last, place);
  }
  // The jumped and excluded lists are mended while the flags still sit at their old places, so
  // this must come before the copies below.
  Unjump(place);
  if (place != last && isJumped_[ul]) *std::find(jumped_.begin(), jumped_.end(), last) = place;
  // Excluded places move with their objects.
  if (isExcluded_[at]) excluded_.erase(std::lower_bound(excluded_.begin(), excluded_.end(), place));
  // Removing place 4 of 8 with 2 and 7 excluded: 7 is popped and 4 inserted in order, giving 2 and
  // 4.
  if (place != last && isExcluded_[ul]) {
    excluded_.pop_back();  // the last place is the largest
    excluded_.insert(std::lower_bound(excluded_.begin(), excluded_.end(), place), place);
  }
  transforms_[at] = transforms_[ul];
  positions_[at] = positions_[ul];
  heights_[at] = heights_[ul];
  filed_[at] = filed_[ul];
  fileAs_[at] = fileAs_[ul];
  isExcluded_[at] = isExcluded_[ul];
  isJumped_[at] = isJumped_[ul];
  transforms_.pop_back();
  positions_.pop_back();
  heights_.pop_back();
  filed_.pop_back();
  fileAs_.pop_back();
  isExcluded_.pop_back();
  isJumped_.pop_back();
  // Null when the last place was the one removed or its object is gone; then no mark has to
  // follow.
  if (lastLive) lastLive->SetTracking(this, place);
  ++version_;
}

void TrackedPlaces::ExcludePlace(int place) {
  const auto at = static_cast<size_t>(place);
  if (isExcluded_[at]) return;
  isExcluded_[at] = 1;
  excluded_.insert(std::lower_bound(excluded_.begin(), excluded_.end(), place), place);
  // Kind 0 makes Moved stop after recording the position and makes Rebuild pass the place over.
  fileAs_[at] = 0;
  Unjump(place);
  if (gridLive_) grid_.Remove(place);
  ++version_;
}

void TrackedPlaces::Refresh() {
  AssertNoWriteAround();
  // Moves re-file their entries as they go, so the slack stays within the
  // re-filing distance and the grid stays good across frames; rebuilding a
  // crowd's grid every frame costs more than all its searches. Jumped
  // entries, which every search checks one by one, call for a new grid, and
  // so does a grid that lost half its entries since it was built (its cells
  // are too small for the rest: a search would walk rings of empty ones).
  if (gridLive_ && jumped_.size() <= kMaxJumped + places() / 256 &&
      2 * grid_.filed() >= filedAtBuild_)
    return;
  Rebuild();
}

void TrackedPlaces::Rebuild() {
  grid_.Begin();
  const size_t n = places();
  for (size_t p = 0; p < n; ++p)
    if (fileAs_[p]) grid_.Add(static_cast<int>(p), positions_[p], fileAs_[p]);
  grid_.Finish();
  filedAtBuild_ = grid_.filed();
  filed_ = positions_;
  for (int p : jumped_) isJumped_[static_cast<size_t>(p)] = 0;
  jumped_.clear();
  slackSq_ = 0;
  // Within a cell of the filing, so the rings a search visits for the slack
  // stay few however small the cells of a crowd are.
  const float refile = std::min(kMaxSlack, grid_.cellSize() * kRefileCells);
  refileSq_ = refile * refile;
  gridLive_ = true;
}

bool TrackedPlaces::GridHolds() const {
  return grid_.Validate();
}

}  // namespace vd
