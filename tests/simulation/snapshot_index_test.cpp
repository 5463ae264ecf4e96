// The grid on its own: a table of points stands for a snapshot, and every
// answer is checked against a scan of that table, through builds, inserts,
// refilings, removals, renumberings, moves within the slack and kind masks.
#include "simulation/snapshot_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace vd {
namespace {

// What a snapshot would hold: where each entry stands now, its kind, and
// whether it is filed.
struct Points {
  std::vector<Vector2> at;
  std::vector<uint32_t> kind;
  std::vector<bool> filed;

  int Add(Vector2 p, uint32_t k) {
    at.push_back(p);
    kind.push_back(k);
    filed.push_back(true);
    return static_cast<int>(at.size()) - 1;
  }
  // The answer every search must give: the nearest filed entry of the kinds
  // strictly below the limit, ties to the lowest entry.
  int Scan(Vector2 from, float maxDistance, uint32_t kinds) const {
    int best = -1;
    float bestD = maxDistance;
    for (size_t e = 0; e < at.size(); ++e) {
      if (!filed[e] || !(kind[e] & kinds)) continue;
      const float d = Vector2::Distance(from, at[e]);
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(e);
      }
    }
    return best;
  }
  int Search(const SnapshotIndex& grid, Vector2 from, float maxDistance, float slack,
             uint32_t kinds = ~0u) const {
    auto distanceOf = [&](int e) {
      const auto u = static_cast<size_t>(e);
      if (!filed[u] || !(kind[u] & kinds)) return std::numeric_limits<float>::infinity();
      return Vector2::Distance(from, at[u]);
    };
    return grid.Nearest(from, maxDistance, slack, distanceOf, nullptr, kinds);
  }
  // A swap-removal, as a snapshot edited in place makes it: the last entry
  // takes the removed one's number.
  void SwapRemove(SnapshotIndex& grid, int e) {
    const int last = static_cast<int>(at.size()) - 1;
    grid.Remove(e);
    if (e != last) grid.Renumber(last, e);
    const auto u = static_cast<size_t>(e);
    at[u] = at.back();
    kind[u] = kind.back();
    filed[u] = filed.back();
    at.pop_back();
    kind.pop_back();
    filed.pop_back();
  }
  void Build(SnapshotIndex& grid) const {
    grid.Begin();
    for (size_t e = 0; e < at.size(); ++e)
      if (filed[e]) grid.Add(static_cast<int>(e), at[e], kind[e]);
    grid.Finish();
  }
};

class Seeded {
 public:
  explicit Seeded(uint32_t seed) : rng_(seed) {}
  float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  Vector2 Point(float half) { return {Range(-half, half), Range(-half, half)}; }

 private:
  std::mt19937 rng_;
};

