// SnapshotIndex: a uniform grid over the positions of a snapshot's entries,
// for nearest-entry searches that give exactly the answer of a full scan.
//
// The grid only proposes candidates; the caller computes each candidate's
// distance from its current position, with the same rule as the scan, and
// the search keeps the smallest distance below the limit, ties going to the
// lower snapshot index (so the order within a cell does not matter). Rings
// of cells are visited outwards until no unseen cell can hold an entry at or
// below the best distance. `slack` is how far any entry may have moved since
// it was filed (entries that moved farther need a rebuild). Each filed entry
// keeps the position it was filed at beside its number, so a candidate that
// was already too far then, by more than the slack, is passed over without
// asking the caller: in a crowded world most candidates end there, and the
// objects behind them are never touched. A finished grid
// takes inserts, removals and renumberings in O(1), for a snapshot edited in
// place; an insert outside the built bounds goes to the nearest edge cell,
// which keeps every ring's lower bound true. Buffers are reused, so a
// rebuild of a steady snapshot allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/math.h"

namespace vd {

class SnapshotIndex {
 public:
  static constexpr int kMaxCellsPerAxis = 256;
  // Kinds are the bits 0 .. kKinds-1.
  static constexpr int kKinds = 8;

  // Starts a build; then Add every entry that can be found, then Finish.
  void Begin();
  // `kind` is one bit the entry is filed under (see Nearest's kind mask); it
  // must not change while the entry is filed.
  void Add(int entry, Vector2 position, uint32_t kind = 1);
  void Finish();

  // Searches that can only take some kinds go through the grids of those
  // kinds alone whenever any entry is of another (by default, only when the
  // wanted are fewer than one in eight): for entries whose kinds keep apart
  // (eggs lie where their own species lays them), where the wanted are
  // sparse next to the searcher whatever their share.
  void PreferKindGrids() { preferKindGrids_ = true; }
  bool empty() const { return filed_ == 0; }
  size_t filed() const { return filed_; }
  // The side of a cell of the last build.
  float cellSize() const { return cell_; }

  // Changes to a finished grid, for a snapshot edited in place. Insert
  // returns false when the entry's cell is full (the grid must be rebuilt).
  bool Insert(int entry, Vector2 position, uint32_t kind = 1);
  void Remove(int entry);
  // Files a filed entry again at `position`, under its kind. Returns false
  // when that cell is full; the entry is then no longer filed.
  bool Move(int entry, Vector2 position);
  // The entry numbered `from` is now numbered `to` (which was not filed).
  void Renumber(int from, int to);

  // Whether `entry` is filed, and where (`at`, when given).
  bool Filed(int entry, Vector2* at = nullptr) const;
  // Checks the filing's own bookkeeping (every slot, cell, count and kind
  // tally agrees with the others, and each current kind grid files exactly
  // the entries of its kind); true when it holds. O(entries + cells).
  bool Validate() const;
  // The kind grids (see Nearest) current with this one, as bits by kind
  // index: those a search by kind uses without building them first.
  uint32_t CurrentKindGrids() const;

  // distanceOf(entry) returns the entry's distance, or +infinity to reject it.
  // Returns the best entry, or -1; `bestDistance` receives its distance.
  // Entries filed under a kind outside `kinds` are passed over unasked; the
  // caller's distanceOf must reject them anyway. When no entry is of those
  // kinds the answer is immediate; when they are few among many (hunters
  // that outlived most of their prey), the search goes through a grid of
  // each wanted kind alone, built on demand from the filed positions, so it
  // does not wade through rings of unwanted entries.
  template <typename DistanceOf>
  int Nearest(Vector2 origin, float maxDistance, float slack, DistanceOf&& distanceOf,
              float* bestDistance = nullptr, uint32_t kinds = ~0u) const;

  // An entry found by a neighbourhood search and its distance; the nearer
  // comes first, ties to the lower entry (the scan's order).
  struct Found {
    float distance;
    int entry;
    friend bool operator<(const Found& a, const Found& b) {
      return a.distance < b.distance || (a.distance == b.distance && a.entry < b.entry);
    }
  };
  // No limit on how many are kept.
  static constexpr size_t kEveryone = ~size_t{0};
  // Keeps in `heap` (a max-heap by that order) the at most `k` nearest of
  // the entries offered to it; with kEveryone, all of them, in no order.
  static void KeepNearest(std::vector<Found>& heap, size_t k, Found f);
  // Adds to `heap` (through KeepNearest) every entry whose distance is at
  // most `radius`, keeping the `k` nearest of them; with the entries already
  // in `heap`, the k nearest of the union. The same rules as Nearest for
  // `slack`, `distanceOf` and `kinds`.
  template <typename DistanceOf>
  void NearestUpTo(Vector2 origin, float radius, size_t k, float slack, DistanceOf&& distanceOf,
                   std::vector<Found>& heap, uint32_t kinds = ~0u) const;

