// The in-world HUD over a real world visit: what entering and leaving leave
// behind, the details panel's refresh, the volume labels, the speed
// controller, the frozen clock and the toasts.
#include "ui/game_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "audio/audio_manager.h"
#include "interaction/adaptive_movement.h"
#include "interaction/creature_selector.h"
#include "interaction/logarithmic_zoom.h"
#include "interaction/unified_camera_controller.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/json_file.h"
#include "platform/screen.h"
#include "platform/storage.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "screen_taps.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/egg.h"
#include "simulation/food_chain_stats.h"
#include "simulation/time_speed_controller.h"
#include "simulation/tree.h"
#include "simulation/world_camera.h"
#include "startup/startup_sequence.h"
#include "test_support.h"
#include "ui/save_failure_notice.h"
#include "ui/world_settings_panel.h"
#include "ui_common/message_display.h"
#include "world_scene.h"
#include "worlds/infinite_world_generator.h"
#include "worlds/main_screens.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"
#include "worlds/world_registry.h"

namespace vd {
namespace {

// Every visit in these tests goes through the real start-up: Launch brings up the main screen,
// Enter goes into the first world, and taps or direct calls do the rest. Launch has to come first,
// since Enter needs the manager it returns.
class GameUITest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Registered after the base set-up, so that input fed by a test is taken in before each
    // frame's updates.
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(1920, 1080);
  }
  // The main scene as the app builds it, consent given, on the main screen.
  static WorldManager* Launch() {
    // The scene is built before the start-up sequence runs on it. The half second then lets the
    // main screens finish their first frames and delayed refreshes.
    BuildWorldScene({});
    StartupSequence::AfterFirstSceneLoad(true);
    Seconds(0.5);
    return WorldManager::Instance();
  }
  // Enters the first world; a new one through its dialog with these numbers.
  static void Enter(WorldManager* worlds, int red = 3, int green = 20, int yellow = 5,
                    int trees = 5) {
    EnterFirstWorld(*worlds);
    Frames(2);
    // The dialog comes up only for a world that has not been set up yet. On later visits there is
    // none, and the four numbers passed in have no effect.
    if (auto* dialog = FindObjectOfType<WorldSettingsPanel>()) {
      dialog->redCreatureSlider.Get()->SetValue(static_cast<float>(red));
      dialog->greenCreatureSlider.Get()->SetValue(static_cast<float>(green));
      dialog->yellowCreatureSlider.Get()->SetValue(static_cast<float>(yellow));
      dialog->treeCountSlider.Get()->SetValue(static_cast<float>(trees));
      dialog->OnStartButtonClicked();
    }
    Frames(2);
  }
  static GameUI* Hud() { return FindObjectOfType<GameUI>(); }
  static void Tap(const std::string& path) { test::TapObject(path); }
  // Every object by name, with how many of each; the surroundings
  // generator's scenery (its own, made and dropped as the camera moves on the
  // main screens) left out.
  static std::map<std::string, int> ObjectsByName() {
    // Collected first, so the walk below can skip these objects. Their number depends on the
    // camera's position and would make two snapshots differ for no reason of the visit's.
    std::set<GameObject*> scenery;
    if (auto* generator = FindObjectOfType<InfiniteWorldGenerator>())
      for (const auto& level : generator->levelObjects)
        for (const Ref<GameObject>& r : level)
          if (GameObject* go = r.Get()) scenery.insert(go);
    std::map<std::string, int> names;
    std::function<void(GameObject*)> walk = [&](GameObject* go) {
      // An object waiting to be destroyed counts as gone already. Returning here also leaves out
      // its whole subtree, and likewise that of a piece of scenery.
      if (go->destroyPending() || scenery.count(go)) return;
      ++names[go->name()];
      for (Transform* child : go->transform().children()) walk(child->gameObject());
    };
    for (GameObject* root : Engine::roots()) walk(root);
    return names;
  }
  // What `after` has more or fewer of than `before`, as "+name xN" lines.
  static std::string Difference(const std::map<std::string, int>& before,
                                const std::map<std::string, int>& after) {
    std::string out;
    // Starts from the later counts and subtracts the earlier ones. With two A before and one A and
    // one B after, the result is "-1 A" and "+1 B". A name found only before starts at 0 and goes
    // negative, and negative numbers bring their own sign.
    std::map<std::string, int> delta = after;
    for (const auto& [name, n] : before) delta[name] -= n;
    for (const auto& [name, n] : delta)
      if (n != 0) out += (n > 0 ? "+" : "") + std::to_string(n) + " " + name + "\n";
    return out;
  }
  // Gives nullptr both when the object is missing and when it has no Text, so callers assert on it
  // once.
  static Text* TextAt(const char* path) {
    GameObject* go = GameObject::Find(path);
    return go ? go->GetComponent<Text>() : nullptr;
  }
};