TEST(SnapshotIndex, AnswersAsTheScanThroughEveryEdit) {
  struct Case {
    int entries;
    float half;  // entries spread over [-half, half]^2
    const char* what;
  };
  const Case cases[] = {
      {1, 5, "a single entry"},
      {40, 30, "a sparse world"},
      {600, 10, "a crowded one, with full cells"},
      {300, 0.01f, "everyone on one spot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seeded rnd(static_cast<uint32_t>(c.entries * 7 + 1));
    Points pts;
    for (int i = 0; i < c.entries; ++i) pts.Add(rnd.Point(c.half), 1u << rnd.Below(3));
    SnapshotIndex grid;
    pts.Build(grid);
    ASSERT_TRUE(grid.Validate());
    int checked = 0, found = 0, rebuilds = 0;
    for (int round = 0; round < 300; ++round) {
      const int n = static_cast<int>(pts.at.size());
      const int e = n ? rnd.Below(n) : 0;
      switch (rnd.Below(5)) {
        case 0: {  // a new entry, sometimes outside the built bounds
          const Vector2 p = rnd.Point(c.half * (rnd.Below(4) == 0 ? 3 : 1));
          const int added = pts.Add(p, 1u << rnd.Below(3));
          if (!grid.Insert(added, p, pts.kind.back())) {
            pts.Build(grid);  // its cell was full: the snapshot builds anew
            ++rebuilds;
          }
          break;
        }
        case 1:  // removal
          if (n && pts.filed[static_cast<size_t>(e)]) {
            grid.Remove(e);
            pts.filed[static_cast<size_t>(e)] = false;
          }
          break;
        case 2:  // a jump, filed again where it lands
          if (n && pts.filed[static_cast<size_t>(e)]) {
            const Vector2 p = rnd.Point(c.half * 2);
            pts.at[static_cast<size_t>(e)] = p;
            if (!grid.Move(e, p)) {
              pts.Build(grid);
              ++rebuilds;
            }
          }
          break;
        case 3:  // a swap-removal
          if (n > 1) pts.SwapRemove(grid, e);
          break;
        default:
          break;
      }
      ASSERT_TRUE(grid.Validate()) << "round " << round;
      for (int q = 0; q < 6; ++q) {
        const Vector2 from = q == 0 && n ? pts.at[static_cast<size_t>(e)] : rnd.Point(c.half * 2);
        const float radius = q % 2 ? 1e6f : rnd.Range(0.001f, c.half);
        const uint32_t kinds = q < 3 ? ~0u : (1u << rnd.Below(3)) | (1u << rnd.Below(3));
        const int want = pts.Scan(from, radius, kinds);
        ASSERT_EQ(pts.Search(grid, from, radius, 0, kinds), want) << "round " << round;
        ++checked;
        found += want >= 0;
      }
    }
    EXPECT_GT(found, checked / 3) << "the searches must find things to compare";
    if (c.entries >= 300) {
      EXPECT_GT(rebuilds, 0) << "full cells must have been met";
    }
  }
}

TEST(SnapshotIndex, TiesGoToTheLowestEntryWhicheverCellItSitsIn) {
  // Eight entries at distance 2 from the origin, around it, in different
  // cells; the lowest accepted number wins, also once renumbered.
  Points pts;
  const Vector2 ring[] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}, {2, 0}, {0, 2}, {-2, 0}, {0, -2}};
  for (Vector2 p : ring) pts.Add(p, 1);
  pts.Add({9, 9}, 1);  // stretches the grid so the ring spans cells
  SnapshotIndex grid;
  pts.Build(grid);
  EXPECT_EQ(pts.Search(grid, {0, 0}, 100, 0), 0);
  pts.filed[0] = false;
  grid.Remove(0);
  EXPECT_EQ(pts.Search(grid, {0, 0}, 100, 0), 1);
  // Entry 8 takes number 0 and moves onto the ring: it wins again.
  grid.Renumber(8, 0);
  pts.at[0] = {0, -2};
  pts.filed[0] = true;
  pts.filed[8] = false;
  ASSERT_TRUE(grid.Move(0, {0, -2}));
  EXPECT_EQ(pts.Search(grid, {0, 0}, 100, 0), 0);
  EXPECT_EQ(pts.Search(grid, {0, 0}, 2.0f, 0), -1) << "the limit is exclusive";
  EXPECT_TRUE(grid.Validate());
}

TEST(SnapshotIndex, SlackCoversEveryEntryThatMovedSinceItWasFiled) {
  Seeded rnd(11);
  Points pts;
  for (int i = 0; i < 800; ++i) pts.Add(rnd.Point(20), 1);
  SnapshotIndex grid;
  pts.Build(grid);
  // Everyone moves up to `step` after filing; the grid is not told.
  const float step = 0.8f;
  for (Vector2& p : pts.at) p = p + Vector2{rnd.Range(-1, 1), rnd.Range(-1, 1)}.normalized() * step;
  int misses = 0;
  for (int q = 0; q < 2000; ++q) {
    const Vector2 from = rnd.Point(22);
    const int want = pts.Scan(from, 1e6f, ~0u);
    ASSERT_EQ(pts.Search(grid, from, 1e6f, step), want) << "query " << q;
    misses += pts.Search(grid, from, 1e6f, 0) != want;
  }
  EXPECT_GT(misses, 0) << "without the slack the filed spots mislead: the case must need it";
}

TEST(SnapshotIndex, KindMasksPassOverTheUnwantedHoweverFewTheWanted) {
  struct Case {
    int wanted;  // entries of kind 2 among 2,000 of kind 1
  };
  for (Case c : {Case{0}, Case{1}, Case{5}, Case{200}, Case{1500}}) {
    SCOPED_TRACE(c.wanted);
    Seeded rnd(static_cast<uint32_t>(c.wanted + 3));
    Points pts;
    for (int i = 0; i < 2000; ++i) pts.Add(rnd.Point(30), i < c.wanted ? 2u : 1u);
    SnapshotIndex grid;
    pts.Build(grid);
    for (int round = 0; round < 40; ++round) {
      // Some wanted ones come and go between searches, as eggs do.
      const int e = rnd.Below(static_cast<int>(pts.at.size()));
      if (pts.kind[static_cast<size_t>(e)] == 2 && pts.filed[static_cast<size_t>(e)]) {
        const Vector2 p = rnd.Point(30);
        pts.at[static_cast<size_t>(e)] = p;
        if (!grid.Move(e, p)) pts.Build(grid);
      }
      for (int q = 0; q < 25; ++q) {
        const Vector2 from = rnd.Point(32);
        const float radius = q % 2 ? 1e6f : rnd.Range(0.5f, 10.0f);
        ASSERT_EQ(pts.Search(grid, from, radius, 0, 2u), pts.Scan(from, radius, 2u));
        ASSERT_EQ(pts.Search(grid, from, radius, 0, 1u | 2u), pts.Scan(from, radius, 1u | 2u));
      }
    }
    EXPECT_EQ(pts.Search(grid, {0, 0}, 1e6f, 0, 4u), -1) << "a kind no entry has";
  }
}

