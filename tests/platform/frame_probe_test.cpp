// The frame probe's bookkeeping: what the start-up does counts for the
// start-up alone; a frame is its steps and its drawing, and names what both
// did with their time; a step names only its own work; a world's entry adds
// the "world-entry" line.
#include "platform/frame_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace vd {
namespace {

// Fixture for tests that call the static FrameProbe by hand, so every time checked is a number the
// test passed in and not a measured one. Each test notes causes between begin and end calls, then
// compares the probe's figures and the text of its report.
class FrameProbeTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FrameProbe::Enable(true);
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: the probe goes off while the engine fixture is still up.
    FrameProbe::Enable(false);
    EngineTest::TearDown();
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  // Returns the text from the first match of start up to the line's end, or an empty string
  // without a match, so a later Has for some text fails. On a last line with no newline, substr
  // cuts the oversized length at the end of the report.
  static std::string Line(const std::string& report, const std::string& start) {
    const size_t at = report.find(start);
    if (at == std::string::npos) return "";
    return report.substr(at, report.find('\n', at) - at);
  }
};

TEST_F(FrameProbeTest, StartupWorkCountsForTheStartupAndNoFrame) {
  FrameProbe::BeginStartup();
  EXPECT_TRUE(FrameProbe::inStartup());
  FrameProbe::Note(FrameCause::Sound, 120);
  FrameProbe::Note(FrameCause::Font, 6.5);
  FrameProbe::Note(FrameCause::Start, 3);
  FrameProbe::EndStartup();
  EXPECT_FALSE(FrameProbe::inStartup());
  EXPECT_GE(FrameProbe::startupMs(), 0);
  EXPECT_EQ(FrameProbe::StartupCause(FrameCause::Sound).count, 1);
  EXPECT_DOUBLE_EQ(FrameProbe::StartupCause(FrameCause::Sound).totalMs, 120);
  EXPECT_EQ(FrameProbe::Cause(FrameCause::Sound).count, 0);

  // An empty step in an otherwise empty frame: any cause found in it could only come from the
  // start-up.
  FrameProbe::BeginFrame();
  FrameProbe::BeginStep();
  FrameProbe::EndStep();
  FrameProbe::EndFrame();
  EXPECT_EQ(FrameProbe::SlowestFrame().causes, 0) << "the start-up's work leaked into frame 1";
  const std::string report = FrameProbe::Report();
  const std::string startup = Line(report, "frame-stats: start-up ");
  // The causes stand here neither in the order noted (sound, font, start) nor longest first,
  // unlike those of a frame.
  EXPECT_TRUE(Has(startup, "(start 3.0, font 6.5, sound 120.0)")) << startup;
  EXPECT_TRUE(Has(Line(report, "frame-stats: slowest steps"), "(other)")) << report;
}

TEST_F(FrameProbeTest, AFrameNamesItsStepsAndItsDrawingAStepOnlyItsOwn) {
  struct Note {
    bool inStep;
    FrameCause cause;
    double ms;
  };
  const Note notes[] = {
      {true, FrameCause::Start, 5},   {true, FrameCause::Text, 2},
      {false, FrameCause::Text, 7},   {false, FrameCause::Texture, 0.01},
      {true, FrameCause::Entry, 1.5},
  };
  FrameProbe::BeginFrame();
  FrameProbe::BeginStep();
  // The table is walked twice, so that the rows marked inStep fall between BeginStep and EndStep
  // and the others after the step but still inside the frame.
  for (const Note& n : notes)
    if (n.inStep) FrameProbe::Note(n.cause, n.ms);
  FrameProbe::EndStep();
  for (const Note& n : notes)
    if (!n.inStep) FrameProbe::Note(n.cause, n.ms);
  FrameProbe::RecordDraw(4);
  FrameProbe::EndFrame();
  // A turn of the loop that neither stepped nor drew is no frame.
  FrameProbe::BeginFrame();
  FrameProbe::EndFrame();

  EXPECT_EQ(FrameProbe::Frame().frames, 1);
  const FrameProbe::SlowFrame worst = FrameProbe::SlowestFrame();
  EXPECT_EQ(worst.frame, 1);
  // Text was noted twice, 2 ms in the step and 7 ms outside it, and the sum of 9 puts it ahead of
  // start.
  EXPECT_EQ(FrameProbe::CauseTimes(worst), "text 9.0 ms, start 5.0 ms, entry 1.5 ms")
      << "by time, the longest first, a trace of texture left out";
  // The mask keeps the texture bit although 0.01 ms is too little to be named.
  EXPECT_TRUE(worst.causes & static_cast<uint8_t>(FrameCause::Texture));

  const std::string report = FrameProbe::Report();
  // For the step alone text has just its 2 ms, so start leads.
  EXPECT_TRUE(Has(Line(report, "frame-stats: slowest steps"), "(start 5.0 ms, text 2.0 ms, entry 1.5 ms)"))
      << report;
  EXPECT_TRUE(Has(Line(report, "frame-stats: 1 frames (steps and drawing)"),
                  "(text 9.0 ms, start 5.0 ms, entry 1.5 ms)"))
      << report;
  const std::string entry = Line(report, "world-entry: ");
  // The entry was noted inside the step, yet its line gives the whole frame's times, with the
  // drawing's text included.
  EXPECT_TRUE(Has(entry, "(frame 1, text 9.0 ms, start 5.0 ms, entry 1.5 ms) startup=")) << report;
}

TEST_F(FrameProbeTest, NoWorldEnteredNoEntryLine) {
  FrameProbe::BeginFrame();
  FrameProbe::BeginStep();
  FrameProbe::Note(FrameCause::Save, 1);
  FrameProbe::EndStep();
  FrameProbe::EndFrame();
  EXPECT_FALSE(Has(FrameProbe::Report(), "world-entry:"));
  // A default SlowFrame has no causes to name.
  EXPECT_EQ(FrameProbe::CauseTimes({}), "other");
}

}  // namespace
}  // namespace vd