// Each way out is compared with the same snapshot, one after another in one run. Something left
// behind by one road would therefore also show in the rounds after it, not only in its own.
TEST_F(GameUITest, EveryRoadOutLeavesTheObjectsThatWereThereBeforeEntering) {
  struct Road {
    const char* name;
    std::function<void()> leave;
  };
  const Road roads[] = {
      {"退出世界", [] { Tap("GameCanvas/ExitButton"); }},
      {"返回主菜单",
       [] {
         Tap("GameCanvas/SettingsButton");
         Tap("GameCanvas/InGameSettingPanel/ContentPanel/ButtonContainer/ReturnButton");
       }},
      {"game over",
       [] {
         // Killing every creature is what ends the game. The frame after it lets the HUD notice
         // and put up its return button, which sits directly on the canvas, unlike the one in the
         // settings panel.
         for (Creature* c : FindObjectsOfType<Creature>()) c->Die();
         Frames(1);
         Tap("GameCanvas/ReturnButton");
       }},
  };
  WorldManager* worlds = Launch();
  // A first visit ends the surroundings generator's own first world (the
  // world takes its registry over): from then on the main screens hold no
  // population. The DNA manager a visit makes serves every later one.
  Enter(worlds);
  Tap("GameCanvas/ExitButton");
  Frames(1);
  // The snapshot below is only meaningful once the first visit has released the registry, so the
  // test stops here otherwise.
  ASSERT_EQ(CreatureManager::Instance(), nullptr);
  const std::map<std::string, int> before = ObjectsByName();
  EXPECT_EQ(before.count("InfiniteWorldGenerator"), 1u);
  std::map<std::string, int> after = before;
  // The one object a visit may leave behind. Assigning 1 rather than adding means that a second
  // manager from a later visit would be reported.
  after["DNAManager"] = 1;  // made once a visit has lasted a moment
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    Enter(worlds);
    GameUI* hud = Hud();
    ASSERT_NE(hud, nullptr);
    // Leaves the clock at double speed on purpose, so the check for a time scale of 1 shows that
    // leaving resets it.
    Tap("GameCanvas/TimeSpeedButton");  // 2x
    Seconds(4);  // eggs laid, fruit grown and eaten: the pools fill
    ASSERT_GT(Engine::objectCount(), before.size());
    road.leave();
    Frames(1);
    // Compared as text, so a failure lists the leftover or missing names instead of just two
    // unequal maps.
    EXPECT_EQ(Difference(after, ObjectsByName()), "");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(worlds->IsWorldRunning());
    for (const char* panel : {"WorldPanel", "SettingPanel", "RandomEventsPanel"})
      EXPECT_FALSE(MainPanelsByName::Find(panel)->activeSelf()) << panel;
    EXPECT_TRUE(MainPanelsByName::Find("StartPanel")->activeSelf());
  }
}

// Two promises at once: an open panel is never a frame behind the world, and yet it causes no
// layout work while the counts stand still. A closed panel does neither.
TEST_F(GameUITest, DetailsFollowTheWorldEveryFrameWhileOpenAndAnUnchangedTextIsNotLaidOut) {
  WorldManager* worlds = Launch();
  Enter(worlds, 2, 3, 1, 1);
  Tap("GameCanvas/DetailsButton");
  Text* text = TextAt("GameCanvas/DetailsPanel/ContentPanel/TextArea");
  ASSERT_NE(text, nullptr);
  // Only the part before the tree line is compared, so the expectation rests on the three creature
  // numbers given to Enter.
  EXPECT_EQ(text->text.substr(0, text->text.find("\n树木")),
            "红色生物: 2\n绿色生物: 3\n黄色生物: 1");
  // Frames still run at scale 0, so the panel goes on refreshing while the population stays fixed.
  // Changes then come only from the Die calls below.
  Time::SetTimeScale(0);  // nothing changes by itself
  Frames(1);
  // Read after one more frame, so a layout still due from opening the panel is not counted against
  // the 30 quiet ones.
  const int builds = text->layoutBuilds();
  Frames(30);
  EXPECT_EQ(text->layoutBuilds(), builds) << "the same counts are not laid out again";
  CreatureManager* registry = CreatureManager::Instance();
  FindObjectsOfType<Creature>()[0]->Die();
  Frames(1);
  EXPECT_EQ(text->text, registry->GetStatsText()) << "the next frame shows the lower count";
  Tap("GameCanvas/DetailsPanel/ContentPanel/CloseButton");
  // A copy, since the label itself is what must not change afterwards.
  const std::string shown = text->text;
  FindObjectsOfType<Creature>()[0]->Die();
  Frames(2);
  EXPECT_EQ(text->text, shown) << "a closed panel is not refreshed";
  // Shows that the counts really moved while the panel was closed. Without this the check above
  // would also pass if Die had done nothing.
  EXPECT_NE(registry->GetStatsText(), shown);
}

