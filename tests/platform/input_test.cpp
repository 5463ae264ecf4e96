// Input: edge detection across frames, the primary pointer, touches, text.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace vd {
namespace {

using InputTest = test::EngineTest;

// One source of presses (a key or a mouse button) seen through Input.
struct PressSource {
  const char* name;
  // The bool is true for a press and false for a release. Feeding only queues the event; the three
  // queries below show its effect after the next BeginFrame().
  std::function<void(bool)> feed;
  std::function<bool()> held, down, up;
};

// The lambdas capture nothing, so the returned copies depend on no local. A further press source
// needs only another entry here to run through every timing case below.
std::vector<PressSource> Sources() {
  return {
      {"key Space", [](bool d) { Input::FeedKey(KeyCode::Space, d); },
       [] { return Input::GetKey(KeyCode::Space); },
       [] { return Input::GetKeyDown(KeyCode::Space); },
       [] { return Input::GetKeyUp(KeyCode::Space); }},
      {"mouse button 1", [](bool d) { Input::FeedMouseButton(1, d); },
       [] { return Input::GetMouseButton(1); }, [] { return Input::GetMouseButtonDown(1); },
       [] { return Input::GetMouseButtonUp(1); }},
  };
}

// "HDU": held, down, up this frame; '-' for false.
std::string State(const PressSource& s) {
  return std::string(s.held() ? "H" : "-") + (s.down() ? "D" : "-") + (s.up() ? "U" : "-");
}

TEST_F(InputTest, PressesGiveOneFrameOfDownAndOneOfUpWhateverTheTiming) {
  struct Case {
    const char* what;
    std::vector<std::vector<bool>> feedsPerGap;  // events queued before each frame
    std::vector<std::string> frames;
  };
  // A frame shows at most one change per source and later changes wait their turn. In "tap twice
  // in one gap", four events queued before frame 0 come out over frames 0 to 3 as HD-, --U, HD-,
  // --U, and frame 4 is idle. In "release then press again", frame 1 shows the release and frame 2
  // the press queued with it. A down for a source already held is dropped, so it delays nothing.
  const std::vector<Case> cases = {
      {"slow press", {{true}, {}, {false}, {}}, {"HD-", "H--", "--U", "---"}},
      {"press and release in one gap", {{true, false}, {}, {}}, {"HD-", "--U", "---"}},
      {"tap twice in one gap",
       {{true, false, true, false}, {}, {}, {}, {}},
       {"HD-", "--U", "HD-", "--U", "---"}},
      {"release then press again in one gap",
       {{true}, {false, true}, {}, {false}, {}},
       {"HD-", "--U", "HD-", "--U", "---"}},
      {"repeated downs are one press", {{true, true}, {true}, {false}}, {"HD-", "H--", "--U"}},
      {"release without press", {{false}, {}}, {"---", "---"}},
  };
  for (const PressSource& src : Sources()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(src.name) + ": " + c.what);
      // Input's state is static and outlives a case: without the reset, a button left held or an
      // event still queued would show in the next case's first frame.
      Input::Reset();
      std::vector<std::string> seen;
      for (size_t f = 0; f < c.frames.size(); ++f) {
        // A feed list shorter than the expected frames is allowed: the remaining frames simply get
        // no events.
        if (f < c.feedsPerGap.size())
          for (bool d : c.feedsPerGap[f]) src.feed(d);
        Input::BeginFrame();
        seen.push_back(State(src));
      }
      // Comparing whole sequences makes a failure print every frame, which shows where the timing
      // slipped.
      EXPECT_EQ(seen, c.frames);
    }
  }
}

// A's release has to wait a frame behind its own press, but that wait must not hold back B.
TEST_F(InputTest, KeysAreIndependent) {
  Input::FeedKey(KeyCode::A, true);
  Input::FeedKey(KeyCode::A, false);
  Input::FeedKey(KeyCode::B, true);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::B));
  // This release is fed one frame later than A's, yet both surface in the same frame, because A's
  // was still waiting.
  Input::FeedKey(KeyCode::B, false);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::B));
  // None and Count stand for no real key, and asking about them must answer false.
  EXPECT_FALSE(Input::GetKey(KeyCode::None));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Count));
}

