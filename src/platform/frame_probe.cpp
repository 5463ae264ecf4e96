#include "platform/frame_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/engine_context_internal.h"

namespace vd {
namespace {

using Clock = std::chrono::steady_clock;

// Buckets 1 % wide from a microsecond up: 2,100 of them reach 20 minutes.
constexpr double kFirstMs = 0.001;
constexpr double kGrowth = 1.01;
constexpr size_t kBuckets = 2100;

struct Histogram {
  std::vector<uint32_t> counts;
  int64_t frames = 0;
  double max = 0;

  void Add(double ms) {
    if (counts.empty()) counts.assign(kBuckets, 0);
    size_t i = 0;
    if (ms > kFirstMs)
      i = std::min(kBuckets - 1,
                   static_cast<size_t>(std::log(ms / kFirstMs) / std::log(kGrowth)) + 1);
    ++counts[i];
    ++frames;
    max = std::max(max, ms);
  }
  // The upper edge of the bucket holding the q-th frame (never past the maximum).
  double Quantile(double q) const {
    if (frames == 0) return 0;
    const auto wanted = static_cast<int64_t>(std::ceil(q * static_cast<double>(frames)));
    int64_t seen = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
      seen += counts[i];
      if (seen >= std::max<int64_t>(wanted, 1))
        return std::min(max, kFirstMs * std::pow(kGrowth, static_cast<double>(i)));
    }
    return max;
  }
  FrameProbe::Figures Figures() const { return {frames, Quantile(0.5), Quantile(0.99), max}; }
};

using SlowFrame = FrameProbe::SlowFrame;

// The k slowest so far, slowest first.
void KeepSlowest(std::vector<SlowFrame>& list, SlowFrame f) {
  if (list.size() == FrameProbe::kSlowestKept && list.back().ms >= f.ms) return;
  auto at = std::find_if(list.begin(), list.end(), [&](const SlowFrame& s) { return s.ms < f.ms; });
  list.insert(at, f);
  if (list.size() > FrameProbe::kSlowestKept) list.pop_back();
}

constexpr std::array<FrameCause, FrameProbe::kCauseCount> kCauses{
    FrameCause::Save, FrameCause::Alarm, FrameCause::Entry, FrameCause::Start,
    FrameCause::Font, FrameCause::Text,  FrameCause::Sound, FrameCause::Texture};
constexpr std::array<const char*, FrameProbe::kCauseCount> kCauseNames{
    "save", "alarm", "entry", "start", "font", "text", "sound", "texture"};

size_t CauseIndex(FrameCause c) {
  return static_cast<size_t>(std::find(kCauses.begin(), kCauses.end(), c) - kCauses.begin());
}

struct ProbeState : engine_detail::SourcePart {
  bool enabled = false;
  Histogram run, settled, period, draw, frames;
  std::vector<SlowFrame> slowestRun, slowestPeriod, slowestFrames;
  std::array<FrameProbe::CauseFigures, kCauses.size()> causes{}, startupCauses{};
  std::array<int, kCauses.size()> openTimers{};  // a save within a save is one save
  uint8_t pending = 0;       // causes of the step in progress
  uint8_t framePending = 0;  // causes of the frame in progress (its steps' and its drawing's)
  std::array<float, FrameProbe::kCauseCount> stepCauseMs{}, frameCauseMs{};
  int64_t steps = 0;
  double firstSecondStepMax = 0, firstSecondDrawMax = 0;
  Clock::time_point stepStart, frameStart, startupStart;
  bool inStartup = false, startupTimed = false, frameOpen = false, frameDidWork = false;
  bool stepOpen = false;  // what the drawing does is no step's
  double startupMs = 0;
  bool entered = false;  // a world was entered
  std::string label;
};

ProbeState& P() { return engine_detail::PartOf<ProbeState>(engine_detail::Ctx().frameProbe); }

std::string SlowestText(const std::vector<SlowFrame>& list) {
  std::string out;
  for (const SlowFrame& f : list)
    out += fmt::format("{}{:.2f} ms at frame {} ({})", out.empty() ? "" : ", ", f.ms, f.frame,
                       FrameProbe::CauseTimes(f));
  return out.empty() ? "none" : out;
}

// "812.3 ms (sound 160.2, font 24.0, ...)": the start-up and its noted parts.
std::string StartupText(const ProbeState& p) {
  std::string parts;
  for (size_t i = 0; i < kCauses.size(); ++i) {
    const FrameProbe::CauseFigures& c = p.startupCauses[i];
    if (c.count == 0) continue;
    parts += fmt::format("{}{} {:.1f}", parts.empty() ? "" : ", ", kCauseNames[i], c.totalMs);
  }
  return fmt::format("{:.1f} ms{}", p.startupMs, parts.empty() ? "" : " (" + parts + ")");
}

std::string FiguresText(const FrameProbe::Figures& f) {
  return fmt::format("p50={:.2f} p99={:.2f} max={:.2f} ms", f.p50, f.p99, f.max);
}

}  // namespace