// A half goes to the even neighbour: 0.375 is 37.5 percent and shows 38, while 0.125 is 12.5 and
// shows 12, and 0.625 is 62.5 and shows 62. Rounding halves up would give 13 and 63.
TEST_F(GameUITest, VolumeLabelsRoundHalvesToEvenThroughTheSliders) {
  WorldManager* worlds = Launch();
  ASSERT_NE(AudioManager::Instance(), nullptr);
  // Both volumes are set before the world is entered, so the labels have to read them and not a
  // default. 0.125 and 0.375 are exact in binary, so these are true halves and not values just
  // beside one.
  AudioManager::Instance()->SetBackgroundMusicVolume(0.125f);
  AudioListener::SetVolume(0.375f);
  Enter(worlds);
  Tap("GameCanvas/SettingsButton");
  Text* music = TextAt("GameCanvas/InGameSettingPanel/ContentPanel/BGMusicLabel");
  Text* sound = TextAt("GameCanvas/InGameSettingPanel/ContentPanel/SFXLabel");
  ASSERT_TRUE(music && sound);
  EXPECT_EQ(music->text, "背景音乐: 12%") << "the volumes it opens with";
  EXPECT_EQ(sound->text, "音效: 38%");
  Slider* musicSlider =
      GameObject::Find("GameCanvas/InGameSettingPanel/ContentPanel/BGMusicSlider")
          ->GetComponent<Slider>();
  Slider* soundSlider = GameObject::Find("GameCanvas/InGameSettingPanel/ContentPanel/SFXSlider")
                            ->GetComponent<Slider>();
  struct Case {
    float value;
    const char* percent;
  };
  const Case cases[] = {{0.375f, "38"}, {0.125f, "12"}, {0.625f, "62"}, {0.005f, "0"},
                        {0, "0"},       {1, "100"},     {0.334f, "33"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The sliders call back at once, so labels and volumes are checked with no frame in between.
    // The music slider drives the audio manager and the other one the listener; both get the same
    // value and must show the same percentage.
    musicSlider->SetValue(c.value);
    soundSlider->SetValue(c.value);
    EXPECT_EQ(music->text, std::string("背景音乐: ") + c.percent + "%");
    EXPECT_EQ(sound->text, std::string("音效: ") + c.percent + "%");
    EXPECT_FLOAT_EQ(AudioManager::Instance()->backgroundMusicVolume, c.value);
    EXPECT_FLOAT_EQ(AudioListener::volume(), c.value);
  }
}

TEST_F(GameUITest, SpeedControllerUnderTheSystemPauseBadIndicesAndOneDigitAFrame) {
  WorldManager* worlds = Launch();
  Enter(worlds);
  TimeSpeedController* speed = TimeSpeedController::Instance();
  ASSERT_NE(speed, nullptr);
  Text* label = TextAt("GameCanvas/TimeSpeedButton/Text");
  ASSERT_NE(label, nullptr);
  LogCapture log;
  // One past the highest index, and below it one under the lowest. Both are refused with a log
  // entry and leave index 1 selected.
  speed->SetSpeed(4);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "无效的速度索引: 4"));
  speed->SetSpeed(-1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "无效的速度索引: -1"));
  EXPECT_EQ(speed->GetCurrentSpeedIndex(), 1);
  // Two digits in one frame: the lowest counts.
  Input::FeedKey(KeyCode::Alpha3, true);
  Input::FeedKey(KeyCode::Keypad2, true);
  Frames(1);
  // Both keys are released and one more frame is run, so neither is still held when the pause is
  // tested.
  Input::FeedKey(KeyCode::Alpha3, false);
  Input::FeedKey(KeyCode::Keypad2, false);
  Frames(1);
  EXPECT_EQ(label->text, "2x");
  EXPECT_FLOAT_EQ(Time::timeScale(), 2);
  // While the system holds the clock, a new speed is remembered and shown but not applied. The
  // label says 4x with the time scale at 0, and the resume then applies 4 rather than the 2 from
  // before the pause.
  speed->PauseBySystem();
  speed->SetSpeed(3);
  EXPECT_EQ(label->text, "4x");
  EXPECT_FLOAT_EQ(Time::timeScale(), 0) << "held by the system pause";
  EXPECT_TRUE(speed->IsPaused());
  speed->ResumeBySystem();
  EXPECT_FLOAT_EQ(Time::timeScale(), 4);
  EXPECT_FALSE(speed->IsPaused());
}

