/*
 * Builds a uniform grid over entry positions and keeps it correct while entries are inserted,
 * removed, moved and renumbered. Add gathers entries into pending_, and Finish sizes the cells and
 * lays the entries out in slots_ with spare room per cell. Edits then work in place through
 * slotOf_ and entryCell_, which lead from an entry to its slot and cell. Grids holding a single
 * kind are built on demand by OfKind and compared with version_ to tell whether they are current;
 * edits carry over to the current ones. An insert that finds no room returns false, and the caller
 * must then run Begin, Add and Finish again.
 */
#include "simulation/snapshot_index.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vd {

void SnapshotIndex::Begin() {
  pending_.clear();
}

// Entry numbers must be nonnegative and added once per build, because Finish uses them as indices
// into slotOf_, which has one place per entry.
void SnapshotIndex::Add(int entry, Vector2 position, uint32_t kind) {
  // A NaN or infinity would spoil the bounds and cell size that Finish derives from all positions.
  // Insert makes the same replacement.
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) position = {};
  pending_.push_back({entry, position, kind});
}

int SnapshotIndex::KindIndex(uint32_t kind) {
  // The lowest set bit decides: 1 gives 0, 4 gives 2. Zero and bits past the last kind share index
  // 7.
  return kind == 0 ? kKinds - 1 : std::min(std::countr_zero(kind), kKinds - 1);
}

// This const method writes mutable caches, so threads searching one grid at once need a lock
// around it.
const SnapshotIndex& SnapshotIndex::OfKind(int k) const {
  const auto ku = static_cast<size_t>(k);
  if (!ofKind_[ku]) ofKind_[ku] = std::make_unique<SnapshotIndex>();
  SnapshotIndex& sub = *ofKind_[ku];
  if (ofKindVersion_[ku] != version_) {
    sub.Begin();
    for (size_t at = 0; at < slots_.size(); ++at)
      if (slots_[at].entry >= 0 && KindIndex(kinds_[at]) == k)
        sub.Add(slots_[at].entry, {slots_[at].x, slots_[at].y}, kinds_[at]);
    sub.Finish();
    ofKindVersion_[ku] = version_;
  }
  return sub;
}

// The pointer test matters before the first Finish, when both versions are 0 although no kind grid
// exists.
uint32_t SnapshotIndex::CurrentKindGrids() const {
  uint32_t current = 0;
  for (size_t k = 0; k < kKinds; ++k)
    if (ofKind_[k] && ofKindVersion_[k] == version_) current |= 1u << k;
  return current;
}

template <typename Apply>
void SnapshotIndex::FollowInKindGrids(uint32_t current, int k, Apply&& apply) {
  for (size_t j = 0; j < kKinds; ++j) {
    if (!(current >> j & 1u)) continue;
    if (k >= 0 && j != static_cast<size_t>(k)) {
      // The change concerned another kind, so this grid's content is still right and only its
      // version needs to catch up.
      ofKindVersion_[j] = version_;
      continue;
    }
    // When apply fails the old version stays, which makes OfKind rebuild this grid at its next
    // use.
    if (apply(*ofKind_[j])) ofKindVersion_[j] = version_;
  }
}

