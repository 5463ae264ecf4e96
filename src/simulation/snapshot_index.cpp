#include "simulation/snapshot_index.h"

#include <algorithm>
#include <limits>

namespace vd {

void SnapshotIndex::Begin() {
  pending_.clear();
}

void SnapshotIndex::Add(int entry, Vector2 position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) position = {};
  pending_.push_back({entry, position});
}

int SnapshotIndex::CellX(float x) const {
  float f = std::floor((x - x0_) / cell_);
  if (!(f >= 0)) return 0;
  return f >= static_cast<float>(nx_ - 1) ? nx_ - 1 : static_cast<int>(f);
}

int SnapshotIndex::CellY(float y) const {
  float f = std::floor((y - y0_) / cell_);
  if (!(f >= 0)) return 0;
  return f >= static_cast<float>(ny_ - 1) ? ny_ - 1 : static_cast<int>(f);
}

void SnapshotIndex::Finish() {
  entries_.clear();
  const size_t n = pending_.size();
  if (n == 0) {
    nx_ = ny_ = 1;
    cellStart_.assign(2, 0);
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
  cell_ = std::max(std::sqrt(w * h * 2.0f / static_cast<float>(n)), 1e-3f);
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
    ++cellStart_[static_cast<size_t>(c) + 1];
  }
  for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  cursor_.assign(cellStart_.begin(), cellStart_.end() - 1);
  entries_.resize(n);
  for (size_t i = 0; i < n; ++i)
    entries_[static_cast<size_t>(cursor_[static_cast<size_t>(cellOf_[i])]++)] = pending_[i].entry;
}

float SnapshotIndex::RingLowerBound(Vector2 o, int qx, int qy, int r) const {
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

}  // namespace vd