TEST_F(InputTest, AClickKeepsItsPositionUntilItsReleaseIsSeen) {
  Input::FeedMousePosition({10, 20});
  Input::FeedMouseButton(0, true);
  // The move falls between press and release. The first frame must still report (10, 20), or a
  // click would land where the pointer went afterwards; the move shows up together with the
  // release.
  Input::FeedMousePosition({300, 400});
  Input::FeedMouseButton(0, false);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vector2{10, 20}));
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), (Vector2{300, 400}));
}

TEST_F(InputTest, FirstFingerIsThePrimaryPointerAndOthersDoNotMoveIt) {
  // The ids 3, 5 and 7 show that the primary is chosen by order of arrival, not by a particular
  // finger id.
  Input::FeedTouch(3, TouchPhase::Began, {100, 100});
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vector2{100, 100}));

  Input::FeedTouch(5, TouchPhase::Began, {500, 500});
  Input::FeedTouch(5, TouchPhase::Moved, {600, 550});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  // Finger 3 sent nothing since the last frame, so it is listed as Stationary and keeps index 0,
  // ahead of the newer finger.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 5);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(Input::mousePosition(), (Vector2{100, 100}));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));

  Input::FeedTouch(3, TouchPhase::Moved, {110, 120});
  // Two moves in one gap merge. The delta runs from the last frame's (100, 100) to (130, 150),
  // giving (30, 50), not the (20, 30) of the last step alone.
  Input::FeedTouch(3, TouchPhase::Moved, {130, 150});
  Input::BeginFrame();
  EXPECT_EQ(Input::mousePosition(), (Vector2{130, 150}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{30, 50}));

  // The primary lifts: the pointer is released, the other finger does not take over.
  Input::FeedTouch(3, TouchPhase::Ended, {130, 150});
  Input::FeedTouch(5, TouchPhase::Moved, {700, 700});
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::mousePosition(), (Vector2{130, 150}));
  Input::BeginFrame();
  // An ended touch stays listed for the one frame that reports Ended, then drops out, and finger 5
  // shifts from index 1 to 0.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
  EXPECT_FALSE(Input::GetMouseButton(0));

  // A finger that goes down next becomes the primary.
  Input::FeedTouch(7, TouchPhase::Began, {50, 60});
  // Finger 5 is still down here, so a new primary needs only that the old one has lifted, not that
  // the screen is empty.
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vector2{50, 60}));
}

TEST_F(InputTest, ATapWithinOneFrameStillBeginsAndEnds) {
  Input::FeedTouch(0, TouchPhase::Began, {10, 10});
  Input::FeedTouch(0, TouchPhase::Moved, {12, 14});
  Input::FeedTouch(0, TouchPhase::Ended, {12, 14});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  // The phase is held at Began while the position is already the latest one; the end waits for the
  // next frame.
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{12, 14}));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range gives an empty touch
}

TEST_F(InputTest, ScrollAndTextLastOneFrame) {
  Input::FeedScroll(1);
  Input::FeedScroll(2);
  Input::FeedText("你");
  Input::FeedText("好");
  Input::BeginFrame();
  // Scroll fed within one gap adds up, 1 + 2 = 3, and text is joined in the order it was fed.
  EXPECT_EQ(Input::mouseScrollDelta(), 3);
  EXPECT_EQ(Input::inputString(), "你好");
  Input::BeginFrame();
  EXPECT_EQ(Input::mouseScrollDelta(), 0);
  EXPECT_EQ(Input::inputString(), "");
}

// The handler lambda captures nothing, so it reaches the test's local vector through this pointer,
// which is set only while that test runs.
std::vector<bool>* g_textCalls = nullptr;