void FrameProbe::Enable(bool on) { P().enabled = on; }
bool FrameProbe::enabled() {
  return engine_detail::Ctx().frameProbe && P().enabled;
}

void FrameProbe::Clear() {
  ProbeState& p = P();
  const bool on = p.enabled;
  std::string label = std::move(p.label);
  p = ProbeState{};
  p.enabled = on;
  p.label = std::move(label);
}

void FrameProbe::BeginStartup() {
  if (!enabled()) return;
  ProbeState& p = P();
  p.inStartup = true;
  p.startupStart = Clock::now();
}

void FrameProbe::EndStartup() {
  if (!enabled()) return;
  ProbeState& p = P();
  if (!p.inStartup) return;
  p.inStartup = false;
  p.startupTimed = true;
  p.startupMs += std::chrono::duration<double, std::milli>(Clock::now() - p.startupStart).count();
}

bool FrameProbe::inStartup() { return enabled() && P().inStartup; }

double FrameProbe::startupMs() { return P().startupMs; }

void FrameProbe::BeginFrame() {
  if (!enabled()) return;
  ProbeState& p = P();
  p.frameOpen = true;
  p.frameDidWork = false;
  p.framePending = 0;
  p.frameCauseMs = {};
  p.frameStart = Clock::now();
}

void FrameProbe::EndFrame() {
  if (!enabled()) return;
  ProbeState& p = P();
  if (!p.frameOpen) return;
  p.frameOpen = false;
  if (!p.frameDidWork) return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - p.frameStart).count();
  p.frames.Add(ms);
  KeepSlowest(p.slowestFrames, {ms, p.steps, p.framePending, p.frameCauseMs});
}

void FrameProbe::BeginStep() {
  if (!enabled()) return;
  P().stepOpen = true;
  P().stepStart = Clock::now();
}

void FrameProbe::EndStep() {
  if (!enabled()) return;
  ProbeState& p = P();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - p.stepStart).count();
  p.stepOpen = false;
  ++p.steps;
  p.run.Add(ms);
  p.period.Add(ms);
  if (p.steps > kFramesInFirstSecond)
    p.settled.Add(ms);
  else
    p.firstSecondStepMax = std::max(p.firstSecondStepMax, ms);
  const SlowFrame f{ms, p.steps, p.pending, p.stepCauseMs};
  KeepSlowest(p.slowestRun, f);
  KeepSlowest(p.slowestPeriod, f);
  p.pending = 0;
  p.stepCauseMs = {};
  p.frameDidWork = true;
}

void FrameProbe::RecordDraw(double ms) {
  if (!enabled()) return;
  ProbeState& p = P();
  p.frameDidWork = true;
  p.draw.Add(ms);
  if (p.steps <= kFramesInFirstSecond) p.firstSecondDrawMax = std::max(p.firstSecondDrawMax, ms);
}

void FrameProbe::Note(FrameCause cause, double mainThreadMs) {
  if (!enabled()) return;
  ProbeState& p = P();
  if (cause == FrameCause::Entry) p.entered = true;
  if (!p.inStartup) {
    if (p.stepOpen) {
      p.pending |= static_cast<uint8_t>(cause);
      p.stepCauseMs[CauseIndex(cause)] += static_cast<float>(mainThreadMs);
    }
    p.framePending |= static_cast<uint8_t>(cause);
    p.frameCauseMs[CauseIndex(cause)] += static_cast<float>(mainThreadMs);
  }
  CauseFigures& c = (p.inStartup ? p.startupCauses : p.causes)[CauseIndex(cause)];
  ++c.count;
  c.totalMs += mainThreadMs;
  c.maxMs = std::max(c.maxMs, mainThreadMs);
}

void FrameProbe::SetLabel(std::string label) { P().label = std::move(label); }

FrameProbe::Figures FrameProbe::Step(Span span) {
  const ProbeState& p = P();
  switch (span) {
    case Span::Run: return p.run.Figures();
    case Span::Settled: return p.settled.Figures();
    case Span::Period: return p.period.Figures();
  }
  return {};
}

