/*
 * Draws a population history into a texture in layers, each painting over the last: background,
 * quarter lines, event marks, series lines and, on request, the species stamps. Paint scans the
 * samples once for the largest count before drawing, because Row can't place anything until the
 * ceiling is known. Column and Row turn times and counts into pixels. The returned Scale lets a
 * caller use those two to find the same positions later.
 */
#include "ui/history_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vd {
namespace {

Color32 ToColor32(Color c) {
  return Color32::From(c);
}

// Drops pixels outside the texture, so Line and Stamp can run past an edge without clipping of
// their own.
void Plot(Texture2D& t, int x, int y, Color32 c) {
  if (x >= 0 && y >= 0 && x < t.width() && y < t.height()) t.SetPixel32(x, y, c);
}

// A line two pixels thick (the pixel and the one above it along the way).
void Line(Texture2D& t, int x0, int y0, int x1, int y1, Color32 c) {
  // Bresenham's line with dy kept negative, so one error term serves all slopes. From (0,0) to
  // (3,1) err starts at 2 and the loop visits (0,0), (1,0), (2,1), (3,1).
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(t, x0, y0, c);
    Plot(t, x0, y0 + 1, c);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// The colour-vision mark of series `i` (red: a triangle, yellow: a ring)
// centred on (cx, cy), 11 pixels across, in the marks' dark grey.
void Stamp(Texture2D& t, size_t i, int cx, int cy) {
  const Color32 dark = Color32::From(Color{0.08f, 0.08f, 0.08f, 1});
  for (int dy = -5; dy <= 5; ++dy)
    for (int dx = -5; dx <= 5; ++dx) {
      bool in = false;
      // The triangle is 11 pixels wide at dy = -5 and one at dy = 4; the ring keeps distances from
      // 3 to 5.
      if (i == 0)  // point up: as wide as the rows below it are far from the top
        in = dy <= 4 && std::abs(dx) * 2 <= 4 - dy + 1;
      else
        in = dx * dx + dy * dy <= 25 && dx * dx + dy * dy >= 9;
      if (in) Plot(t, cx + dx, cy + dy, dark);
    }
}

}  // namespace

const std::array<Color, HistoryChart::kSeries>& HistoryChart::SeriesColors() {
  static const std::array<Color, kSeries> colors = {{
      {0.85f, 0.2f, 0.2f, 1},    // red creatures
      {0.2f, 0.7f, 0.25f, 1},    // green creatures
      {0.85f, 0.7f, 0.05f, 1},   // yellow creatures (darker than the body, for a white ground)
      {0.9f, 0.5f, 0.15f, 1},    // fruit
      {0.45f, 0.45f, 0.75f, 1},  // eggs
  }};
  return colors;
}

Color HistoryChart::MarkColor(HistoryMarkKind kind) {
  switch (kind) {
    case HistoryMarkKind::EventStarted:
    case HistoryMarkKind::EventEnded:
      return {0.6f, 0.4f, 0.8f, 1};
    case HistoryMarkKind::LevelBought:
    case HistoryMarkKind::SkillBought:
    case HistoryMarkKind::ShopBought:
      return {0.2f, 0.6f, 0.9f, 1};
    case HistoryMarkKind::SpeciesExtinct:
      return {0.2f, 0.2f, 0.2f, 1};
    case HistoryMarkKind::VisitStarted:
      break;
  }
  return {0.75f, 0.75f, 0.75f, 1};
}

float HistoryChart::Value(const PopulationSample& s, size_t i) {
  if (i < 3) return s.creatures[i];
  return i == 3 ? s.fruit : s.eggs;
}

float HistoryChart::Ceiling(float max) {
  // Written as a negation so that NaN also returns 5 instead of reaching the logarithm.
  if (!(max > 5)) return 5;
  const float power = std::pow(10.0f, std::floor(std::log10(max)));
  // For a max of 37 the power is 10, so 10, 20 and 25 fail and 50 is returned.
  for (float step : {1.0f, 2.0f, 2.5f, 5.0f, 10.0f})
    if (step * power >= max) return step * power;
  return 10 * power;
}

int HistoryChart::Column(const Scale& scale, float time, int width) {
  const float span = std::max(scale.endTime - scale.startTime, 1e-3f);
  const float f = std::clamp((time - scale.startTime) / span, 0.0f, 1.0f);
  return std::min(width - 1, static_cast<int>(std::lround(f * static_cast<float>(width - 1))));
}

int HistoryChart::Row(const Scale& scale, float count, int height) {
  // With height 103 and ceiling 50, a count of 25 gives row 50 and a count of 50 gives row 100.
  const float f = std::clamp(count / std::max(scale.ceiling, 1e-3f), 0.0f, 1.0f);
  // Two pixels from the top so the thick line stays whole.
  return static_cast<int>(std::lround(f * static_cast<float>(height - 3)));
}

HistoryChart::Scale HistoryChart::Paint(Texture2D& t, const PopulationHistory& history,
                                        float endTime, bool speciesMarks) {
  Scale scale;
  scale.startTime = history.startTime();
  // At least one unit of time, so a history that has just begun still has a width to spread over.
  scale.endTime = std::max(endTime, scale.startTime + 1);
  float max = 0;
  history.ForEachSample([&](const PopulationSample& s) {
    for (size_t i = 0; i < kSeries; ++i) max = std::max(max, Value(s, i));
  });
  scale.ceiling = Ceiling(max);

  const int w = t.width(), h = t.height();
  std::fill(t.mutablePixels().begin(), t.mutablePixels().end(), ToColor32(kBackground));
  const Color32 grid = ToColor32(kGrid);
  for (int q = 1; q < 4; ++q) {
    const int y = Row(scale, scale.ceiling * static_cast<float>(q) / 4, h);
    for (int x = 0; x < w; ++x) Plot(t, x, y, grid);
  }
  // Column clamps, so a mark outside the time range lands on the first or last column.
  for (const HistoryMark& m : history.marks()) {
    const int x = Column(scale, m.time, w);
    const Color32 c = ToColor32(MarkColor(m.kind));
    for (int y = 0; y < h; ++y) Plot(t, x, y, c);
  }
  for (size_t i = 0; i < kSeries; ++i) {
    const Color32 c = ToColor32(SeriesColors()[i]);
    // The first sample has no predecessor to join, so it's a single dot; a history of one sample
    // still shows something.
    bool first = true;
    int px = 0, py = 0;
    history.ForEachSample([&](const PopulationSample& s) {
      const int x = Column(scale, s.time + s.span / 2, w);
      const int y = Row(scale, Value(s, i), h);
      if (first)
        Plot(t, x, y, c);
      else
        Line(t, px, py, x, y, c);
      first = false;
      px = x;
      py = y;
    });
  }
  if (speciesMarks) {
    for (size_t i : {size_t{0}, size_t{2}}) {  // red and yellow; green has none
      // Starting one spacing below zero lets the first sample pass the distance test and get a
      // stamp.
      int last = -kMarkSpacing, x = 0, y = 0;
      bool any = false;
      history.ForEachSample([&](const PopulationSample& s) {
        x = Column(scale, s.time + s.span / 2, w);
        y = Row(scale, Value(s, i), h);
        any = true;
        // Returns only after x and y are updated, so they hold the last sample's position when the
        // loop ends.
        if (x - last < kMarkSpacing) return;
        Stamp(t, i, x, y);
        last = x;
      });
      // This last stamp may sit closer than kMarkSpacing to the one before; the column test avoids
      // repeating it.
      if (any && x != last) Stamp(t, i, x, y);  // the line's end always carries one
    }
  }
  t.Apply();
  return scale;
}

}  // namespace vd