TEST_F(GameUITest, AFrozenClockAdvancesNothingOfTheWorld) {
  WorldManager* worlds = Launch();
  Enter(worlds, 6, 20, 6, 5);
  // Some seconds of life first, so the frozen state has timers part of the way through and a
  // random stream already in use.
  Seconds(3);
  // Everything the rules change: the living things' state, the food chain's
  // totals and the random stream every decision draws from.
  auto state = [] {
    std::vector<float> v;
    for (Creature* c : FindObjectsOfType<Creature>()) {
      Vector3 p = c->transform().position();
      v.insert(v.end(), {p.x, p.y, c->health, c->hunger, c->moveDirection.x, c->directionTimer});
    }
    for (Egg* e : FindObjectsOfType<Egg>()) v.push_back(e->hatchTimer);
    for (Tree* t : FindObjectsOfType<Tree>())
      v.insert(v.end(), {t->currentGrowTime, static_cast<float>(t->currentFruits)});
    const FoodChainCounts& counts = FoodChainStats::Counts();
    // Taken byte by byte, so a counter added to the struct later is covered without a change here.
    const auto* raw = reinterpret_cast<const unsigned char*>(&counts);
    for (size_t i = 0; i < sizeof counts; ++i) v.push_back(raw[i]);
    Random::State r = Random::GetState();
    // Only the low 16 bits of each word are kept, because a float holds these exactly; a full
    // 32-bit word could be rounded and hide a small change.
    for (uint32_t word : r.s) v.push_back(static_cast<float>(word & 0xFFFF));
    return v;
  };
  Time::SetTimeScale(0);
  // One frame at scale 0 before the snapshot, so anything still finishing from the running clock
  // is not taken for a change.
  Frames(1);
  const std::vector<float> frozen = state();
  Seconds(20);
  EXPECT_EQ(state(), frozen) << "no decision, draw, hatching or growth on a frozen clock";
  Time::SetTimeScale(1);
  Seconds(1);
  // The control for the check above: the same state does change once time runs, so the equality
  // did not come from a world that had stopped for another reason.
  EXPECT_NE(state(), frozen) << "and the world goes on once the clock runs";
}

// A faster clock has fewer frames in a game second, so each frame's chance must rise to 1 - (1 -
// p)^scale. For p = 0.2 this is 0.36 at 2x and 0.5904 at 4x. Simply multiplying would give 0.4 and
// 0.8, which is too much.
TEST_F(GameUITest, BreedingChancePerFrameGivesTheSameChancePerGameSecondAtEverySpeed) {
  for (float p : {0.0005f, 0.01f, 0.2f}) {
    SCOPED_TRACE(p);
    // Compared exactly: at 1x the chance has to come back as it went in, without a rounding error
    // from a power.
    EXPECT_EQ(Creature::ChancePerFrame(p, 1), p) << "1x is unchanged";
    // The chance of no success over one game second: 60 frames at 1x, 30 at
    // 2x, 15 at 4x.
    const double none1 = std::pow(1.0 - p, 60);
    for (float scale : {2.0f, 4.0f}) {
      const double frames = 60 / scale;
      EXPECT_NEAR(std::pow(1.0 - Creature::ChancePerFrame(p, scale), frames), none1, 1e-5);
    }
  }
  // The ends of the range stay fixed at any speed: a certain event stays certain and an impossible
  // one impossible.
  EXPECT_EQ(Creature::ChancePerFrame(1, 4), 1);
  EXPECT_EQ(Creature::ChancePerFrame(0, 4), 0);
}

