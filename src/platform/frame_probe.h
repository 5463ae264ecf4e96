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
//
// Beside the steps, the probe times whole frames (the steps of one turn of
// the loop and the drawing that presents them: what a player waits for) and
// the start-up before the first frame, with what each did. Work noted
// during start-up counts for the start-up, never for a frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vd {

// save: a save taken; alarm: a danger spread; entry: a world entered;
// start: objects starting (a scene's, a screen's, the managers');
// font: a font made at a new size; text: text laid out or drawn anew;
// sound: music or effects made or converted for the device; texture: images
// made ready for drawing (uploaded, their smaller copies made).
enum class FrameCause : uint8_t {
  Save = 1,
  Alarm = 2,
  Entry = 4,
  Start = 8,
  Font = 16,
  Text = 32,
  Sound = 64,
  Texture = 128,
};

class FrameProbe {
 public:
  static constexpr FrameCause kNoCause = FrameCause{0};
  static constexpr int kFramesInFirstSecond = 60;
  static constexpr int kSlowestKept = 5;
  static constexpr size_t kCauseCount = 8;

  static void Enable(bool on);
  static bool enabled();
  // Forgets every figure (the switch stays).
  static void Clear();

  // Start-up: from Begin to End nothing is a frame; its time and what it did
  // are reported apart.
  static void BeginStartup();
  static void EndStartup();
  static bool inStartup();

  // The loops: one logic step, one drawn frame, and the whole turn of the
  // loop around them (steps and drawing; EndFrame without a step or a draw
  // in between counts nothing).
  static void BeginStep();
  static void EndStep();
  static void RecordDraw(double ms);
  static void BeginFrame();
  static void EndFrame();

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
  static Figures Frame();
  // The slowest frame so far: its time, the step count at its end and its causes.
  struct SlowFrame {
    double ms = 0;
    int64_t frame = 0;
    uint8_t causes = 0;
    std::array<float, kCauseCount> causeMs{};  // main-thread time of each cause, in cause order
  };
  static SlowFrame SlowestFrame();
  static double startupMs();
  // How often a cause was noted, and its main-thread time.
  struct CauseFigures {
    int64_t count = 0;
    double totalMs = 0, maxMs = 0;
  };
  static CauseFigures Cause(FrameCause cause);
  // The same, of the start-up alone.
  static CauseFigures StartupCause(FrameCause cause);

  // The lines of the whole run ("frame-stats: ...", with a label
  // "game-frames: ...", and after a world's entry "world-entry: ...": the
  // slowest frame of the run and the start-up).
  static std::string Report();
  // One line for the period since the last call, which starts a new period.
  static std::string TakePeriodReport();
  // "save+alarm", "other" for none.
  static std::string CauseNames(uint8_t causes);
  // "text 20.1 ms, start 15.0 ms": the causes of a frame by their time, the
  // longest first (those under 0.05 ms left out); "other" for none.
  static std::string CauseTimes(const SlowFrame& frame);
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