TEST(SnapshotIndex, KindGridsFollowEveryEditWithoutARebuild) {
  // Eggs: three kinds, each laid in clusters of its own, searched for one or
  // two kinds at a time while entries come, go, jump and are renumbered.
  // The kind grids are edited with the grid, and every answer is the scan's.
  Seeded rnd(11);
  Points pts;
  const Vector2 nests[] = {{-15, -15}, {15, 0}, {0, 15}};
  auto nearNest = [&](uint32_t kindIndex) {
    return nests[kindIndex] + rnd.Point(6);
  };
  for (int i = 0; i < 900; ++i) {
    const auto k = static_cast<uint32_t>(rnd.Below(3));
    pts.Add(nearNest(k), 1u << k);
  }
  SnapshotIndex grid;
  grid.PreferKindGrids();
  pts.Build(grid);
  int checked = 0, found = 0, rebuilds = 0, keptCurrent = 0;
  for (int round = 0; round < 400; ++round) {
    const int n = static_cast<int>(pts.at.size());
    const int e = rnd.Below(n);
    const auto u = static_cast<size_t>(e);
    const uint32_t before = grid.CurrentKindGrids();
    switch (rnd.Below(4)) {
      case 0: {
        const auto k = static_cast<uint32_t>(rnd.Below(3));
        const int added = pts.Add(nearNest(k), 1u << k);
        if (!grid.Insert(added, pts.at.back(), pts.kind.back())) {
          pts.Build(grid);
          ++rebuilds;
        }
        break;
      }
      case 1:
        if (pts.filed[u]) {
          grid.Remove(e);
          pts.filed[u] = false;
        }
        break;
      case 2:
        if (pts.filed[u]) {
          pts.at[u] = rnd.Point(25);
          if (!grid.Move(e, pts.at[u])) {
            pts.Build(grid);
            ++rebuilds;
          }
        }
        break;
      default:
        pts.SwapRemove(grid, e);
        break;
    }
    ASSERT_TRUE(grid.Validate()) << "round " << round;
    keptCurrent += before != 0 && grid.CurrentKindGrids() == before;
    for (int q = 0; q < 6; ++q) {
      const Vector2 from = nearNest(static_cast<uint32_t>(rnd.Below(3)));
      const float radius = q % 2 ? 1e6f : rnd.Range(0.5f, 12.0f);
      const uint32_t kinds = (1u << rnd.Below(3)) | (q < 3 ? 1u << rnd.Below(3) : 0u);
      const int want = pts.Scan(from, radius, kinds);
      ASSERT_EQ(pts.Search(grid, from, radius, 0, kinds), want) << "round " << round;
      ++checked;
      found += want >= 0;
    }
  }
  EXPECT_GT(found, checked / 2) << "the searches must find things to compare";
  EXPECT_LT(rebuilds, 40) << "edits must mostly be made in place";
  EXPECT_GT(keptCurrent, 300) << "the kind grids must follow the edits, not wait for a rebuild";
}

TEST(SnapshotIndex, EmptyGridsAndEmptyKindsAnswerNothing) {
  SnapshotIndex grid;
  Points none;
  none.Build(grid);
  EXPECT_TRUE(grid.empty());
  EXPECT_EQ(none.Search(grid, {0, 0}, 1e6f, 5), -1);
  EXPECT_FALSE(grid.Insert(0, {1, 1})) << "a grid built empty has no bounds to file by";
  EXPECT_TRUE(grid.Validate());

  Points pts;
  const int a = pts.Add({1, 0}, 1), b = pts.Add({-1, 0}, 1);
  pts.Build(grid);
  EXPECT_EQ(pts.Search(grid, {0, 0}, 10, 0, 2u), -1);
  grid.Remove(a);
  grid.Remove(b);
  pts.filed = {false, false};
  EXPECT_TRUE(grid.empty());
  EXPECT_EQ(pts.Search(grid, {0, 0}, 10, 0), -1);
  EXPECT_FALSE(grid.Filed(a));
  EXPECT_FALSE(grid.Move(a, {0, 0})) << "only filed entries move";
  ASSERT_TRUE(grid.Insert(a, {0.5f, 0}));
  pts.filed[static_cast<size_t>(a)] = true;
  pts.at[static_cast<size_t>(a)] = {0.5f, 0};
  EXPECT_EQ(pts.Search(grid, {0, 0}, 10, 0), a);
  Vector2 at;
  ASSERT_TRUE(grid.Filed(a, &at));
  EXPECT_EQ(at, (Vector2{0.5f, 0}));
  EXPECT_TRUE(grid.Validate());
}

}  // namespace
}  // namespace vd
