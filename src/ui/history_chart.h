// HistoryChart: a world's population history painted into a texture, for
// the history view.
//
// Time runs left to right from the history's start to `endTime`; counts run
// bottom to top from 0 to a round ceiling above the largest count shown.
// Each series (the three species, fruit, eggs) is a line through the middle
// of its samples, two pixels thick; each mark is a thin vertical line in its
// kind's colour behind them, over faint grid lines at the quarters. One
// pass over at most PopulationHistory::kMaxSamples samples, so a ten-hour
// world paints at once.
#pragma once

#include <array>
#include <cstddef>

#include "platform/math.h"
#include "platform/texture.h"
#include "worlds/population_history.h"

namespace vd {

class HistoryChart {
 public:
  // The series in legend order: red, green, yellow, fruit, eggs.
  static constexpr size_t kSeries = 5;
  static const std::array<Color, kSeries>& SeriesColors();
  static Color MarkColor(HistoryMarkKind kind);
  static constexpr Color kBackground{1, 1, 1, 1};
  static constexpr Color kGrid{0.88f, 0.88f, 0.88f, 1};

  struct Scale {
    float startTime = 0;
    float endTime = 0;
    float ceiling = 0;  // the count at the top edge
  };

  // The count of series `i` in a sample.
  static float Value(const PopulationSample& s, size_t i);
  // The smallest of 5, 10, 20, 25, 50 times a power of ten that is at least `max`.
  static float Ceiling(float max);
  // Paints the whole texture; returns the scale it used. With
  // `speciesMarks` (the colour-vision setting) the red line also carries
  // small triangles and the yellow one rings, every kMarkSpacing pixels and
  // at its end.
  static Scale Paint(Texture2D& texture, const PopulationHistory& history, float endTime,
                     bool speciesMarks = false);
  static constexpr int kMarkSpacing = 60;
  // The pixel column of a time and the row of a count under `scale`.
  static int Column(const Scale& scale, float time, int width);
  static int Row(const Scale& scale, float count, int height);
};

}  // namespace vd