FrameProbe::Figures FrameProbe::Draw() { return P().draw.Figures(); }
FrameProbe::Figures FrameProbe::Frame() { return P().frames.Figures(); }

FrameProbe::SlowFrame FrameProbe::SlowestFrame() {
  const ProbeState& p = P();
  return p.slowestFrames.empty() ? SlowFrame{} : p.slowestFrames.front();
}

FrameProbe::CauseFigures FrameProbe::Cause(FrameCause cause) {
  return P().causes[CauseIndex(cause)];
}

FrameProbe::CauseFigures FrameProbe::StartupCause(FrameCause cause) {
  return P().startupCauses[CauseIndex(cause)];
}

std::string FrameProbe::CauseNames(uint8_t causes) {
  std::string out;
  for (size_t i = 0; i < kCauses.size(); ++i)
    if (causes & static_cast<uint8_t>(kCauses[i])) out += (out.empty() ? "" : "+") + std::string(kCauseNames[i]);
  return out.empty() ? "other" : out;
}

std::string FrameProbe::CauseTimes(const SlowFrame& frame) {
  std::array<size_t, kCauseCount> order{};
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return frame.causeMs[a] > frame.causeMs[b]; });
  std::string out;
  for (size_t i : order) {
    if (!(frame.causes & static_cast<uint8_t>(kCauses[i])) || frame.causeMs[i] < 0.05f) continue;
    out += fmt::format("{}{} {:.1f} ms", out.empty() ? "" : ", ", kCauseNames[i], frame.causeMs[i]);
  }
  return out.empty() ? "other" : out;
}

std::string FrameProbe::Report() {
  const ProbeState& p = P();
  std::string out = fmt::format("frame-stats: {} steps: step {}", p.run.frames, FiguresText(p.run.Figures()));
  out += fmt::format("; after the first second {}", FiguresText(p.settled.Figures()));
  if (p.draw.frames > 0)
    out += fmt::format("; {} frames drawn: draw {}", p.draw.frames, FiguresText(p.draw.Figures()));
  else
    out += "; no frame drawn";
  out += fmt::format("\nframe-stats: first second: step max={:.2f} ms, draw max={:.2f} ms",
                     p.firstSecondStepMax, p.firstSecondDrawMax);
  out += fmt::format("\nframe-stats: slowest steps: {}\n", SlowestText(p.slowestRun));
  for (size_t i = 0; i < kCauses.size(); ++i) {
    const CauseFigures& c = p.causes[i];
    if (c.count == 0) continue;
    out += fmt::format("frame-stats: {} {} times, main thread mean {:.3f} max {:.3f} ms\n",
                       kCauseNames[i], c.count, c.totalMs / static_cast<double>(c.count), c.maxMs);
  }
  if (p.startupTimed) out += fmt::format("frame-stats: start-up {}\n", StartupText(p));
  if (p.frames.frames > 0)
    out += fmt::format("frame-stats: {} frames (steps and drawing): {}; slowest {}\n",
                       p.frames.frames, FiguresText(p.frames.Figures()),
                       SlowestText(p.slowestFrames));
  if (!p.label.empty())
    out += fmt::format("game-frames: {} {}\n", p.label, FiguresText(p.settled.Figures()));
  if (p.entered && !p.slowestFrames.empty()) {
    const SlowFrame& worst = p.slowestFrames.front();
    out += fmt::format("world-entry: max={:.2f} ms (frame {}, {}) startup={:.1f} ms\n", worst.ms,
                       worst.frame, CauseTimes(worst), p.startupMs);
  }
  return out;
}

std::string FrameProbe::TakePeriodReport() {
  ProbeState& p = P();
  std::string out = fmt::format("frame-stats: period of {} steps: step {}; slowest {}",
                                p.period.frames, FiguresText(p.period.Figures()),
                                SlowestText(p.slowestPeriod));
  p.period = {};
  p.slowestPeriod.clear();
  return out;
}

namespace {
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}
}  // namespace

ProbeTimer::ProbeTimer(FrameCause cause)
    : cause_(FrameProbe::enabled() ? cause : FrameProbe::kNoCause) {
  if (cause_ == FrameProbe::kNoCause) return;
  outermost_ = P().openTimers[CauseIndex(cause_)]++ == 0;
  if (outermost_) startNs_ = NowNs();
}

ProbeTimer::~ProbeTimer() {
  if (cause_ == FrameProbe::kNoCause) return;
  --P().openTimers[CauseIndex(cause_)];
  if (outermost_) FrameProbe::Note(cause_, static_cast<double>(NowNs() - startNs_) / 1e6);
}

}  // namespace vd