TEST_F(GameUITest, ToastsStackWithoutOverlapFadeEachOnItsOwnAndHoldWhilePaused) {
  WorldManager* worlds = Launch();
  Enter(worlds);
  ASSERT_NE(MessageDisplay::Instance(), nullptr);
  GameObject* column = MessageDisplay::Instance()->messageContainer.Get();
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->transform().parent()->gameObject()->name(), "GameCanvas");
  MessageDisplay::Show("第一条");
  // Makes the first toast half a second older than the rest, which is what lets the fading be told
  // apart further down.
  Seconds(0.5);
  MessageDisplay::ShowSuccess("第二条");
  MessageDisplay::ShowError("第三条");
  Frames(1);
  Canvas::ForceUpdateCanvases();
  auto strips = [&] {
    std::vector<GameObject*> out;
    // Toasts already on their way out are left out, so the count is of those still to be seen.
    for (Transform* t : column->transform().children())
      if (!t->gameObject()->destroyPending()) out.push_back(t->gameObject());
    return out;
  };
  std::vector<GameObject*> shown = strips();
  ASSERT_EQ(shown.size(), 3u);
  for (size_t i = 1; i < shown.size(); ++i) {
    Rect upper = RectTransform::Of(shown[i - 1])->screenRect();
    Rect lower = RectTransform::Of(shown[i])->screenRect();
    // With heights growing upwards, y is a strip's lower edge. The gap is therefore the upper
    // strip's y minus the lower strip's top.
    EXPECT_NEAR(upper.y - (lower.y + lower.height), 5, 0.01) << "newest lowest, 5 apart";
  }
  // Paused: every toast stays as it is, fully readable.
  Time::SetTimeScale(0);
  MessageDisplay::Show("暂停时的消息");
  // Far longer than a toast lives, so a toast timed on the real clock would be gone by now.
  Seconds(10);
  ASSERT_EQ(strips().size(), 4u);
  EXPECT_EQ(strips()[3]->GetComponent<CanvasGroup>()->alpha, 1);
  Time::SetTimeScale(1);
  // 1.4 s visible, then fading: the first one (0.5 s older) goes first.
  Seconds(1.2);
  EXPECT_LT(shown[0]->GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_EQ(shown[1]->GetComponent<CanvasGroup>()->alpha, 1);
  Seconds(0.5);
  EXPECT_EQ(strips().size(), 3u);
  Seconds(0.6);
  EXPECT_TRUE(strips().empty());
}

// Strips are matched to cases by position, so this relies on toasts being listed from oldest to
// newest. All are shown before a single frame is run, so none has begun to fade when they are
// measured.
TEST_F(GameUITest, AToastGrowsToShowEveryLineOfItsMessage) {
  WorldManager* worlds = Launch();
  Enter(worlds);
  GameObject* column = MessageDisplay::Instance()->messageContainer.Get();
  ASSERT_NE(column, nullptr);
  struct Case {
    const char* name;
    std::string message;
    size_t lines;
  };
  const Case cases[] = {
      {"one line", "一行消息", 1},
      {"two lines", "第一行\n第二行", 2},
      {"creature details", "Red生物详情\n状态: 健康\n饥饿程度: 正常", 3},
      // 40 characters of 18 at most 560 wide: 31 on the first line.
      {"one line too long for the strip",
       [] {
         std::string s;
         for (int i = 0; i < 20; ++i) s += "生态";
         return s;
       }(),
       2},
  };
  for (const Case& c : cases) MessageDisplay::Show(c.message);
  Frames(1);
  Canvas::ForceUpdateCanvases();
  std::vector<GameObject*> strips;
  for (Transform* t : column->transform().children()) strips.push_back(t->gameObject());
  ASSERT_EQ(strips.size(), std::size(cases));
  float oneLine = 0;
  for (size_t i = 0; i < strips.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Rect strip = RectTransform::Of(strips[i])->screenRect();
    Text* text = strips[i]->transform().Find("Text")->gameObject()->GetComponent<Text>();
    RectTransform* textRect = RectTransform::Of(text->gameObject());
    Rect box = textRect->screenRect();
    // Measured at the width the text really has on screen, so an explicit break and a wrapped line
    // count alike.
    EXPECT_EQ(text->LinesForWidth(textRect->rect().width).size(), cases[i].lines);
    // Every line inside the text's box, and the box inside the strip.
    EXPECT_GE(textRect->rect().height + 0.01f, text->preferredHeight());
    EXPECT_GE(box.y, strip.y - 0.01f);
    EXPECT_LE(box.y + box.height, strip.y + strip.height + 0.01f);
    EXPECT_NEAR(strip.width, 600, 0.01f);
    EXPECT_NEAR(box.width, 560, 0.01f) << "20 in from each side";
    if (i == 0) {
      oneLine = strip.height;
      EXPECT_NEAR(oneLine, 30, 0.01f) << "one line keeps the 30-high strip";
    } else {
      // A lower bound, not the exact height: three lines must be higher than 30 + 2 * 15 = 60.
      EXPECT_GT(strip.height, oneLine + (cases[i].lines - 1) * 15) << "a line more, a line higher";
    }
    if (i > 0) {
      Rect upper = RectTransform::Of(strips[i - 1])->screenRect();
      EXPECT_NEAR(upper.y - (strip.y + strip.height), 5, 0.01f) << "stacked 5 apart, no overlap";
    }
  }
}

