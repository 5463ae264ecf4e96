// The frame probe: how long each logic step and each drawn frame took on the
// main thread, and what the slowest ones were doing.
//
// Off unless Enable is called (the command line's --frame-stats). The loops
// of Application time every step and every drawn frame; the game marks a
// step with the causes it knows of (a save taken, an alarm spread, a world
// entered) and the main-thread time each cost. Figures are kept in
// logarithmic buckets 1 % wide, so a run of any length costs the same
// memory and a percentile is read within 1 %; the maximum is exact.
//
// Three spans are kept: the whole run, the run after its first second (a
// world entered at start-up is settled by then), and the period since the
// last TakePeriodReport.
#pragma once

#include <cstdint>
#include <string>

namespace vd {

enum class FrameCause : uint8_t { Save = 1, Alarm = 2, Entry = 4 };

class FrameProbe {
 public:
  static constexpr FrameCause kNoCause = FrameCause{0};
  static constexpr int kFramesInFirstSecond = 60;
  static constexpr int kSlowestKept = 5;

  static void Enable(bool on);
  static bool enabled();
  // Forgets every figure (the switch stays).
  static void Clear();

  // The loops: one logic step, one drawn frame.
  static void BeginStep();
  static void EndStep();
  static void RecordDraw(double ms);

  // The step in progress did this, taking `mainThreadMs` of it.
  static void Note(FrameCause cause, double mainThreadMs = 0);

  // Named in the summary line of the settled frames ("N=10000 skills=all
  // speed=4x"); empty: no such line.
  static void SetLabel(std::string label);

  struct Figures {
    int64_t frames = 0;
    double p50 = 0, p99 = 0, max = 0;  // ms
  };
  enum class Span { Run, Settled, Period };
  static Figures Step(Span span);
  static Figures Draw();
  // How often a cause was noted, and its main-thread time.
  struct CauseFigures {
    int64_t count = 0;
    double totalMs = 0, maxMs = 0;
  };
  static CauseFigures Cause(FrameCause cause);

  // The lines of the whole run ("frame-stats: ..." and, with a label,
  // "game-frames: ...").
  static std::string Report();
  // One line for the period since the last call, which starts a new period.
  static std::string TakePeriodReport();
  // "save+alarm", "other" for none.
  static std::string CauseNames(uint8_t causes);
};

// Notes its cause with the main-thread time from its making to its end
// (nothing for kNoCause, or while the probe is off). Within another timer of
// the same cause it notes nothing: a save inside a save is one save.
class ProbeTimer {
 public:
  explicit ProbeTimer(FrameCause cause);
  ~ProbeTimer();
  ProbeTimer(const ProbeTimer&) = delete;
  ProbeTimer& operator=(const ProbeTimer&) = delete;

 private:
  FrameCause cause_;
  bool outermost_ = false;
  int64_t startNs_ = 0;
};

}  // namespace vd
