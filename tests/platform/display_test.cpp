// The windowed main loop on SDL's dummy video driver, driven by real platform
// events pushed into SDL's queue: pause, focus and quit notifications, the
// loop ending on close, F11 and the key mapping through the pump.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "test_support.h"

namespace vd {
namespace {

using Ev = Display::PlatformEvent;

// While the window is minimised or hidden the loop runs no game code, so the
// event that brings it back comes from this thread: it waits for each pause
// notification and then pushes the next owed resume events.
class Resumer {
 public:
  explicit Resumer(std::deque<std::vector<Ev>> owed)
      : owed_(std::move(owed)), thread_([this] { Run(); }) {}
  ~Resumer() {
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Paused() {
    {
      std::lock_guard lock(m_);
      ++pauses_;
    }
    cv_.notify_all();
  }
  // Every owed resume went out, and no pause came without one owed.
  bool allPushed() {
    std::lock_guard lock(m_);
    return owed_.empty() && failed_ == 0;
  }

 private:
  void Run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return done_ || pauses_ > handled_; });
      if (done_) return;
      ++handled_;
      if (owed_.empty()) {
        // A pause nobody asked for would hold the loop for good: end the run
        // instead, and let the log show it.
        ++failed_;
        Display::PushEvent(Ev::Quit);
        continue;
      }
      for (Ev e : owed_.front()) failed_ += Display::PushEvent(e) ? 0 : 1;
      owed_.pop_front();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::vector<Ev>> owed_;
  int pauses_ = 0, handled_ = 0, failed_ = 0;
  bool done_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

// What a run left behind; the objects themselves are gone when Run returns.
struct Outcome {
  std::vector<std::string> log;                          // notifications in order
  std::vector<std::pair<int64_t, int64_t>> pauseFrames;  // logic frame paused, resumed
  bool endingPushed = false;
  int updatesAfterEnding = 0;
};

// Runs one script step per displayed frame (the first logic frame after the
// events were read: a loop catching up runs several logic frames on one read),
// then pushes the ending event.
class Probe : public Component {
 public:
  std::vector<std::function<void()>>* script = nullptr;
  Ev ending = Ev::Close;
  Resumer* resumer = nullptr;
  Outcome* out = nullptr;

  void Update() override {
    if (out->endingPushed) {
      // Frames left in the displayed frame that pushed it still run; none may
      // once the events were read again.
      if (Display::pumpCount() != lastPump_) ++out->updatesAfterEnding;
      return;
    }
    if (Display::pumpCount() == lastPump_) return;
    lastPump_ = Display::pumpCount();
    if (step_ < script->size()) {
      (*script)[step_++]();
    } else {
      out->endingPushed = Display::PushEvent(ending);
    }
  }
  void OnApplicationPause(bool paused) override {
    out->log.push_back(paused ? "pause" : "resume");
    if (paused) {
      out->pauseFrames.push_back({Time::frameCount(), -1});
      resumer->Paused();
    } else if (!out->pauseFrames.empty()) {
      out->pauseFrames.back().second = Time::frameCount();
    }
  }
  void OnApplicationFocus(bool focused) override {
    out->log.push_back(focused ? "focus gained" : "focus lost");
  }
  void OnApplicationQuit() override { out->log.push_back("quit"); }