// Pressing the button has to do more than move the camera. It must also end the following and drop
// any movement or zoom still under way, or the camera would drift off again in the seconds after.
TEST_F(GameUITest, BackToCentrePutsTheCameraAtTheCentreAtSizeTenAndItStaysThere) {
  WorldManager* worlds = Launch();
  Enter(worlds);
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  auto* controller = cam->GetComponent<UnifiedCameraController>();
  ASSERT_NE(controller, nullptr);
  auto* move = cam->GetComponent<AdaptiveMovement>();
  auto* zoom = cam->GetComponent<LogarithmicZoom>();
  move->enableAutoFocus = false;  // no nudge towards a creature meanwhile
  for (Creature* c : FindObjectsOfType<Creature>()) c->SetEnabled(false);  // standing still
  // The creature farthest from the centre: following it would pull the
  // camera far away again.
  Creature* far = nullptr;
  for (Creature* c : FindObjectsOfType<Creature>())
    if (!far || c->transform().position().magnitude() > far->transform().position().magnitude())
      far = c;
  ASSERT_NE(far, nullptr);
  // The creature must be far enough out for following it to be visible as an offset; near the
  // centre the test could pass even with tracking left on.
  ASSERT_GT(far->transform().position().magnitude(), 3);
  struct Case {
    const char* name;
    bool following;
  };
  for (const Case c : {Case{"panned and zoomed in", false}, Case{"following a creature", true}}) {
    SCOPED_TRACE(c.name);
    // About 19 units from the centre, with a zoom other than the default, so both values have
    // something to return from.
    move->SetPosition({17, -9, WorldCamera::kDepth}, true);
    zoom->SetZoomLevel(0.2f, true);
    if (c.following) CreatureSelector::Instance()->SelectCreature(far);
    // Gives the following case time to carry the camera to the creature. The two assertions after
    // it make sure the starting state is the intended one before the button is tried.
    Seconds(1);
    ASSERT_EQ(controller->isTracking, c.following);
    ASSERT_GT(Vector2(cam->transform().position().x, cam->transform().position().y).magnitude(), 3);
    Tap("GameCanvas/CenterButton");
    const Vector3 at = cam->transform().position();
    EXPECT_NEAR(at.x, 0, 1e-4f);
    EXPECT_NEAR(at.y, 0, 1e-4f);
    EXPECT_FLOAT_EQ(at.z, WorldCamera::kDepth);
    EXPECT_NEAR(cam->orthographicSize, 10, 1e-3f) << "the default zoom, at once";
    // The values read right after the tap could be correct for a moment only. Two more seconds
    // give a leftover target or a live tracker time to pull the camera away.
    Seconds(2);
    const Vector3 later = cam->transform().position();
    EXPECT_NEAR(Vector2(later.x, later.y).magnitude(), 0, 1e-3f) << "nothing pulls it back";
    EXPECT_NEAR(cam->orthographicSize, 10, 1e-3f);
    EXPECT_FALSE(controller->isTracking);
    if (c.following) {
      // Ending the following is not a deselection: the creature remains the selected one although
      // the camera has let go of it.
      EXPECT_EQ(CreatureSelector::Instance()->selectedCreature.Get(), far) << "the selection stays";
    }
    CreatureSelector::Instance()->DeselectCreature();
  }
}