 private:
  static int KindIndex(uint32_t kind);
  // The grid of the entries of kind bit `k` alone, current with this one.
  const SnapshotIndex& OfKind(int k) const;
  // After a change of the filing, the kind grids that were `current` before
  // it make the same change (`apply(grid)`, false when it could not), those
  // of kind index `k` only (every one when k < 0), and stay current when
  // it was made: a snapshot edited in place keeps them without a rebuild.
  template <typename Apply>
  void FollowInKindGrids(uint32_t current, int k, Apply&& apply);
  int CellX(float x) const;
  int CellY(float y) const;
  // A lower bound of the distance from origin to any cell at ring r or beyond
  // around (qx, qy); +infinity when no such cell exists.
  float RingLowerBound(Vector2 origin, int qx, int qy, int r) const;
  // Visits the cells ring by ring outwards from the origin's, visit(cx, cy),
  // until no unseen cell can hold an entry at or below limit() (which may
  // shrink as cells are visited), allowing for `slack`.
  template <typename Limit, typename Visit>
  void VisitRings(Vector2 origin, float slack, Limit&& limit, Visit&& visit) const;

  struct Pending {
    int entry;
    Vector2 position;
    uint32_t kind;
  };
  std::vector<Pending> pending_;
  std::vector<int> cellStart_;  // nx * ny + 1 offsets into slots_
  std::vector<int> cellCount_;  // entries filed in each cell; the rest of its room is free
  // A filed entry and where it was filed.
  struct Slot {
    int entry;
    float x, y;
  };
  std::vector<uint32_t> kinds_;  // by place in slots_, read only for near ones
  std::array<int, kKinds> kindCount_{};
  uint64_t version_ = 0;  // moves on with every change of the filing
  mutable std::array<std::unique_ptr<SnapshotIndex>, kKinds> ofKind_;
  mutable std::array<uint64_t, kKinds> ofKindVersion_{};
  std::vector<Slot> slots_;     // grouped by cell, in no order within one
  std::vector<int> cellOf_;
  std::vector<int> slotOf_;  // entry -> its place in slots_, -1 when not filed
  std::vector<int> entryCell_;
  std::vector<int> cursor_;
  bool preferKindGrids_ = false;
  float x0_ = 0, y0_ = 0, cell_ = 1;
  size_t filed_ = 0;
  int nx_ = 1, ny_ = 1;
};

// Called for every entry filed and every ring searched: kept where the
// searches can inline them.
inline int SnapshotIndex::CellX(float x) const {
  float f = std::floor((x - x0_) / cell_);
  if (!(f >= 0)) return 0;
  return f >= static_cast<float>(nx_ - 1) ? nx_ - 1 : static_cast<int>(f);
}

inline int SnapshotIndex::CellY(float y) const {
  float f = std::floor((y - y0_) / cell_);
  if (!(f >= 0)) return 0;
  return f >= static_cast<float>(ny_ - 1) ? ny_ - 1 : static_cast<int>(f);
}

inline float SnapshotIndex::RingLowerBound(Vector2 o, int qx, int qy, int r) const {
  constexpr float inf = std::numeric_limits<float>::infinity();
  float lb = inf;
  if (qx - r >= 0)
    lb = std::min(lb, std::max(0.0f, o.x - (x0_ + static_cast<float>(qx - r + 1) * cell_)));
  if (qx + r <= nx_ - 1)
    lb = std::min(lb, std::max(0.0f, x0_ + static_cast<float>(qx + r) * cell_ - o.x));
  if (qy - r >= 0)
    lb = std::min(lb, std::max(0.0f, o.y - (y0_ + static_cast<float>(qy - r + 1) * cell_)));
  if (qy + r <= ny_ - 1)
    lb = std::min(lb, std::max(0.0f, y0_ + static_cast<float>(qy + r) * cell_ - o.y));
  return lb;
}

template <typename Limit, typename Visit>
void SnapshotIndex::VisitRings(Vector2 origin, float slack, Limit&& limit, Visit&& visit) const {
  const int qx = CellX(origin.x), qy = CellY(origin.y);
  for (int r = 0;; ++r) {
    if (r > 0) {
      float lb = RingLowerBound(origin, qx, qy, r);
      if (std::isinf(lb)) break;
      // Rounding in either distance must never prune a true candidate.
      lb = lb - slack - 1e-4f * (1 + std::fabs(lb));
      if (lb > limit()) break;
    }
    const int x0 = qx - r, x1 = qx + r, y0 = qy - r, y1 = qy + r;
    for (int cy = std::max(y0, 0); cy <= std::min(y1, ny_ - 1); ++cy) {
      if (cy == y0 || cy == y1) {
        for (int cx = std::max(x0, 0); cx <= std::min(x1, nx_ - 1); ++cx) visit(cx, cy);
      } else {
        if (x0 >= 0) visit(x0, cy);
        if (x1 <= nx_ - 1 && r > 0) visit(x1, cy);
      }
    }
  }
}

template <typename DistanceOf>
int SnapshotIndex::Nearest(Vector2 origin, float maxDistance, float slack, DistanceOf&& distanceOf,
                           float* bestDistance, uint32_t kinds) const {
  int best = -1;
  float bestD = maxDistance;
  if (bestDistance) *bestDistance = bestD;
  if (filed_ == 0) return -1;
  size_t wanted = 0;
  uint32_t present = 0;
  for (int k = 0; k < kKinds; ++k)
    if ((kinds >> k & 1u) && kindCount_[static_cast<size_t>(k)] > 0) {
      wanted += static_cast<size_t>(kindCount_[static_cast<size_t>(k)]);
      present |= 1u << k;
    }
  if (wanted == 0) return -1;
  if (wanted * 8 < filed_ || (preferKindGrids_ && wanted < filed_)) {
    // Each kind's own best (ties to its lowest entry); merged by the same
    // rule, the best of the union.
    for (int k = 0; k < kKinds; ++k) {
      if (!(present >> k & 1u)) continue;
      float d = maxDistance;
      const int e = OfKind(k).Nearest(origin, maxDistance, slack, distanceOf, &d);
      if (e >= 0 && (d < bestD || (d == bestD && (best < 0 || e < best)))) {
        bestD = d;
        best = e;
      }
    }
    if (bestDistance) *bestDistance = bestD;
    return best;
  }
  // A candidate filed farther than this from the origin is farther than the
  // best now, wherever it moved since; the margin covers rounding.
  float passOver = std::numeric_limits<float>::infinity();
  auto tighten = [&] {
    const float t = bestD + slack + 1e-4f * (1 + std::fabs(bestD));
    passOver = t * t;
  };
  tighten();
  auto visitCell = [&](int cx, int cy) {
    int c = cy * nx_ + cx;
    for (int k = cellStart_[c], end = k + cellCount_[c]; k < end; ++k) {
      const Slot& s = slots_[static_cast<size_t>(k)];
      const float dx = s.x - origin.x, dy = s.y - origin.y;
      if (dx * dx + dy * dy > passOver || !(kinds_[static_cast<size_t>(k)] & kinds)) continue;
      const int e = s.entry;
      float d = distanceOf(e);
      if (d < bestD || (d == bestD && best >= 0 && e < best)) {
        bestD = d;
        best = e;
        tighten();
      }
    }
  };
  VisitRings(origin, slack, [&] { return bestD; }, visitCell);
  if (bestDistance) *bestDistance = bestD;
  return best;
}

template <typename DistanceOf>
void SnapshotIndex::NearestUpTo(Vector2 origin, float radius, size_t k, float slack,
                                DistanceOf&& distanceOf, std::vector<Found>& heap,
                                uint32_t kinds) const {
  if (filed_ == 0 || k == 0) return;
  size_t wanted = 0;
  uint32_t present = 0;
  for (int kind = 0; kind < kKinds; ++kind)
    if ((kinds >> kind & 1u) && kindCount_[static_cast<size_t>(kind)] > 0) {
      wanted += static_cast<size_t>(kindCount_[static_cast<size_t>(kind)]);
      present |= 1u << kind;
    }
  if (wanted == 0) return;
  if (wanted * 8 < filed_ || (preferKindGrids_ && wanted < filed_)) {
    // The heap keeps the nearest of the union, whichever grid offers them.
    for (int kind = 0; kind < kKinds; ++kind)
      if (present >> kind & 1u)
        OfKind(kind).NearestUpTo(origin, radius, k, slack, distanceOf, heap, kinds);
    return;
  }
  // The farthest distance an entry may have and still be kept.
  auto limit = [&] { return heap.size() >= k ? std::min(heap.front().distance, radius) : radius; };
  auto visitCell = [&](int cx, int cy) {
    const int c = cy * nx_ + cx;
    const float l = limit();
    const float t = l + slack + 1e-4f * (1 + std::fabs(l));
    const float passOver = t * t;
    for (int s = cellStart_[c], end = s + cellCount_[c]; s < end; ++s) {
      const Slot& slot = slots_[static_cast<size_t>(s)];
      const float dx = slot.x - origin.x, dy = slot.y - origin.y;
      if (dx * dx + dy * dy > passOver || !(kinds_[static_cast<size_t>(s)] & kinds)) continue;
      const float d = distanceOf(slot.entry);
      if (d <= radius) KeepNearest(heap, k, {d, slot.entry});
    }
  };
  VisitRings(origin, slack, limit, visitCell);
}

}  // namespace vd
