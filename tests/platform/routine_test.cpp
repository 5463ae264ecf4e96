/*
 * Runs coroutines on components and checks when they advance and what ends them. A routine belongs
 * to the component that started it, runs at once up to its first wait, and is then resumed as the
 * test steps frames or seconds. Destroying or deactivating the owner, returning, or throwing ends
 * it, and the scheduler's active count shows that nothing is left behind. The routines write to
 * locals of the test through pointers or references, so they must be over before those locals go.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/game_object.h"
#include "test_support.h"

namespace vd {
namespace {

using test::EngineTest;

struct Host : Component {};

// Counts how many routine frames are alive, to see that stopped routines are
// really torn down.
struct Alive {
  int* n;
  explicit Alive(int* c) : n(c) { ++*n; }
  ~Alive() { --*n; }
};

// Never returns by itself, so it ends only when its frame is destroyed. The Alive local lives in
// that frame, and its destructor is what brings the count down.
Routine Ticker(int* steps, int* alive, float every) {
  Alive a(alive);
  for (;;) {
    co_await WaitSeconds(every);
    ++*steps;
  }
}

TEST_F(EngineTest, ScaledWaitsFollowTheClockAndFreezeAtZero) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  int steps = 0, alive = 0;
  host->StartCoroutine(Ticker(&steps, &alive, 0.5f));
  Seconds(1.0);
  EXPECT_EQ(steps, 2);
  Time::SetTimeScale(0);
  Seconds(5.0);
  EXPECT_EQ(steps, 2) << "scaled waits stand still at time scale 0";
  Time::SetTimeScale(2);
  Seconds(1.0);
  // One second at scale 2 is two scaled seconds, which is four more waits of 0.5 on top of the 2
  // steps so far.
  EXPECT_EQ(steps, 6);
  Engine::Reset();  // end the routine while its counters still exist
  EXPECT_EQ(alive, 0);
}

TEST_F(EngineTest, RoutinesEndWithTheirOwner) {
  int steps = 0, alive = 0;
  GameObject* a = GameObject::Create("A");
  a->AddComponent<Host>()->StartCoroutine(Ticker(&steps, &alive, 0.1f));
  GameObject* b = GameObject::Create("B");
  b->AddComponent<Host>()->StartCoroutine(Ticker(&steps, &alive, 0.1f));
  // No frame has run yet: both routines have already started, since StartCoroutine runs the body
  // to its first wait.
  EXPECT_EQ(alive, 2);
  Destroy(a);
  Frames(1);
  EXPECT_EQ(alive, 1) << "destroying the owner destroys the routine's frame";
  // Unlike Destroy, deactivation ends the routine within the call, so no frame is stepped before
  // the check.
  b->SetActive(false);
  EXPECT_EQ(alive, 0) << "deactivating the owner's object ends its routines";
  b->SetActive(true);
  int before = steps;
  Seconds(1);
  EXPECT_EQ(steps, before) << "ended routines do not come back on reactivation";
  EXPECT_EQ(RoutineScheduler::ActiveCount(), 0u);
}

TEST_F(EngineTest, FrameWaitsConditionsAndNestedRoutines) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  std::vector<std::string> log;
  bool flag = false;
  // The captures live in the lambda object, not in the coroutine frame, so both lambdas must
  // outlast the routines made from them.
  auto inner = [&]() -> Routine {
    log.push_back("inner start");
    co_await WaitFrame();
    log.push_back("inner end");
  };
  auto outer = [&]() -> Routine {
    log.push_back("outer start");
    co_await inner();
    log.push_back("after inner");
    co_await WaitUntil([&] { return flag; });
    log.push_back("flag seen");
  };
  host->StartCoroutine(outer());
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
  Frames(1);
  // The frame that finishes the inner routine also resumes the outer one, which goes on until the
  // condition holds it. That makes four log lines, and they stay four until the flag is set.
  EXPECT_EQ(log.back(), "after inner");
  Frames(3);
  EXPECT_EQ(log.size(), 4u);
  flag = true;
  Frames(1);
  EXPECT_EQ(log.back(), "flag seen");
  EXPECT_EQ(RoutineScheduler::ActiveCount(), 0u);
}

TEST_F(EngineTest, ARoutineMayDeactivateItsOwnObject) {
  GameObject* go = GameObject::Create("Fruit");
  auto* host = go->AddComponent<Host>();
  int after = 0;
  auto selfStop = [&]() -> Routine {
    co_await WaitSeconds(0.1f);
    // The routine is ending its own owner while it runs, so its frame cannot be torn down on the
    // spot. It continues to the next co_await and is not resumed, which leaves the count at 1.
    go->SetActive(false);  // as a pooled object returning itself does
    ++after;
    co_await WaitFrame();
    ++after;
  };
  host->StartCoroutine(selfStop());
  Seconds(1);
  EXPECT_EQ(after, 1) << "runs to its next wait, then ends";
  EXPECT_EQ(RoutineScheduler::ActiveCount(), 0u);
}

TEST_F(EngineTest, ExceptionInARoutineIsLoggedAndEndsIt) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  LogCapture capture;
  auto bad = []() -> Routine {
    co_await WaitFrame();
    throw std::runtime_error("boom");
  };
  host->StartCoroutine(bad());
  Frames(2);
  EXPECT_TRUE(capture.Contains(LogLevel::Exception, "boom"));
  EXPECT_EQ(RoutineScheduler::ActiveCount(), 0u);
}

}  // namespace
}  // namespace vd