// Every save file the game writes made unwritable, as an unwritable data
// folder makes them (a folder in place of each temporary file stops a write
// even for root, who ignores permissions), and writable again.
class UnwritableSaves {
 public:
  void Block() {
    // ASSERT_TRUE returns only from Block, not from the test that called it. The failure is
    // recorded, but the test goes on with the files possibly still writable.
    for (const std::string& f : files_) ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor(f)));
  }
  void Unblock() {
    for (const std::string& f : files_) Storage::Delete(Storage::TempPathFor(f));
  }

 private:
  const std::vector<std::string> files_{"worlds.json", SaveManager::SlotFile(1), "settings.json"};
};

// Follows one set of files through failing and working again, in each place the player can be. The
// main screen has a standing line, while a world has toasts, with one at the first failure, one
// per reminder and one on recovery.
TEST_F(GameUITest, FailedSavesAreToldOnTheMainScreenAndInsideAWorldUntilTheyWorkAgain) {
  WorldManager* worlds = Launch();
  GameObject* line = MainPanelsByName::Find(SaveFailureNotice::kLineName);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->transform().parent()->gameObject()->name(), "Canvas");
  EXPECT_FALSE(line->activeSelf()) << "hidden while saves work";
  EXPECT_EQ(line->transform().Find("Text")->gameObject()->GetComponent<Text>()->text,
            SaveFailureNotice::kLineText);
  UnwritableSaves saves;

  // On the main screen: the account's next save fails within a second.
  saves.Block();
  Seconds(1.5);
  EXPECT_TRUE(line->activeSelf());
  // Over an open panel it draws on top and lets the taps through.
  GameObject* panel = MainPanelsByName::Find("WorldPanel");
  panel->SetActive(true);
  Frames(1);
  // The last sibling is drawn last and so lies on top; an open panel must not cover the line.
  EXPECT_EQ(line->transform().GetSiblingIndex(), line->transform().parent()->childCount() - 1);
  // The line lies over the panel but must not catch the tap. The panel being closed afterwards is
  // the proof that its mask received it.
  Tap("Canvas/SaveStatusLine");
  EXPECT_FALSE(panel->activeSelf()) << "the tap reached the panel's mask";
  saves.Unblock();
  Seconds(2.5);  // the retries go through
  EXPECT_FALSE(line->activeSelf());

  // Inside a world: a toast, not the line, and no toast per retry.
  saves.Block();
  Enter(worlds);
  Seconds(3);
  GameObject* column = MessageDisplay::Instance()->messageContainer.Get();
  ASSERT_NE(column, nullptr);
  // Counts the toasts still showing exactly this message, and checks the error colour along the
  // way for the failure text.
  auto toasts = [&](const char* message) {
    int n = 0;
    for (Transform* t : column->transform().children()) {
      Text* text = t->Find("Text")->gameObject()->GetComponent<Text>();
      if (!t->gameObject()->destroyPending() && text->text == message) {
        ++n;
        if (std::string(message) == SaveFailureNotice::kFailedToast) {
          EXPECT_EQ(text->color, MessageDisplay::kError);
        }
      }
    }
    return n;
  };
  // Several retries have failed in these three seconds, so a toast for each of them would show
  // here as a higher count.
  EXPECT_EQ(toasts(SaveFailureNotice::kFailedToast), 1);
  // Asks about visibility rather than the line's own switch, so a line that is hidden along with
  // its parent passes too.
  EXPECT_FALSE(line->activeInHierarchy());
  // Paused, the toast holds; the reminder comes on the real clock.
  Time::SetTimeScale(0);
  // About 3 s have gone by since the failure, so this wait ends 2 s before the reminder is due,
  // and the 4 s after it end 2 s beyond. The paused first toast is still there, which makes the
  // count two.
  Seconds(SaveFailureNotice::kReminderSeconds - 5);  // 2 s short of the reminder
  EXPECT_EQ(toasts(SaveFailureNotice::kFailedToast), 1);
  Seconds(4);
  EXPECT_EQ(toasts(SaveFailureNotice::kFailedToast), 2);
  saves.Unblock();
  Seconds(2.5);
  EXPECT_EQ(toasts(SaveFailureNotice::kRecoveredToast), 1) << "and when they work again";
  Time::SetTimeScale(1);

  // The save on the way out fails: the main screen says so at once.
  saves.Block();
  // Saves were working again until just now, so the line can be showing only because the save made
  // on leaving failed.
  Tap("GameCanvas/ExitButton");
  Frames(1);
  EXPECT_TRUE(MainPanelsByName::Find("StartPanel")->activeSelf());
  EXPECT_TRUE(line->activeSelf());
  // Removes the blocking folders so that they do not stay behind in the storage after the test.
  saves.Unblock();
}