void SnapshotIndex::Finish() {
  slots_.clear();
  const size_t n = pending_.size();
  filed_ = n;
  // One increment puts every kind grid out of date without touching them.
  ++version_;
  kindCount_.fill(0);
  for (const Pending& p : pending_) ++kindCount_[static_cast<size_t>(KindIndex(p.kind))];
  int maxEntry = -1;
  for (const Pending& p : pending_) maxEntry = std::max(maxEntry, p.entry);
  slotOf_.assign(static_cast<size_t>(maxEntry + 1), -1);
  // Old values may remain here, since entryCell_ is read only for entries whose slotOf_ is not
  // negative.
  entryCell_.resize(static_cast<size_t>(maxEntry + 1));
  if (n == 0) {
    // No bounds to go by: inserts wait for the next build.
    nx_ = ny_ = 1;
    cellStart_.assign(2, 0);
    cellCount_.assign(1, 0);
    kinds_.clear();
    return;
  }
  float minX = pending_[0].position.x, maxX = minX;
  float minY = pending_[0].position.y, maxY = minY;
  for (const Pending& p : pending_) {
    minX = std::min(minX, p.position.x);
    maxX = std::max(maxX, p.position.x);
    minY = std::min(minY, p.position.y);
    maxY = std::max(maxY, p.position.y);
  }
  // About two entries per cell keeps both the rings and the cells short.
  const float w = std::max(maxX - minX, 1e-3f), h = std::max(maxY - minY, 1e-3f);
  // For example, 50 entries over 10 by 10 give sqrt(100 * 2 / 50) = 2, so 5 by 5 cells.
  cell_ = std::max(std::sqrt(w * h * 2.0f / static_cast<float>(n)), 1e-3f);
  // A long thin spread would otherwise exceed the axis cap: 200 entries over 10000 by 1 give a
  // side of 10 and 1000 columns, so the side grows to about 39.
  cell_ = std::max({cell_, w / kMaxCellsPerAxis, h / kMaxCellsPerAxis});
  x0_ = minX;
  y0_ = minY;
  nx_ = std::clamp(static_cast<int>(std::ceil(w / cell_)), 1, kMaxCellsPerAxis);
  ny_ = std::clamp(static_cast<int>(std::ceil(h / cell_)), 1, kMaxCellsPerAxis);

  // Counting sort by cell; pending_ is in snapshot order, so each cell lists
  // its entries in ascending snapshot order.
  cellStart_.assign(static_cast<size_t>(nx_ * ny_ + 1), 0);
  cellOf_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    int c = CellY(pending_[i].position.y) * nx_ + CellX(pending_[i].position.x);
    cellOf_[i] = c;
    // Counts are stored one place up, so that the running sum below turns them into start offsets.
    ++cellStart_[static_cast<size_t>(c) + 1];
  }
  // Each cell gets room for a few more than it holds, for inserts.
  const size_t cells = cellStart_.size() - 1;
  cellCount_.assign(cells, 0);
  for (size_t c = 0; c < cells; ++c) {
    const int count = cellStart_[c + 1];
    cellCount_[c] = count;
    // Counts of 3 and 0 become rooms of 6 and 2, and the sum then gives offsets 0, 6 and 8.
    cellStart_[c + 1] = count + count / 2 + 2;
  }
  for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  cursor_.assign(cellStart_.begin(), cellStart_.end() - 1);
  slots_.assign(static_cast<size_t>(cellStart_.back()), Slot{-1, 0, 0});
  kinds_.assign(slots_.size(), 0);
  for (size_t i = 0; i < n; ++i) {
    const int c = cellOf_[i];
    const int slot = cursor_[static_cast<size_t>(c)]++;
    const Pending& p = pending_[i];
    const auto e = static_cast<size_t>(p.entry);
    slots_[static_cast<size_t>(slot)] = {p.entry, p.position.x, p.position.y};
    kinds_[static_cast<size_t>(slot)] = p.kind;
    slotOf_[e] = slot;
    entryCell_[e] = c;
  }
}

bool SnapshotIndex::Insert(int entry, Vector2 position, uint32_t kind) {
  // Refuses a grid that was never finished or was built empty, as neither has slots.
  if (cellCount_.size() != static_cast<size_t>(nx_ * ny_) || cellStart_.back() == 0) return false;
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) position = {};
  const int c = CellY(position.y) * nx_ + CellX(position.x);
  const auto cu = static_cast<size_t>(c);
  // This test comes before any change, so a refused insert leaves the grid as it was.
  if (cellStart_[cu] + cellCount_[cu] >= cellStart_[cu + 1]) return false;
  const auto e = static_cast<size_t>(entry);
  if (e >= slotOf_.size()) {
    slotOf_.resize(e + 1, -1);
    entryCell_.resize(e + 1);
  }
  const int slot = cellStart_[cu] + cellCount_[cu]++;
  slots_[static_cast<size_t>(slot)] = {entry, position.x, position.y};
  kinds_[static_cast<size_t>(slot)] = kind;
  ++kindCount_[static_cast<size_t>(KindIndex(kind))];
  // Must be read before version_ moves on; afterwards no kind grid would count as current.
  const uint32_t current = CurrentKindGrids();
  ++version_;
  slotOf_[e] = slot;
  entryCell_[e] = c;
  ++filed_;
  FollowInKindGrids(current, KindIndex(kind),
                    [&](SnapshotIndex& g) { return g.Insert(entry, position, kind); });
  return true;
}

void SnapshotIndex::Remove(int entry) {
  const auto e = static_cast<size_t>(entry);
  // A negative number turns into a huge index here, so it is ignored like an unfiled one.
  if (e >= slotOf_.size() || slotOf_[e] < 0) return;
  const auto c = static_cast<size_t>(entryCell_[e]);
  const int slot = slotOf_[e];
  const int kind = KindIndex(kinds_[static_cast<size_t>(slot)]);
  --kindCount_[static_cast<size_t>(kind)];
  const uint32_t current = CurrentKindGrids();
  ++version_;
  FollowInKindGrids(current, kind, [&](SnapshotIndex& g) {
    g.Remove(entry);
    return true;
  });
  // The cell's last entry fills the gap, keeping used slots contiguous. With slots 10 to 12 in
  // use, removing the one at 10 moves 12 there and frees 12.
  const int lastSlot = cellStart_[c] + --cellCount_[c];
  const Slot moved = slots_[static_cast<size_t>(lastSlot)];
  slots_[static_cast<size_t>(slot)] = moved;
  kinds_[static_cast<size_t>(slot)] = kinds_[static_cast<size_t>(lastSlot)];
  slotOf_[static_cast<size_t>(moved.entry)] = slot;
  slots_[static_cast<size_t>(lastSlot)].entry = -1;
  // Has to follow the slotOf_ write for the moved entry: when the removed entry was itself the
  // last, that write set it to a valid slot.
  slotOf_[e] = -1;
  --filed_;
}

