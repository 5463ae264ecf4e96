// Picking, selecting and the touch gestures: one creature under a finger,
// the same one for the status bar and the info panel; taps, drags, pinches
// and long presses as real fingers make them.
#include <gtest/gtest.h>

#include <cmath>

#include "camera_fixture.h"
#include "interaction/creature_picker.h"
#include "platform/random.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "screen_taps.h"
#include "simulation/object_cache.h"

namespace vd {
namespace {

using test::CameraControlTest;
using test::MotionTrace;
using SelectionTest = CameraControlTest;

// Looked up afresh on every call, and only valid once the managers exist, since it goes through
// the selector's instance.
GameObject* StatusBar() { return CreatureSelector::Instance()->statusBar.Get(); }

// Places the camera over `c` at `size`, settled.
void Over(const Creature& c, float size) {
  // Both calls use the immediate form, so no glide is left to shift the view under a later touch.
  // The zoom takes a level, hence the logarithm: size 5 is level 0.699.
  Vector3 p = c.transform().position();
  Camera* cam = Camera::main();
  cam->GetComponent<AdaptiveMovement>()->SetPosition({p.x, p.y, WorldCamera::kDepth}, true);
  cam->GetComponent<LogarithmicZoom>()->SetZoomLevel(std::log10(size), true);
}

// PickByScan is the plain reference and PickAt the quick way to the same answer; the two must name
// the same creature for any point and reach. 180 creatures are asked for and every seventh is
// killed, so a dead one is often the nearest candidate to be passed over.
TEST_F(SelectionTest, APickTakesTheNearestLivingCreatureWithinReachAsTheScanDoes) {
  Camera& cam = MakeLiveWorld(60);
  std::vector<Creature*> all = FindObjectsOfType<Creature>();
  for (size_t i = 0; i < all.size(); i += 7) all[i]->Die();
  Frames(1);
  // A fixed seed draws the same 3000 points on each run, so a mismatch can be repeated.
  RandomStream draws(7);
  const auto range = [&](float lo, float hi) { return lo + (hi - lo) * draws.value(); };
  int found = 0;
  for (int i = 0; i < 3000; ++i) {
    // The points span the whole 40 by 30 world, its edges included.
    const Vector2 p{range(-20, 20), range(-15, 15)};
    const float reach = range(0.01f, 2);
    Creature* fast = CreaturePicker::PickAt(p, reach);
    Creature* scan = CreaturePicker::PickByScan(p, reach);
    // Ends the test at the first mismatch and prints the point and reach needed to replay it.
    ASSERT_EQ(fast, scan) << "at (" << p.x << ", " << p.y << ") reach " << reach;
    if (fast) {
      ++found;
      EXPECT_FALSE(fast->isDead());
    }
  }
  // Both bounds matter: with too few hits or too few misses, the two pickers could agree without
  // having been tested much.
  EXPECT_GT(found, 300) << "the rules were exercised";
  EXPECT_LT(found, 2900);
  (void)cam;
}

// A creature with room around it: none other within `room` of it.
Creature* Lonely(float room) {
  for (Creature* c : FindObjectsOfType<Creature>()) {
    bool alone = true;
    for (Creature* o : FindObjectsOfType<Creature>())
      if (o != c && Vector3::Distance(o->transform().position(), c->transform().position()) < room)
        alone = false;
    if (alone) return c;
  }
  return nullptr;
}

TEST_F(SelectionTest, ATapPicksWithinOneUnitOrAFingertipsReachWhicheverIsWider) {
  MakeLiveWorld(2);
  Creature* c = Lonely(5);
  ASSERT_NE(c, nullptr);
  CreatureSelector& s = *CreatureSelector::Instance();
  InteractionManager& info = *InteractionManager::Instance();
  // The tap `offset` world units beside `c` (along x, the way with the most
  // room on screen), with the camera over it at `size`.
  const auto tapBeside = [c](float size, float offset) {
    Over(*c, size);
    Frames(1);
    const float pixelsPerUnit = 1080 / (2 * size);
    TapAt(OnScreen(*c) + Vector2{offset * pixelsPerUnit, 0});
  };
  const struct {
    float size;
    float radius;  // 1 unit up to size 13.5, then 40 reference pixels
    float inside, outside;
  } cases[] = {{1, 1, 0.9f, 1.2f},
               {5, 1, 0.9f, 1.2f},
               {10, 1, 0.9f, 1.2f},
               {30, 40 * 60.0f / 1080, 2.1f, 2.4f}};
  for (auto k : cases) {
    SCOPED_TRACE(testing::Message() << "size " << k.size);
    s.DeselectCreature();
    Over(*c, k.size);
    EXPECT_NEAR(CreaturePicker::PickRadius(*Camera::main()), k.radius, 1e-4f);
    tapBeside(k.size, k.inside);
    ASSERT_EQ(s.selectedCreature.Get(), c);
    EXPECT_EQ(info.selectedCreature.Get(), c);
    EXPECT_TRUE(info.infoPanel.Get()->activeSelf()) << "the tap opens the info panel";
    // The panel lies over the followed creature: "×" first, as a finger would.
    test::TapObject("GameCanvas/CreatureInfoPanel/CloseButton");
    ASSERT_FALSE(info.infoPanel.Get()->activeSelf());
    tapBeside(k.size, k.outside);
    EXPECT_FALSE(s.hasSelection());
    EXPECT_EQ(info.selectedCreature.Get(), nullptr);
    EXPECT_FALSE(info.infoPanel.Get()->activeSelf());
    EXPECT_FALSE(info.selectionIndicator.Get()->activeSelf());
  }
}

TEST_F(SelectionTest, ATapSelectsShowsTheBarDiscRingAndPanelAndZoomsAtOnce) {
  MakeLiveWorld(3);
  Creature* c = FindObjectsOfType<Creature>()[4];
  Over(*c, 5);
  Frames(1);
  TapAt(OnScreen(*c));
  CreatureSelector& s = *CreatureSelector::Instance();
  InteractionManager& info = *InteractionManager::Instance();
  ASSERT_EQ(s.selectedCreature.Get(), c);
  EXPECT_EQ(info.selectedCreature.Get(), c);
  EXPECT_TRUE(StatusBar()->activeSelf());
  EXPECT_TRUE(s.selectionIndicator.Get()->activeSelf());
  EXPECT_TRUE(info.selectionIndicator.Get()->activeSelf());
  ASSERT_TRUE(info.infoPanel.Get()->activeSelf());
  EXPECT_EQ(info.infoPanel.Get()->GetComponent<RectTransform>()->anchoredPosition, Vector2(0, 0))
      << "at the canvas centre";
  EXPECT_EQ(s.creatureNameText.Get()->text, std::string(c->creatureType == CreatureType::Red
                                                            ? "红色生物"
                                                        : c->creatureType == CreatureType::Green
                                                            ? "绿色生物"
                                                            : "黄色生物"));
  EXPECT_TRUE(Controller().isTracking);
  const float size = CreatureSelector::TrackingSize(*c, Screen::aspect());
  EXPECT_FLOAT_EQ(Camera::main()->orthographicSize, size) << "the zoom is set at once";
  // The disc: a tenth of the view's half height, breathing 0.8..1.2 of it;
  // the ring: 1.5 in world units, whatever the creature's size.
  Frames(1);
  const float disc = s.selectionIndicator.Get()->transform().localScale().x;
  EXPECT_GE(disc, 0.8f * size / 10 - 1e-5f);
  EXPECT_LE(disc, 1.2f * size / 10 + 1e-5f);
  EXPECT_EQ(info.selectionIndicator.Get()->transform().localScale(), Vector3(1, 1, 1));

  // Tapping empty ground (beside the panel) deselects.
  TapAt({1900, 540});
  EXPECT_FALSE(s.hasSelection());
  EXPECT_FALSE(StatusBar()->activeSelf());
  EXPECT_EQ(info.selectedCreature.Get(), nullptr);
  EXPECT_FALSE(info.infoPanel.Get()->activeSelf());
  EXPECT_FALSE(Controller().isTracking);
}

// Each press starts right on a creature, so it is the press itself that must be turned down and
// not its aim.
TEST_F(SelectionTest, PressesThatAreNoTapSelectNothing) {
  MakeLiveWorld(3);
  Creature* c = FindObjectsOfType<Creature>()[2];
  // The first case fails as a tap by its length, 36 frames or 0.6 s, and the second by its
  // distance, although it is short.
  struct Case {
    const char* name;
    Vector2 move;
    int frames;
  } cases[] = {{"held 0.6 s, drifting 8 px (no long press either)", {8, 0}, 36},
               {"moved 12 px", {12, 0}, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Clears any selection from the case before, so the check at the end speaks for this case
    // only.
    CreatureSelector::Instance()->DeselectCreature();
    Over(*c, 5);
    Frames(1);
    const Vector2 p = OnScreen(*c);
    Finger(p, p + k.move, k.frames);
    EXPECT_FALSE(CreatureSelector::Instance()->hasSelection());
  }
  // A second finger during the press makes it a pinch, never a tap.
  CreatureSelector::Instance()->DeselectCreature();
  Over(*c, 5);
  Frames(1);
  const Vector2 p = OnScreen(*c);
  // The first finger stays still and is up again after three frames, so by time and distance it
  // would be a tap. Only the second finger, down for one frame in between, rules it out.
  Input::FeedTouch(0, TouchPhase::Began, p);
  Frames(1);
  Input::FeedTouch(0, TouchPhase::Stationary, p);
  Input::FeedTouch(1, TouchPhase::Began, p + Vector2{300, 0});
  Frames(1);
  Input::FeedTouch(1, TouchPhase::Ended, p + Vector2{300, 0});
  Input::FeedTouch(0, TouchPhase::Stationary, p);
  Frames(1);
  Input::FeedTouch(0, TouchPhase::Ended, p);
  Frames(2);
  EXPECT_FALSE(CreatureSelector::Instance()->hasSelection());
}

// Nobody deselects here. The death alone must clear the selection, hide the bar and end the
// following within two frames.
TEST_F(SelectionTest, TheSelectedCreaturesDeathEndsTheSelection) {
  MakeLiveWorld(3);
  Creature* c = FindObjectsOfType<Creature>()[1];
  CreatureSelector::Instance()->SelectCreature(c);
  Frames(1);
  c->Die();
  Frames(2);
  EXPECT_FALSE(CreatureSelector::Instance()->hasSelection());
  EXPECT_FALSE(StatusBar()->activeSelf());
  EXPECT_FALSE(Controller().isTracking);
}

TEST_F(SelectionTest, ALongPressOpensThePanelOfTheCreatureUnderTheFingerWhereItLifts) {
  MakeLiveWorld(3);
  std::vector<Creature*> all = FindObjectsOfType<Creature>();
  Creature* first = all[3];
  Creature* later = all[5];
  later->health = 42;
  Over(*first, 5);
  Frames(1);
  const Vector2 p = OnScreen(*first);
  // Down on `first`; while the finger waits `first` walks off and `later`
  // comes under it.
  Input::FeedTouch(0, TouchPhase::Began, p);
  Frames(1);
  const Vector3 spot = first->transform().position();
  first->transform().SetPosition(spot + Vector3{6, 0, 0});
  later->transform().SetPosition(spot);
  for (int f = 0; f < 40; ++f) {
    Input::FeedTouch(0, TouchPhase::Stationary, p);
    Frames(1);
  }
  Input::FeedTouch(0, TouchPhase::Ended, p);
  Frames(1);
  InteractionManager& info = *InteractionManager::Instance();
  ASSERT_TRUE(info.infoPanel.Get()->activeSelf());
  EXPECT_EQ(info.selectedCreature.Get(), later);
  EXPECT_EQ(CreatureSelector::Instance()->selectedCreature.Get(), later);
  EXPECT_EQ(info.infoText.Get()->text.rfind("生命值: 42/100\n", 0), 0u) << info.infoText.Get()->text;
  EXPECT_EQ(info.infoPanel.Get()->transform().parent()->gameObject()->name(), "GameCanvas")
      << "on the HUD's canvas, no canvas of its own";
  // "×" shuts the panel and keeps the selection; Space opens it again.
  info.HideInfoPanel();
  Key(KeyCode::Space);
  EXPECT_TRUE(info.infoPanel.Get()->activeSelf());
  EXPECT_EQ(info.selectedCreature.Get(), later);
}

TEST_F(SelectionTest, TheRingsLineKeepsAScreenPixelAtEveryZoom) {
  MakeLiveWorld(3);
  Creature* c = FindObjectsOfType<Creature>()[2];
  InteractionManager& info = *InteractionManager::Instance();
  info.SelectCreature(c);
  struct Case {
    float size;       // orthographic size
    bool ownWidth;    // the line keeps its 0.1
  };
  // The ring is 1.5 world units across with a line of 0.1: a pixel is wider
  // than that only beyond size 54 on a 1080 high screen.
  const Case cases[] = {{5, true}, {40, true}, {70, false}, {100, false}, {5, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "size " << k.size);
    Over(*c, k.size);
    Frames(2);
    const float scale = std::fabs(info.selectionIndicator.Get()->transform().lossyScale().x);
    const float pixels = info.ringLineWidth() * scale / Camera::main()->UnitsPerPixel();
    if (k.ownWidth) {
      EXPECT_EQ(info.ringLineWidth(), InteractionManager::kRingWidth);
      EXPECT_GE(pixels, 1.0f);
    } else {
      EXPECT_GT(info.ringLineWidth(), InteractionManager::kRingWidth);
      EXPECT_GE(pixels, 1.0f);
      EXPECT_LE(pixels, 1.25f);  // no thicker than a redraw's slack
    }
  }
}

TEST_F(SelectionTest, WithoutTheHudCanvasTheInfoPanelGetsACanvasOfItsOwnThatGoesWithIt) {
  // A world with no HUD: the camera, the creatures and the managers only.
  SimTest::MakeWorld(40, 30);
  CreatureManager::GetOrCreate()->SpawnInitialCreatures(2, 2, 2, 0);
  for (Creature* c : FindObjectsOfType<Creature>()) c->SetEnabled(false);
  MakeCamera();
  LogCapture log;
  test::MakeInteractionManagers();
  Frames(1);
  InteractionManager& info = *InteractionManager::Instance();
  ASSERT_NE(info.infoPanel.Get(), nullptr) << "the panel is built all the same";
  GameObject* canvas = info.infoPanel.Get()->transform().parent()->gameObject();
  EXPECT_EQ(canvas->name(), InteractionManager::kFallbackCanvasName);
  EXPECT_EQ(canvas->transform().parent(), nullptr) << "a root of its own";
  EXPECT_EQ(canvas->GetComponent<Canvas>()->sortingOrder, 100);
  EXPECT_EQ(canvas->GetComponent<CanvasScaler>()->referenceResolution, Vector2(1920, 1080));
  EXPECT_NE(canvas->GetComponent<GraphicRaycaster>(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "未找到Canvas，尝试创建新的Canvas"));
  EXPECT_TRUE(log.Contains("成功创建新的Canvas"));
  // It works there: shown with the creature's values, closed by its "×".
  Creature* c = FindObjectsOfType<Creature>()[1];
  info.ShowDetailedCreatureInfo(c);
  ASSERT_TRUE(info.infoPanel.Get()->activeSelf());
  EXPECT_EQ(info.selectedCreature.Get(), c);
  test::TapObject("InfoCanvas/CreatureInfoPanel/CloseButton");
  EXPECT_FALSE(info.infoPanel.Get()->activeSelf());
  EXPECT_EQ(info.selectedCreature.Get(), c) << "the selection stays";
  // The canvas goes with the manager, as the world's systems go on leaving.
  Destroy(info.gameObject());
  Frames(1);
  EXPECT_EQ(GameObject::Find("InfoCanvas"), nullptr);
  EXPECT_TRUE(FindObjectsOfType<Canvas>().empty());
}

TEST_F(SelectionTest, TouchesThatStartOnTheUiMoveAndSelectNothing) {
  Camera& cam = MakeLiveWorld(3);
  Movement().enableAutoFocus = false;
  GameObject* button = UI::CreateObject("Button", GameObject::Find(GameUI::kCanvasName));
  UI::SetAnchored(button, {0, 0}, {100, 100}, {200, 200});
  UI::AddImage(button, {1, 1, 1, 1});
  Creature* c = FindObjectsOfType<Creature>()[0];
  Over(*c, 5);
  Frames(1);
  const Vector3 before = cam.transform().position();
  // A drag from the button onto the creature: no pan, no tap.
  Finger({100, 100}, OnScreen(*c), 20);
  // Time for a flick to show itself: had the drag counted, the camera would still be coasting.
  Seconds(0.5);
  EXPECT_EQ(cam.transform().position(), before);
  EXPECT_FALSE(CreatureSelector::Instance()->hasSelection());
}

// The distances are in pixels and a negative one means that the fingers have changed sides. The
// size is the one expected at the end, starting from 10.
struct PinchCase {
  const char* name;
  float from, to;
  float size;
};

// The size changes by 0.01 for each pixel of distance. Closing from 400 to 200 gives 10 + 2 = 12,
// opening from 200 to 600 gives 10 - 4 = 6, and 3000 to 0 gives 40. Crossed fingers end 400 apart
// as they began, so the size returns to 10.
TEST_F(SelectionTest, APinchAsksForTheSizeItsFingersSpan) {
  const PinchCase cases[] = {{"400 to 200 at 10", 400, 200, 12},
                             {"200 to 600 at 10", 200, 600, 6},
                             {"crossing fingers, 400 to -400 at 10", 400, -400, 10},
                             {"far apart to nothing", 3000, 0, 40}};
  Camera& cam = MakeLiveWorld(1);
  for (const PinchCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Level 1 is size 10, set at once so that no case inherits the zoom of the one before.
    Zoom().SetZoomLevel(1, true);
    const Vector2 c{960, 540};
    // The fingers sit evenly about the screen's centre and stay so, which keeps their midpoint
    // fixed. At 3000 pixels apart they lie outside the 1920 pixel screen, and the pinch must work
    // all the same.
    Input::FeedTouch(0, TouchPhase::Began, c - Vector2{k.from / 2, 0});
    Input::FeedTouch(1, TouchPhase::Began, c + Vector2{k.from / 2, 0});
    Frames(1);
    for (int f = 1; f <= 10; ++f) {
      const float d = k.from + (k.to - k.from) * static_cast<float>(f) / 10;
      Input::FeedTouch(0, TouchPhase::Moved, c - Vector2{d / 2, 0});
      Input::FeedTouch(1, TouchPhase::Moved, c + Vector2{d / 2, 0});
      Frames(1);
    }
    Input::FeedTouch(0, TouchPhase::Ended, c - Vector2{k.to / 2, 0});
    Input::FeedTouch(1, TouchPhase::Ended, c + Vector2{k.to / 2, 0});
    Frames(1);
    // The target is turned back from a level into a size. Size 12 also shows that a pinch may rest
    // near the snap at level 1.
    EXPECT_NEAR(std::pow(10.0f, Zoom().targetZoomLevel), std::min(k.size, 100.0f), 1e-3f);
    Seconds(1);
    EXPECT_LE(cam.orthographicSize, 100.001f);
  }
}

// The touch count goes from two to three, back to two, then to one and none. At each change a
// handler that mixed up its fingers would see a sudden leap in distance or position.
TEST_F(SelectionTest, FingersLiftingOneAtATimeOrAThirdFingerNeverJumpTheCamera) {
  Camera& cam = MakeLiveWorld(1);
  Movement().enableAutoFocus = false;
  Frames(1);
  const Vector3 before = cam.transform().position();
  MotionTrace trace;
  // Two fingers pinch; a third comes and goes; then one lifts and the other
  // wanders on alone before lifting.
  Input::FeedTouch(0, TouchPhase::Began, {800, 540});
  Input::FeedTouch(1, TouchPhase::Began, {1100, 540});
  Frames(1);
  for (int f = 1; f <= 10; ++f) {
    // The fingers part by 20 pixels a frame, from 300 to 500, about a midpoint that stays at 950,
    // so the pinch itself gives no reason to pan.
    Input::FeedTouch(0, TouchPhase::Moved, {800.0f - 10 * f, 540});
    Input::FeedTouch(1, TouchPhase::Moved, {1100.0f + 10 * f, 540});
    if (f == 4) Input::FeedTouch(2, TouchPhase::Began, {300, 300});
    if (f == 6) Input::FeedTouch(2, TouchPhase::Ended, {300, 300});
    trace.Sample();
    Frames(1);
  }
  // One finger lifts while the other rests where it was, so the change from two to one is not
  // mixed with a movement.
  Input::FeedTouch(1, TouchPhase::Ended, {1200, 540});
  Input::FeedTouch(0, TouchPhase::Stationary, {700, 540});
  Frames(1);
  for (int f = 1; f <= 20; ++f) {
    // The remaining finger travels 600 pixels, far more than any drag threshold. If it were taken
    // for a new drag, the position check below would fail plainly.
    Input::FeedTouch(0, TouchPhase::Moved, {700.0f + 30 * f, 540});
    trace.Sample();
    Frames(1);
  }
  Input::FeedTouch(0, TouchPhase::Ended, {1300, 540});
  for (int i = 0; i < 60; ++i) trace.Sample(), Frames(1);
  EXPECT_EQ(cam.transform().position(), before) << "the lone finger of a pinch pans nothing";
  EXPECT_LT(trace.WorstLevelStepChange(), 0.1f);
  EXPECT_FALSE(CreatureSelector::Instance()->hasSelection());
}

TEST_F(SelectionTest, TapsDragsAndDoubleTapsAsTheTouchHandlerCountsThem) {
  MakeLiveWorld(1);
  MobileInputHandler& h = *MobileInputHandler::Instance();
  Movement().enableAutoFocus = false;
  // 4 pixels within 0.2 s is a tap; 6 pixels is a drag whose first step past
  // the dead zone only arms it (0.4 s later: no double press of the camera).
  Finger({1500, 300}, {1504, 300}, 2);
  EXPECT_GE(h.lastTapTime, 0) << "a tap";
  h.lastTapTime = -1;
  Seconds(0.4);
  const Vector3 before = Camera::main()->transform().position();
  Finger({1500, 300}, {1506, 300}, 1);
  EXPECT_LT(h.lastTapTime, 0) << "a drag";
  EXPECT_EQ(Camera::main()->transform().position(), before) << "its only step armed it";
  // Two taps 0.25 s and 30 pixels apart: the second is swallowed; a third
  // right after is a single tap again.
  TapAt({1500, 300});
  const double first = h.lastTapTime;
  ASSERT_GE(first, 0);
  Frames(12);
  TapAt({1530, 300});
  EXPECT_LT(h.lastTapTime, 0) << "swallowed as a double tap";
  TapAt({1530, 300});
  EXPECT_GT(h.lastTapTime, first);
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

TEST_F(SelectionTest, TheSelectedCreatureTappedAgainChangesNothingButThePanel) {
  MakeLiveWorld(3);
  Movement().enableAutoFocus = false;
  Creature* c = FindObjectsOfType<Creature>()[5];
  Over(*c, 5);
  Frames(1);
  TapAt(OnScreen(*c));
  ASSERT_EQ(CreatureSelector::Instance()->selectedCreature.Get(), c);
  ASSERT_TRUE(Controller().isTracking);
  InteractionManager& info = *InteractionManager::Instance();
  test::TapObject("GameCanvas/CreatureInfoPanel/CloseButton");
  ASSERT_FALSE(info.infoPanel.Get()->activeSelf());
  // Panning by hand ends the following; the selection stays.
  Finger({600, 300}, {900, 300}, 10);
  EXPECT_FALSE(Controller().isTracking);
  EXPECT_EQ(CreatureSelector::Instance()->selectedCreature.Get(), c) << "the selection stays";
  Seconds(1);
  const Vector2 away = CameraXY();
  Seconds(0.5);
  EXPECT_NEAR((CameraXY() - away).magnitude(), 0, 0.01f) << "the camera stays where it was left";
  Zoom().SetZoomLevel(std::log10(3.0f), true);
  Frames(1);
  c->health = 77;
  LogCapture log;
  TapAt(OnScreen(*c));
  EXPECT_EQ(CreatureSelector::Instance()->selectedCreature.Get(), c);
  EXPECT_FALSE(Controller().isTracking) << "the following stays as it was";
  EXPECT_FLOAT_EQ(Camera::main()->orthographicSize, 3) << "no new zoom";
  EXPECT_FALSE(log.Contains("选中生物"));
  EXPECT_FALSE(log.Contains("跟踪生物时自动缩放到"));
  EXPECT_FALSE(log.Contains("开始智能跟踪"));
  ASSERT_TRUE(info.infoPanel.Get()->activeSelf()) << "only the panel shows again";
  EXPECT_EQ(info.infoText.Get()->text.rfind("生命值: 77/100\n", 0), 0u) << "with fresh values";
  // Keys take over the following the same way.
  CreatureSelector::Instance()->DeselectCreature();
  CreatureSelector::Instance()->SelectCreature(c);
  ASSERT_TRUE(Controller().isTracking);
  Input::FeedKey(KeyCode::A, true);
  Frames(3);
  Input::FeedKey(KeyCode::A, false);
  Frames(1);
  EXPECT_FALSE(Controller().isTracking);
}

}  // namespace
}  // namespace vd