// A damaged registry and a damaged history, each replaced by its previous
// generation: the player is told once of each, the registry's on the main
// screen at start-up, the history's by a toast in the world whose entry read
// it, and neither again on the way back in.
TEST_F(GameUITest, ARecoveryIsToldOnceOnTheMainScreenAndOnceInsideTheWorldThatHadIt) {
  {
    // Two saves of a played world with a history, then both newest files hit.
    WorldRegistry r;
    r.Load(Storage::PathFor(WorldRegistry::kFileName));
    r.AddDefaultWorldIfEmpty();
    WorldSaveData& w = r.data.worlds[0];
    w.hasBeenInitialized = true;
    w.ecosystem.emplace();
    w.ecosystem->worldTime = 10;
    w.ecosystem->samples.push_back({0, 2, {3, 20, 5}, 4, 1});
    ASSERT_TRUE(r.Save());
    w.ecosystem->samples.push_back({2, 2, {3, 19, 5}, 4, 1});
    w.totalPlayTime = 4;
    ASSERT_TRUE(r.Save());
    for (const std::string& file : {Storage::PathFor(WorldRegistry::kFileName), r.HistoryPathFor(w.worldId)})
      ASSERT_TRUE(Storage::WriteTextQuietly(file, "{\"broken"));
  }
  StartFresh();
  Engine::AddPreFrameHook(Input::BeginFrame);
  Screen::SetSize(1920, 1080);
  WorldManager* worlds = Launch();
  GameObject* line = MainPanelsByName::Find(SaveFailureNotice::kRecoveryLineName);
  ASSERT_NE(line, nullptr);
  const std::string registryNotice = JsonFile::PreviousUsedNotice(WorldRegistry::kPlayerTitle);
  const std::string historyNotice = JsonFile::PreviousUsedNotice(WorldRegistry::kHistoryTitle);
  EXPECT_TRUE(line->activeSelf());
  EXPECT_EQ(line->transform().Find("Text")->gameObject()->GetComponent<Text>()->text, registryNotice);
  EXPECT_EQ(worlds->GetAllWorlds()[0].ecosystem->samples.size(), 0u) << "not read before the entry";
  Seconds(SaveFailureNotice::kRecoverySeconds);
  EXPECT_FALSE(line->activeSelf());

  auto toasts = [](const std::string& message) {
    GameObject* column = MessageDisplay::Instance()->messageContainer.Get();
    int n = 0;
    if (column)
      for (Transform* t : column->transform().children()) {
        Text* text = t->Find("Text")->gameObject()->GetComponent<Text>();
        n += !t->gameObject()->destroyPending() && text->text == message;
      }
    return n;
  };
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    Enter(worlds);
    Seconds(1);
    ASSERT_NE(MessageDisplay::Instance(), nullptr);
    EXPECT_EQ(toasts(historyNotice), visit == 0 ? 1 : 0);
    EXPECT_EQ(toasts(registryNotice), 0);
    EXPECT_FALSE(line->activeInHierarchy());
    Seconds(2);
    EXPECT_EQ(toasts(historyNotice), visit == 0 ? 1 : 0) << "told once, not once a frame";
    // The previous generation's history is what the world went on from:
    // its one sample, not the newest's second (19 green).
    const std::vector<PopulationSample>& samples = worlds->GetAllWorlds()[0].ecosystem->samples;
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.front().time, 0.0f);
    for (const PopulationSample& sample : samples)
      EXPECT_NE(OfSpecies(sample.creatures, CreatureType::Green), 19.0f);
    Tap("GameCanvas/ExitButton");
    Frames(2);
    EXPECT_TRUE(MainPanelsByName::Find("StartPanel")->activeSelf());
    EXPECT_FALSE(line->activeSelf());
  }
}

// Outside a world there is nothing to show a toast on. The call must drop the message and must not
// make a display or a loose object for it on the main screen.
TEST_F(GameUITest, ToastsWithoutADisplayAreDropped) {
  MessageDisplay::Show("没有世界");
  EXPECT_EQ(MessageDisplay::Instance(), nullptr);
  EXPECT_EQ(GameObject::Find("Message"), nullptr);
}

}  // namespace
}  // namespace vd