bool SnapshotIndex::Move(int entry, Vector2 position) {
  const auto e = static_cast<size_t>(entry);
  if (e >= slotOf_.size() || slotOf_[e] < 0) return false;
  // Read before Remove, which may overwrite this slot's kind with another entry's.
  const uint32_t kind = kinds_[static_cast<size_t>(slotOf_[e])];
  Remove(entry);
  return Insert(entry, position, kind);
}

bool SnapshotIndex::Filed(int entry, Vector2* at) const {
  const auto e = static_cast<size_t>(entry);
  if (entry < 0 || e >= slotOf_.size() || slotOf_[e] < 0) return false;
  if (at) {
    const Slot& s = slots_[static_cast<size_t>(slotOf_[e])];
    *at = {s.x, s.y};
  }
  return true;
}

bool SnapshotIndex::Validate() const {
  const size_t cells = static_cast<size_t>(nx_ * ny_);
  if (cellCount_.size() != cells || cellStart_.size() != cells + 1) return false;
  if (kinds_.size() != slots_.size() || static_cast<size_t>(cellStart_.back()) != slots_.size())
    return false;
  std::array<int, kKinds> kinds{};
  size_t filed = 0;
  for (size_t c = 0; c < cells; ++c) {
    if (cellCount_[c] < 0 || cellStart_[c] + cellCount_[c] > cellStart_[c + 1]) return false;
    for (int k = cellStart_[c], end = cellStart_[c + 1]; k < end; ++k) {
      const Slot& s = slots_[static_cast<size_t>(k)];
      const bool used = k < cellStart_[c] + cellCount_[c];
      // Room past a cell's count holds no entry.
      if (!used) {
        if (s.entry >= 0) return false;
        continue;
      }
      const auto e = static_cast<size_t>(s.entry);
      // Requiring the link back to this very slot also catches an entry filed twice.
      if (s.entry < 0 || e >= slotOf_.size() || slotOf_[e] != k) return false;
      if (entryCell_[e] != static_cast<int>(c)) return false;
      if (CellY(s.y) * nx_ + CellX(s.x) != static_cast<int>(c)) return false;
      ++kinds[static_cast<size_t>(KindIndex(kinds_[static_cast<size_t>(k)]))];
      ++filed;
    }
  }
  size_t mapped = 0;
  for (int slot : slotOf_) mapped += slot >= 0;
  if (filed != filed_ || mapped != filed_ || kinds != kindCount_) return false;
  // A kind grid kept current through edits files exactly this grid's
  // entries of its kind, where this one has them.
  const uint32_t current = CurrentKindGrids();
  for (size_t k = 0; k < kKinds; ++k) {
    if (!(current >> k & 1u)) continue;
    const SnapshotIndex& sub = *ofKind_[k];
    // Equal counts, together with the check below that each entry is filed here under this kind,
    // prove that both hold the same set.
    if (!sub.Validate() || sub.filed_ != static_cast<size_t>(kindCount_[k])) return false;
    for (const Slot& s : sub.slots_) {
      if (s.entry < 0) continue;
      Vector2 at;
      if (!Filed(s.entry, &at) || !(at == Vector2{s.x, s.y})) return false;
      const auto slot = static_cast<size_t>(slotOf_[static_cast<size_t>(s.entry)]);
      if (KindIndex(kinds_[slot]) != static_cast<int>(k)) return false;
    }
  }
  return true;
}

void SnapshotIndex::Renumber(int from, int to) {
  const uint32_t current = CurrentKindGrids();
  ++version_;
  // An entry not filed in a kind grid is renumbered there as nothing.
  FollowInKindGrids(current, -1, [&](SnapshotIndex& g) {
    g.Renumber(from, to);
    return true;
  });
  const auto f = static_cast<size_t>(from), t = static_cast<size_t>(to);
  if (t >= slotOf_.size()) {
    slotOf_.resize(t + 1, -1);
    entryCell_.resize(t + 1);
  }
  if (f >= slotOf_.size() || slotOf_[f] < 0) {
    slotOf_[t] = -1;
    return;
  }
  // Position, cell, kind and counts stay as they are; only the number and its lookups change.
  slots_[static_cast<size_t>(slotOf_[f])].entry = to;
  slotOf_[t] = slotOf_[f];
  entryCell_[t] = entryCell_[f];
  slotOf_[f] = -1;
}

void SnapshotIndex::KeepNearest(std::vector<Found>& heap, size_t k, Found f) {
  // Entries are appended without heap order here, so one vector must not be shared between this
  // mode and a limited k.
  if (k == kEveryone) {
    heap.push_back(f);
    return;
  }
  if (k == 0) return;
  if (heap.size() < k) {
    heap.push_back(f);
    std::push_heap(heap.begin(), heap.end());
    return;
  }
  // The front is the farthest kept. With k = 2 and (1, entry 4), (3, entry 7) held, (3, entry 5)
  // replaces entry 7, while (3, entry 9) is dropped.
  if (!(f < heap.front())) return;
  std::pop_heap(heap.begin(), heap.end());
  // pop_heap has moved the farthest to the back, where it is overwritten, so the size stays at k.
  heap.back() = f;
  std::push_heap(heap.begin(), heap.end());
}

}  // namespace vd
