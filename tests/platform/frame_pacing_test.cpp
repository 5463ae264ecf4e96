// The engine's two settable rhythms besides the logic frame: the physics
// step (FixedUpdate on the scaled clock) and the pace of drawn frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "test_support.h"

namespace vd {
namespace {

// Counts its fixed steps, and notes where in the frame they fall.
class StepCounter : public Component {
 public:
  int fixedSteps = 0;
  int updates = 0;
  int fixedAfterUpdateInAFrame = 0;
  int64_t lastUpdateFrame = -1;
  void FixedUpdate() override {
    ++fixedSteps;
    if (lastUpdateFrame == Time::frameCount()) ++fixedAfterUpdateInAFrame;
  }
  void Update() override {
    ++updates;
    lastUpdateFrame = Time::frameCount();
  }
};

class PhysicsStep : public test::EngineTest {};

TEST_F(PhysicsStep, FixedStepsFollowTheScaledClockAtTheStepSet) {
  struct Case {
    const char* what;
    double step;
    float timeScale;
    int steps;  // in 60 frames, one second of real time
  };
  const Case cases[] = {
      {"the default step", Time::kDefaultFixedStep, 1, 50},
      {"the close-up step", 0.01, 1, 100},
      {"double speed", 0.02, 2, 100},
      {"half speed", 0.02, 0.5f, 25},
      {"paused", 0.02, 0, 0},
      {"a step below the least is the least", 1e-6, 1, 1000},
      {"a step above the most is the most", 10, 1, 4},
      // 100x owes 1.67 s a frame: at most a quarter second of it is run.
      {"a debt too large for a frame is dropped", 0.02, 100, 60 * 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Time::SetFixedDeltaTime(c.step);
    Time::SetTimeScale(c.timeScale);
    // Started at the first frame's beginning, before its fixed steps.
    auto* counter = GameObject::Create("Counter")->AddComponent<StepCounter>();
    const double before = Time::fixedTimeAsDouble();
    Frames(60);
    EXPECT_EQ(counter->fixedSteps, c.steps);
    EXPECT_NEAR(Time::fixedTimeAsDouble() - before, c.steps * Time::fixedDeltaTime(), 1e-6);
    EXPECT_EQ(counter->fixedAfterUpdateInAFrame, 0) << "a frame's fixed steps come first";
    Time::SetTimeScale(1);
  }
}

TEST_F(PhysicsStep, AStepThatIsNoNumberLeavesItAndOnlyEnabledComponentsStep) {
  Time::SetFixedDeltaTime(0.01);
  Time::SetFixedDeltaTime(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
  auto* on = GameObject::Create("On")->AddComponent<StepCounter>();
  auto* off = GameObject::Create("Off")->AddComponent<StepCounter>();
  auto* hidden = GameObject::Create("Hidden")->AddComponent<StepCounter>();
  Frames(1);
  off->SetEnabled(false);
  hidden->gameObject()->SetActive(false);
  on->fixedSteps = off->fixedSteps = hidden->fixedSteps = 0;
  Frames(6);
  EXPECT_EQ(on->fixedSteps, 10);
  EXPECT_EQ(off->fixedSteps, 0);
  EXPECT_EQ(hidden->fixedSteps, 0);
  Destroy(on->gameObject());
  Frames(3);  // a destroyed component leaves the pass
  StartFresh();
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), static_cast<float>(Time::kDefaultFixedStep))
      << "the one reset restores the step";
}

TEST(FramePacing, TheIntervalBetweenDrawnFrames) {
  struct Case {
    bool waitForDisplay;
    int targetFrameRate;
    double refresh;
    double interval;
  };
  const Case cases[] = {
      {true, 30, 1.0 / 60, 1.0 / 60},    // the display's rhythm wins
      {true, -1, 1.0 / 144, 1.0 / 144},
      {false, 30, 1.0 / 60, 1.0 / 30},
      {false, 144, 1.0 / 60, 1.0 / 144},
      {false, -1, 1.0 / 75, 1.0 / 75},   // no rate asked for
      {false, 0, 1.0 / 60, 1.0 / 60},
      {false, 5000, 1.0 / 60, 1.0 / Application::kMaxFrameRate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.waitForDisplay) + " " + std::to_string(c.targetFrameRate));
    EXPECT_DOUBLE_EQ(Application::FrameInterval(c.waitForDisplay, c.targetFrameRate, c.refresh),
                     c.interval);
  }
}

TEST_F(PhysicsStep, TheAskedFrameRateIsKeptWithinItsBoundsAndResetWithTheEngine) {
  const std::pair<int, int> asked[] = {{60, 60}, {30, 30}, {1, 1}, {0, -1}, {-7, -1},
                                       {1001, Application::kMaxFrameRate}};
  for (auto [rate, kept] : asked) {
    Application::SetTargetFrameRate(rate);
    EXPECT_EQ(Application::targetFrameRate(), kept) << rate;
  }
  Display::SetVSync(false);
  EXPECT_FALSE(Display::vsyncWanted());
  EXPECT_FALSE(Display::vsync()) << "no window: nothing waits for a display";
  StartFresh();
  EXPECT_EQ(Application::targetFrameRate(), -1);
  EXPECT_TRUE(Display::vsyncWanted());
}

}  // namespace
}  // namespace vd