 private:
  size_t step_ = 0;
  uint64_t lastPump_ = 0;
};

class WindowedLoopTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  AppConfig Config() const {
    AppConfig c;
    c.windowWidth = 320;
    c.windowHeight = 200;
    c.hasSeed = true;
    c.seed = 1;
    c.dataDir = dir_.path();
    c.frames = 600;  // a loop that ignores the ending stops here, and the test fails
    c.logLevel = LogLevel::Error;
    return c;
  }
};

TEST_F(WindowedLoopTest, WindowEventsNotifyOncePerChangeAndTheLoopEndsOnCloseOrQuit) {
  struct Pause {
    Ev by, resumedBy;
  };
  const Pause pauses[] = {
      {Ev::Minimized, Ev::Restored}, {Ev::Hidden, Ev::Shown}, {Ev::Minimized, Ev::Maximized}};
  for (Ev ending : {Ev::Close, Ev::Quit}) {
    SCOPED_TRACE(ending == Ev::Close ? "window closed" : "quit");
    std::deque<std::vector<Ev>> owed;
    std::vector<std::function<void()>> script;
    // Already running and focused: these change nothing.
    script.push_back([] {
      Display::PushEvent(Ev::Restored);
      Display::PushEvent(Ev::Shown);
      Display::PushEvent(Ev::FocusGained);
    });
    for (const Pause& p : pauses) {
      // Window systems repeat themselves: each change is sent twice.
      script.push_back([p] {
        EXPECT_FALSE(Display::paused());
        EXPECT_TRUE(Display::PushEvent(p.by));
        EXPECT_TRUE(Display::PushEvent(p.by));
      });
      owed.push_back({p.resumedBy, p.resumedBy});
    }
    script.push_back([] {
      EXPECT_FALSE(Display::paused());
      for (Ev e : {Ev::FocusLost, Ev::FocusLost, Ev::FocusGained, Ev::FocusGained})
        EXPECT_TRUE(Display::PushEvent(e));
    });

    Resumer resumer(owed);
    Outcome out;
    int code = Application::Run(Config(), [&] {
      Probe* probe = GameObject::Create("Probe")->AddComponent<Probe>();
      probe->script = &script;
      probe->ending = ending;
      probe->resumer = &resumer;
      probe->out = &out;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(resumer.allPushed());
    EXPECT_TRUE(out.endingPushed);
    EXPECT_EQ(out.updatesAfterEnding, 0);  // no logic frame once the ending was pumped
    const std::vector<std::string> expected = {"pause",      "resume",       "pause",
                                               "resume",     "pause",        "resume",
                                               "focus lost", "focus gained", "quit"};
    EXPECT_EQ(out.log, expected);
    ASSERT_EQ(out.pauseFrames.size(), 3u);
    for (auto [paused, resumed] : out.pauseFrames)
      EXPECT_EQ(paused, resumed) << "logic ran while the window was away";
  }
}

TEST_F(WindowedLoopTest, F11TogglesFullscreenOncePerPressAndKeysReachInputThroughThePump) {
  std::vector<KeyCode> keys;
  for (int k = static_cast<int>(KeyCode::None) + 1; k < static_cast<int>(KeyCode::Count); ++k)
    if (static_cast<KeyCode>(k) != KeyCode::F11) keys.push_back(static_cast<KeyCode>(k));
  std::vector<bool> fullscreenSeen;
  std::vector<std::function<void()>> script = {
      [] {
        EXPECT_FALSE(Display::fullscreen());
        // A held key repeats and is let go: one toggle.
        EXPECT_TRUE(Display::PushKeyEvent(KeyCode::F11, true));
        EXPECT_TRUE(Display::PushKeyEvent(KeyCode::F11, true, true));
        EXPECT_TRUE(Display::PushKeyEvent(KeyCode::F11, false));
      },
      [&] {
        fullscreenSeen.push_back(Display::fullscreen());
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::F11));
        EXPECT_TRUE(Display::PushKeyEvent(KeyCode::F11, true));
        EXPECT_TRUE(Display::PushKeyEvent(KeyCode::F11, false));
      },
      [&] {
        fullscreenSeen.push_back(Display::fullscreen());
        for (KeyCode k : keys) EXPECT_TRUE(Display::PushKeyEvent(k, true));
      },
      [&] {
        for (KeyCode k : keys)
          EXPECT_TRUE(Input::GetKeyDown(k) && Input::GetKey(k)) << static_cast<int>(k);
        for (KeyCode k : keys) EXPECT_TRUE(Display::PushKeyEvent(k, false));
      },
      [&] {
        for (KeyCode k : keys) EXPECT_TRUE(Input::GetKeyUp(k)) << static_cast<int>(k);
        fullscreenSeen.push_back(Display::fullscreen());  // no other key toggles it
        EXPECT_TRUE(Display::PushBackKeyEvent(true));
      },
      [&] {
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "a phone's back is Escape";
        EXPECT_TRUE(Display::PushBackKeyEvent(false));
      },
      [&] { EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape)); },
  };
  Resumer resumer({});
  Outcome out;
  int code = Application::Run(Config(), [&] {
    Probe* probe = GameObject::Create("Probe")->AddComponent<Probe>();
    probe->script = &script;
    probe->resumer = &resumer;
    probe->out = &out;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.updatesAfterEnding, 0);
  EXPECT_EQ(out.log, std::vector<std::string>{"quit"});
  EXPECT_EQ(fullscreenSeen, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(Display::PushKeyEvent(KeyCode::F11, true));  // no window any more
  EXPECT_FALSE(Display::PushKeyEvent(KeyCode::None, true));
}

TEST(WindowFit, LargestSixteenByNineWithinNinetyPercentAndNeverBelow1280x720) {
  struct Case {
    const char* what;
    int usableW, usableH;
    WindowSize expected;
  };
  const Case cases[] = {
      {"a 1080p screen under a panel", 1920, 1040, {1664, 936}},
      {"4K", 3840, 2160, {3456, 1944}},
      {"ultra-wide: the height decides", 2560, 1080, {1728, 972}},
      {"a 1440p screen: the width decides", 2560, 1600, {2304, 1296}},
      {"a small laptop", 1366, 768, {1280, 720}},
      {"portrait", 1080, 1920, {1280, 720}},
      {"no display size known", 0, 0, {1280, 720}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowSize s = FitWindowToDisplay(c.usableW, c.usableH);
    EXPECT_EQ(s, c.expected);
    EXPECT_EQ(s.width * 9, s.height * 16);
    if (c.usableW >= 1423 && c.usableH >= 800) {
      EXPECT_LE(s.width, c.usableW * 9 / 10);
      EXPECT_LE(s.height, c.usableH * 9 / 10);
    }
  }
}

class WindowSizeTest : public test::EngineTest {};

TEST_F(WindowSizeTest, WithoutASizeTheWindowFitsTheDisplayAndFramesFollowAResize) {
  AppConfig c;  // windowed, no size asked for
  ASSERT_TRUE(Display::Open(c));
  // SDL's dummy display is 1024x768: the window cannot go below 1280x720.
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  for (auto [w, h] : {std::pair{1600, 900}, std::pair{1100, 1000}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    ASSERT_TRUE(Display::SetWindowSize(w, h));
    Display::PumpEvents();
    EXPECT_EQ(Screen::width(), w);
    EXPECT_EQ(Screen::height(), h);
    std::vector<Color32> pixels;
    int fw = 0, fh = 0;
    ASSERT_TRUE(Graphics::CaptureFrame(pixels, fw, fh));
    EXPECT_EQ(fw, w);
    EXPECT_EQ(fh, h);
  }
  Display::Close();
  EXPECT_FALSE(Display::SetWindowSize(800, 600));
}

}  // namespace
}  // namespace vd
