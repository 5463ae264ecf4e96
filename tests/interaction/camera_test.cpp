// The camera: logarithmic zoom, the glide and its inertia, and motion that
// never jumps when tracking starts or stops, a snap is reached or a drag ends.
#include <gtest/gtest.h>

#include <cmath>

#include "camera_fixture.h"
#include "platform/application.h"
#include "platform/display.h"
#include "platform/ui/event_system.h"

namespace vd {
namespace {

using test::CameraControlTest;
using test::MotionTrace;

// A glide changes its step by a few hundredths of the view (or of a zoom
// level) per frame; a jump changes it by a large part of the view at once.
constexpr float kJump = 0.1f;
// Measured in zoom levels, the base-10 logarithm of the view's half height, so 0.1 stands for a
// factor of about 1.26 in size gained or lost within one frame.
constexpr float kLevelJump = 0.1f;

// A positive axis lowers the level by its own amount: from 0, an axis of 0.95 lands at -0.95 and
// snaps to -1, while 0.85 lands at -0.85, too far from -1 to snap. The snap is tried on the
// landing level, not on the start.
struct WheelCase {
  const char* name;
  float startLevel;
  float axis;
  float expectedTarget;
};

TEST_F(CameraControlTest, TheWheelMovesTheTargetLevelWithinTheLimitsAndSnaps) {
  const WheelCase cases[] = {
      {"lands at -0.95: snaps to -1", 0, 0.95f, -1},
      {"lands at -0.85: no snap", 0, 0.85f, -0.85f},
      {"a hundred notches in: the lowest level", 0, 100, -3},
      {"a hundred notches out: the highest level", 0, -100, 2},
      {"below the dead zone: nothing", 0.5f, 0.005f, 0.5f},
      {"lands at 1.05: snaps to 1", 1.5f, 0.45f, 1},
  };
  MakeCamera();
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The immediate set puts both the target and the current level at the start, so no case
    // inherits the glide of the one before.
    Zoom().SetZoomLevel(c.startLevel, true);
    Input::FeedScroll(c.axis);
    Frames(1);
    // The target is already final one frame after the wheel turns. The current level only glides
    // towards it, so it is compared after a second and with a wider tolerance.
    EXPECT_NEAR(Zoom().targetZoomLevel, c.expectedTarget, 1e-4f);
    Seconds(1);
    EXPECT_GE(Camera::main()->orthographicSize, std::pow(10.0f, -3.0f) * 0.999f);
    EXPECT_LE(Camera::main()->orthographicSize, 100.001f);
    EXPECT_NEAR(Zoom().currentZoomLevel, c.expectedTarget, 0.011f);
  }
}

TEST_F(CameraControlTest, SizesAskedOfTheControllerAreClampedToTheLevelLimits) {
  // Sizes of zero and below have no logarithm and must still end at the lowest level, -3. The size
  // 12 keeps its own level of about 1.08 instead of being pulled to 1.
  const struct {
    float size;
    float level;
  } cases[] = {{0.0001f, -3}, {1000, 2}, {-5, -3}, {0, -3}, {12, std::log10(12.0f)}};
  MakeCamera();
  for (auto c : cases) {
    SCOPED_TRACE(c.size);
    // No frame runs between the call and the check, so the clamped target has to be in place when
    // SetZoom returns.
    Controller().SetZoom(c.size);
    EXPECT_FLOAT_EQ(Zoom().targetZoomLevel, c.level);
  }
}

TEST_F(CameraControlTest, ZoomLevelIndicesAndNames) {
  // Each band includes its lower edge: 1 belongs to index 3 and 0 to index 2. A level below -2,
  // such as -2.5, shares index 3 with the levels from 1 up.
  const struct {
    float level;
    int index;
    const char* name;
  } cases[] = {{1.2f, 3, "宏观"}, {0.5f, 2, "正常"}, {-0.5f, 1, "细节"}, {-1.5f, 0, "微观"},
               {-2.5f, 3, "宏观"}, {1, 3, "宏观"},    {0, 2, "正常"}};
  for (auto c : cases) {
    SCOPED_TRACE(c.level);
    // A zoom built on the spot supplies the default snap levels, so this test needs neither a
    // camera nor a frame.
    int i = LogarithmicZoom::IndexOfLevel(c.level, LogarithmicZoom().zoomSnaps);
    EXPECT_EQ(i, c.index);
    EXPECT_STREQ(LogarithmicZoom::NameOfIndex(i), c.name);
  }
  // An index past the four bands still yields a name, one that none of the bands uses.
  EXPECT_STREQ(LogarithmicZoom::NameOfIndex(5), "极限");
}

// The controller's first frame asks for the frame pacing its fields name.
TEST_F(CameraControlTest, TheFirstFrameSetsTheFramePacingAsAsked) {
  const struct {
    bool enableVSync;
    int targetFrameRate;
    bool waitsForDisplay;
    int rate;
  } cases[] = {{true, 30, true, -1}, {false, 30, false, 30}, {false, 144, false, 144}};
  for (auto c : cases) {
    SCOPED_TRACE(c.targetFrameRate);
    // Only a controller's first frame is under test, so each case starts a new world and sets the
    // fields before that frame runs. With vertical sync on, the 30 asked for is set aside and the
    // rate reads -1.
    StartFresh();
    Camera& cam = WorldCamera::GetOrCreateMain();
    auto* controller = cam.gameObject()->AddComponent<UnifiedCameraController>();
    controller->enableVSync = c.enableVSync;
    controller->targetFrameRate = c.targetFrameRate;
    Display::SetVSync(!c.enableVSync);  // the opposite, before the first frame
    Frames(1);
    EXPECT_EQ(Display::vsyncWanted(), c.waitsForDisplay);
    EXPECT_EQ(Application::targetFrameRate(), c.rate);
  }
}

// Counts the physics steps of a second.
class PhysicsProbe : public Component {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

// The closest zoom level (index 0) runs the physics step twice as often.
TEST_F(CameraControlTest, TheClosestZoomLevelStepsPhysicsTwiceAsOften) {
  MakeCamera();
  auto* probe = GameObject::Create("Probe")->AddComponent<PhysicsProbe>();
  // The step rate follows the index, not the size of the view: -2.5 shows less than -1.5 but has
  // index 3, so it keeps 50 steps. The cases go in and out of index 0, which also checks that the
  // faster rate is given up again.
  const struct {
    float level;
    int index;
    int stepsPerSecond;
  } cases[] = {{-1.5f, 0, 100}, {0.5f, 2, 50}, {-1.2f, 0, 100}, {-2.5f, 3, 50}, {-0.5f, 1, 50}};
  for (auto c : cases) {
    SCOPED_TRACE(c.level);
    Zoom().SetZoomLevel(c.level, true);
    Frames(1);  // the level change is reported in the zoom's frame
    EXPECT_EQ(Zoom().GetCurrentZoomLevelIndex(), c.index);
    // Reset only after the frame that reports the level, so no step taken at the old rate is
    // counted. The tolerance of one allows for a step falling just inside or outside the second.
    probe->steps = 0;
    Seconds(1);
    EXPECT_NEAR(probe->steps, c.stepsPerSecond, 1);
  }
}

TEST_F(CameraControlTest, ShiftDigitsAndAPlainFourSnapTheZoomAndThePlainSpeedDigitsLeaveIt) {
  MakeCamera();
  // Key() presses and lifts the digit within two frames, so Shift has to be fed around it for the
  // digit to be read as shifted.
  Input::FeedKey(KeyCode::LeftShift, true);
  Key(KeyCode::Alpha2);
  Input::FeedKey(KeyCode::LeftShift, false);
  EXPECT_FLOAT_EQ(Zoom().targetZoomLevel, -1);
  Key(KeyCode::Alpha3);
  EXPECT_FLOAT_EQ(Zoom().targetZoomLevel, -1) << "a plain 3 is a speed";
  Key(KeyCode::Alpha4);
  EXPECT_FLOAT_EQ(Zoom().targetZoomLevel, 1) << "4 is no speed key";
  Input::FeedKey(KeyCode::LeftShift, true);
  Key(KeyCode::Alpha1);
  Input::FeedKey(KeyCode::LeftShift, false);
  EXPECT_FLOAT_EQ(Zoom().targetZoomLevel, -2);
}

TEST_F(CameraControlTest, KeysPanAtTheZoomsSpeedAndCoastDownByTheDecay) {
  Camera& cam = MakeCamera();
  // The numbers below rest on this size: the pan speed equals it, 15 units a second.
  ASSERT_FLOAT_EQ(cam.orthographicSize, 15);
  Input::FeedKey(KeyCode::D, true);
  Frames(2);
  EXPECT_FLOAT_EQ(Movement().inputVelocity.x, 15);
  Input::FeedKey(KeyCode::D, false);
  // The first frame after the release already decays: 15 becomes 13.5, and the next frame makes it
  // 12.15. At that rate about 70 frames bring the speed under 0.01, well within the three seconds
  // waited below.
  Frames(1);
  float v = Movement().inputVelocity.x;
  EXPECT_NEAR(v, 15 * 0.9f, 1e-3f);
  Frames(1);
  EXPECT_NEAR(Movement().inputVelocity.x, v * 0.9f, 1e-3f);
  Seconds(3);
  EXPECT_LE(Movement().inputVelocity.magnitude(), 0.01f);
  const Vector2 rest = CameraXY();
  Seconds(1);
  EXPECT_NEAR((CameraXY() - rest).magnitude(), 0, 0.02f) << "the coasting has ended";
}

TEST_F(CameraControlTest, AMouseDragOfHalfTheHeightMovesOneSizeTheOtherWay) {
  Camera& cam = MakeCamera();
  Movement().enableAutoFocus = false;
  // The pointer gets a frame at its starting place before the button goes down, so the drag is
  // measured from there. The 540 pixels are half of the 1080 high screen, hence 15 units at size
  // 15, and dragging up sends the target down.
  Input::FeedMousePosition({900, 500});
  Frames(1);
  Input::FeedMouseButton(0, true);
  Frames(1);
  Input::FeedMousePosition({900, 500 + 540});
  Frames(1);
  EXPECT_NEAR(Movement().targetPosition.y, -cam.orthographicSize, 1e-3f);
  EXPECT_FLOAT_EQ(Movement().targetPosition.z, WorldCamera::kDepth);
  Input::FeedMouseButton(0, false);
  Frames(1);
  EXPECT_NEAR(Movement().inputVelocity.y, -0.1f * cam.orthographicSize, 1e-3f)
      << "the release coasts on a tenth of the drag, the way the target went";
}

TEST_F(CameraControlTest, ImmediatePlacementCancelsCoastingAndBoundsHoldTheTarget) {
  MakeCamera();
  Input::FeedKey(KeyCode::D, true);
  Frames(3);
  Input::FeedKey(KeyCode::D, false);
  // No frame runs after the key is lifted, so the camera still has its panning speed here and the
  // placement itself must clear it.
  Movement().SetPosition({0, 0, WorldCamera::kDepth}, true);
  EXPECT_EQ(Movement().inputVelocity, Vector3{});
  Frames(5);
  EXPECT_EQ(CameraXY(), Vector2{});
  Movement().SetBounds({-10, -10}, {10, 10});
  Movement().SetPosition({50, 0, WorldCamera::kDepth}, false);
  Frames(1);
  EXPECT_FLOAT_EQ(Movement().targetPosition.x, 10);
}

TEST_F(CameraControlTest, APositionWrittenStraightOntoTheCameraStaysThere) {
  // The world's framing and the touch pan write the camera directly; the
  // glide must not pull it back to its old target.
  Camera& cam = MakeCamera();
  Movement().enableAutoFocus = false;
  cam.transform().SetPosition({7, -3, WorldCamera::kDepth});
  cam.orthographicSize = 8;
  Seconds(1);
  EXPECT_EQ(CameraXY(), (Vector2{7, -3}));
  EXPECT_FLOAT_EQ(cam.orthographicSize, 8);
}

TEST_F(CameraControlTest, TrackingZoomsAtOnceAndTheCameraGlidesToTheCreatureAndStopsWithoutAJump) {
  Camera& cam = MakeLiveWorld(10, true);
  Movement().enableAutoFocus = false;
  // The creature farthest from the camera, so the glide has a long way.
  Creature* far = nullptr;
  for (Creature* c : FindObjectsOfType<Creature>())
    if (!far || c->transform().position().magnitude() > far->transform().position().magnitude())
      far = c;
  ASSERT_NE(far, nullptr);
  Frames(10);
  CreatureSelector::Instance()->SelectCreature(far);
  // Checked before another frame runs, so the size must be set inside SelectCreature.
  EXPECT_FLOAT_EQ(cam.orthographicSize, CreatureSelector::TrackingSize(*far, Screen::aspect()))
      << "the tracking zoom is set at once";
  // Zoomed in at once, the camera goes over to the creature as it walks.
  const auto distance = [far] {
    const Vector3 p = far->transform().position();
    return Vector2::Distance(CameraXY(), {p.x, p.y});
  };
  EXPECT_GT(distance(), 5) << "the camera has a long way";
  // Sampling begins after the selection, which leaves the intended instant zoom out of the trace;
  // a later change of level would show.
  MotionTrace trace;
  for (int i = 0; i < 120; ++i) trace.Sample(), Frames(1);
  EXPECT_LT(distance(), 0.3f) << "the camera follows";
  EXPECT_LT(trace.WorstLevelStepChange(), kLevelJump) << "no zoom change after the first";
  MotionTrace stop;
  CreatureSelector::Instance()->DeselectCreature();
  for (int i = 0; i < 120; ++i) stop.Sample(), Frames(1);
  EXPECT_LT(stop.WorstStepChange(), kJump) << "stopping settles where it is";
}

TEST_F(CameraControlTest, ADoublePressOfTheFirstFingerGlidesToThePressedPoint) {
  Camera& cam = MakeLiveWorld(1);
  Movement().enableAutoFocus = false;
  Frames(1);
  const Vector3 start = cam.transform().position();
  // Worked out before the camera moves, because the same pixel means another world point
  // afterwards. The depth passed is the distance from the camera to the plane at z = 0.
  const Vector3 w = cam.ScreenToWorldPoint({1700, 300, -start.z});
  TapAt({1700, 300});
  // Longer than the 0.3 s window, so this tap cannot pair with the next. The two taps below start
  // six frames apart, about 0.1 s, and do pair.
  Seconds(0.4);
  EXPECT_EQ(cam.transform().position(), start) << "one press is no double press";
  TapAt({1700, 300});
  Frames(4);
  TapAt({1700, 300});  // within 0.3 s of the last
  Seconds(3);
  EXPECT_LT(Vector2::Distance(CameraXY(), {w.x, w.y}), 0.05f);
}

TEST_F(CameraControlTest, TheTrackedCreaturesDeathEndsTrackingWhereItStood) {
  MakeLiveWorld(5, true);
  Movement().enableAutoFocus = false;
  Creature* c = FindObjectsOfType<Creature>().front();
  CreatureSelector::Instance()->SelectCreature(c);
  Seconds(1);
  MotionTrace trace;
  // A few samples from before the death put the change from following to standing still inside the
  // trace.
  for (int i = 0; i < 5; ++i) trace.Sample(), Frames(1);
  const Vector3 last = c->transform().position();
  c->Die();
  for (int i = 0; i < 90; ++i) trace.Sample(), Frames(1);
  EXPECT_FALSE(Controller().isTracking);
  EXPECT_FALSE(CreatureSelector::Instance()->hasSelection());
  EXPECT_LT(trace.WorstStepChange(), kJump);
  EXPECT_LT(Vector2::Distance(CameraXY(), {last.x, last.y}), 0.5f) << "no spring back";
}

TEST_F(CameraControlTest, ReachingASnapPointAndEndingADragAreSmooth) {
  MakeCamera();
  Movement().enableAutoFocus = false;
  MotionTrace trace;
  // The view starts at size 15, level 1.176, and 0.95 less is 0.226. The second turn lands at
  // 0.076, near enough to 0 to snap.
  Input::FeedScroll(0.95f);  // to 0.23, which is no snap; then one to 0
  for (int i = 0; i < 30; ++i) trace.Sample(), Frames(1);
  Input::FeedScroll(0.15f);
  for (int i = 0; i < 60; ++i) trace.Sample(), Frames(1);
  EXPECT_FLOAT_EQ(Zoom().targetZoomLevel, 0);
  EXPECT_LT(trace.WorstLevelStepChange(), kLevelJump);

  MotionTrace drag;
  Input::FeedMousePosition({960, 540});
  Frames(1);
  Input::FeedMouseButton(0, true);
  for (int i = 0; i < 30; ++i) {
    Input::FeedMousePosition({960 + 10.0f * i, 540});
    drag.Sample();
    Frames(1);
  }
  Input::FeedMouseButton(0, false);
  for (int i = 0; i < 90; ++i) drag.Sample(), Frames(1);
  EXPECT_LT(drag.WorstStepChange(), kJump);
  // Guards against a smooth result from a camera that never moved: at size 1 the drag's 290 pixels
  // are worth about 0.54 units.
  EXPECT_GT(drag.Travel(), 0.2f);
}

TEST_F(CameraControlTest, AFingerDragPansOnceAndItsFlickDecaysSmoothly) {
  Camera& cam = MakeLiveWorld(2);
  Movement().enableAutoFocus = false;
  const Vector2 start = CameraXY();
  MotionTrace trace;
  Input::FeedTouch(0, TouchPhase::Began, {600, 540});
  Frames(1);
  // Thirty moves of 18 pixels, of which 29 pan: 522 pixels at 36 pixels per unit, for size 15, are
  // 14.5 units. The camera goes left as the finger goes right.
  for (int i = 1; i <= 30; ++i) {
    Input::FeedTouch(0, TouchPhase::Moved, {600 + 18.0f * i, 540});
    trace.Sample();
    Frames(1);
  }
  const Vector2 atLift = CameraXY();
  // 29 steps pan (the first past the dead zone only arms the drag): the
  // camera moves with the finger once, not twice.
  EXPECT_NEAR(atLift.x - start.x, -29 * 18 / (1080 / (2 * cam.orthographicSize)), 0.05f);
  Input::FeedTouch(0, TouchPhase::Ended, {600 + 18.0f * 30, 540});
  // The same trace runs on through the lift, so the change from drag to flick is judged too.
  for (int i = 0; i < 90; ++i) trace.Sample(), Frames(1);
  EXPECT_LT(CameraXY().x, atLift.x) << "the flick coasts on";
  EXPECT_LT(trace.WorstStepChange(), kJump);
}

TEST_F(CameraControlTest, EscapeDeselectsWhileACreatureIsSelectedAndOtherwiseQuits) {
  MakeLiveWorld(3);
  // The quit request belongs to the engine, not to this world, so it is cleared here and again at
  // the end to keep tests apart.
  Engine::ClearQuitRequest();
  CreatureSelector::Instance()->SelectCreature(FindObjectsOfType<Creature>().front());
  Key(KeyCode::Escape);
  EXPECT_FALSE(CreatureSelector::Instance()->hasSelection());
  EXPECT_EQ(InteractionManager::Instance()->selectedCreature.Get(), nullptr);
  // The press that deselects must not also quit; that takes a second press, with nothing selected.
  EXPECT_FALSE(Engine::quitRequested());
  Key(KeyCode::Escape);
  EXPECT_TRUE(Engine::quitRequested());
  Engine::ClearQuitRequest();
}

TEST_F(CameraControlTest, PressesOnTheUiNeitherDragNorCountAsADoublePress) {
  Camera& cam = MakeCamera();
  UI::CreateCanvas(GameUI::kCanvasName, 100, 0);
  UI::EnsureEventSystem();
  GameObject* button = UI::CreateObject("Button", GameObject::Find(GameUI::kCanvasName));
  UI::SetAnchored(button, {0, 0}, {100, 100}, {200, 200});
  UI::AddImage(button, {1, 1, 1, 1});
  Movement().enableAutoFocus = false;
  Frames(1);
  const Vector3 before = cam.transform().position();
  // The presses come four frames apart, close enough for a double press if the button did not
  // claim them. Each also moves off the button while held, so where a press began decides, not
  // where it goes.
  for (int press = 0; press < 2; ++press) {
    Input::FeedMousePosition({100, 100});
    Frames(1);
    Input::FeedMouseButton(0, true);
    Frames(1);
    Input::FeedMousePosition({900, 700});
    Frames(1);
    Input::FeedMouseButton(0, false);
    Frames(1);
  }
  // Leaves time for a glide or coasting to show, had either press started one.
  Seconds(1);
  EXPECT_EQ(cam.transform().position(), before);
}

}  // namespace
}  // namespace vd