TEST_F(InputTest, TextInputReachesTheBackendOnChangesOnly) {
  std::vector<bool> calls;
  g_textCalls = &calls;
  Input::SetTextInputHandler([](bool on) { g_textCalls->push_back(on); });
  Input::StartTextInput();
  Input::StartTextInput();
  EXPECT_TRUE(Input::textInputActive());
  Input::StopTextInput();
  Input::StopTextInput();
  Input::StartTextInput();
  Input::Reset();  // a reset turns it off at the backend too
  // Six calls give four reports: the second start and the second stop change nothing, and the
  // reset counts as a stop because input was active.
  EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(Input::textInputActive());
  // The handler goes before the pointer is cleared and the vector dies; left installed, it would
  // dereference null on the next change.
  Input::SetTextInputHandler(nullptr);
  g_textCalls = nullptr;
}

TEST_F(InputTest, WhileAFieldHasFocusTheGameSeesNoKeyButTheFieldSeesThemAll) {
  const auto game = [] {
    return std::string(Input::GetKey(KeyCode::A) ? "H" : "-") +
           (Input::GetKeyDown(KeyCode::A) ? "D" : "-") + (Input::GetKeyUp(KeyCode::A) ? "U" : "-");
  };
  const auto field = [] {
    return std::string(Input::GetEditKey(KeyCode::A) ? "H" : "-") +
           (Input::GetEditKeyDown(KeyCode::A) ? "D" : "-");
  };
  Input::FeedKey(KeyCode::A, true);
  Input::BeginFrame();
  EXPECT_EQ(game(), "HD-");
  Input::StartTextInput();  // a field takes focus during the frame
  EXPECT_TRUE(Input::typing());
  // Focus hides the key at once, even a press the game already saw this frame, so one press cannot
  // act on both sides.
  EXPECT_EQ(game(), "---");
  EXPECT_EQ(field(), "HD");
  Input::BeginFrame();
  EXPECT_EQ(game(), "---");
  EXPECT_EQ(field(), "H-");
  Input::FeedKey(KeyCode::A, false);
  Input::BeginFrame();
  EXPECT_EQ(game(), "---") << "no release either";
  Input::FeedKey(KeyCode::A, true);
  Input::BeginFrame();
  EXPECT_EQ(field(), "HD");
  Input::StopTextInput();  // the field lets go during the frame: the frame stays its own
  // Starting takes effect immediately but stopping waits for the next BeginFrame(); otherwise the
  // key press that closed the field would also reach the game.
  EXPECT_TRUE(Input::typing());
  EXPECT_EQ(game(), "---");
  Input::BeginFrame();
  EXPECT_FALSE(Input::typing());
  // The key's state is tracked while hidden, so held returns, but its down belonged to the earlier
  // frame.
  EXPECT_EQ(game(), "H--") << "a key still held shows again, without a second press";
}

TEST(KeyCodeFromName, ParsesScriptNames) {
  // Matching ignores case and takes the whole name, so "F11" does not stop at F1. Several names
  // may share a key, as "1" and "Alpha1" do. Unknown or empty names give None, and so does
  // "Count", although the enum has a member so called.
  const std::vector<std::pair<std::string, KeyCode>> cases = {
      {"A", KeyCode::A},
      {"z", KeyCode::Z},
      {"Space", KeyCode::Space},
      {"space", KeyCode::Space},
      {"F11", KeyCode::F11},
      {"F1", KeyCode::F1},
      {"LeftArrow", KeyCode::LeftArrow},
      {"Alpha1", KeyCode::Alpha1},
      {"1", KeyCode::Alpha1},
      {"Keypad0", KeyCode::Keypad0},
      {"Escape", KeyCode::Escape},
      {"AC_Back", KeyCode::Escape},
      {"ac_back", KeyCode::Escape},
      {"Return", KeyCode::Return},
      {"Enter", KeyCode::Return},
      {"RightShift", KeyCode::RightShift},
      {"Backspace", KeyCode::Backspace},
      {"Nope", KeyCode::None},
      {"", KeyCode::None},
      {"None", KeyCode::None},
      {"Count", KeyCode::None},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(KeyCodeFromName(name), code) << name;
}

}  // namespace
}  // namespace vd
