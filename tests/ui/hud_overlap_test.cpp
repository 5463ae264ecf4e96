// What shares the HUD canvas of a real world visit stays clear of what it
// would otherwise cover, at the reference shape and two phone shapes: the
// toasts and the bottom row of buttons, the toasts and the panels opened
// after them, the event status bar and a selected creature's status strip,
// a mission's completion pop-up and the buttons it lies over, and the pop-up
// and a creature's info panel at the centre.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/creature_selector.h"
#include "interaction/interaction_manager.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "progression/dna_manager.h"
#include "progression/game_event_system.h"
#include "progression/mission_system.h"
#include "screen_taps.h"
#include "simulation/creature.h"
#include "startup/startup_sequence.h"
#include "test_support.h"
#include "ui/mission_panel.h"
#include "ui/tutorial_manager.h"
#include "ui_common/message_display.h"
#include "world_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

struct Shape {
  int width, height;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class HudOverlap : public test::EngineTest, public testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(GetParam().width, GetParam().height);
    // The main scene as the app builds it, consent given; then the first
    // world through its start dialog with its numbers as they are.
    BuildWorldScene({});
    StartupSequence::AfterFirstSceneLoad(true);
    Seconds(0.5);
    EnterFirstWorld(*WorldManager::Instance());
    Frames(2);
    test::TapObject("SettingsCanvas/SettingsPanel/ButtonContainer/开始游戏Button");
    Frames(2);
  }
  static Rect RectOf(GameObject* go) {
    Canvas::ForceUpdateCanvases();
    return RectTransform::Of(go)->screenRect();
  }
  static Rect RectOf(const std::string& path) {
    GameObject* go = GameObject::Find(path);
    EXPECT_NE(go, nullptr) << path;
    return go ? RectOf(go) : Rect{};
  }
  static bool Overlap(const Rect& a, const Rect& b) {
    constexpr float kTouch = 0.5f;  // sharing an edge is no overlap
    return a.xMin() < b.xMax() - kTouch && b.xMin() < a.xMax() - kTouch &&
           a.yMin() < b.yMax() - kTouch && b.yMin() < a.yMax() - kTouch;
  }
  static std::vector<GameObject*> Toasts() {
    std::vector<GameObject*> out;
    GameObject* column = MessageDisplay::Instance()->messageContainer.Get();
    for (Transform* t : column->transform().children())
      if (!t->gameObject()->destroyPending()) out.push_back(t->gameObject());
    return out;
  }
};

TEST_P(HudOverlap, ToastsStayAboveTheBottomButtonsAndLetPressesThrough) {
  ASSERT_NE(MessageDisplay::Instance(), nullptr);
  MessageDisplay::Show("一行消息");
  MessageDisplay::ShowSuccess("Red生物详情\n状态: 健康\n饥饿程度: 正常");
  MessageDisplay::ShowError("第三条");
  Frames(1);
  const std::vector<GameObject*> toasts = Toasts();
  ASSERT_EQ(toasts.size(), 3u);
  const float scale = static_cast<float>(GetParam().width) / 1920;
  for (const char* button : {"DetailsButton", "SettingsButton", "ShopButton", "CenterButton",
                             "SkillTreeButton", "TimeSpeedButton"}) {
    SCOPED_TRACE(button);
    const Rect b = RectOf(std::string("GameCanvas/") + button);
    for (GameObject* toast : toasts) {
      const Rect t = RectOf(toast);
      EXPECT_FALSE(Overlap(t, b));
      EXPECT_GE(t.yMin(), b.yMax() + 10 * scale - 0.5f) << "10 clear of the row";
    }
  }
  // Where the screen leaves room (16:9 and squarer) the column stands where
  // its anchors put it: its bottom edge 100 below a fifth of the height.
  const Rect lowest = RectOf(toasts.back());
  const float canvasHeight = static_cast<float>(GetParam().height) / scale;
  if (0.2f * canvasHeight - 100 >= 100) {
    EXPECT_NEAR(lowest.yMin(), (0.2f * canvasHeight - 100) * scale, 0.5f);
  }
  // A press on a toast reaches what lies below it, not the toast.
  for (GameObject* toast : toasts) {
    GameObject* hit = EventSystem::RaycastTop(RectOf(toast).center());
    EXPECT_FALSE(hit && (hit == toast || hit->transform().IsChildOf(&toast->transform())))
        << hit->name();
  }
}

TEST_P(HudOverlap, AToastShownOverAnOpenPanelIsDrawnAboveItsMask) {
  test::TapObject("GameCanvas/ShopButton");
  GameObject* shop = GameObject::Find("GameCanvas/WorldShopPanel");
  ASSERT_NE(shop, nullptr);
  ASSERT_TRUE(shop->activeInHierarchy());
  MessageDisplay::ShowSuccess("已投放50个食物！");
  Frames(1);
  GameObject* column = MessageDisplay::Instance()->messageContainer.Get();
  EXPECT_GT(column->transform().GetSiblingIndex(), shop->transform().GetSiblingIndex())
      << "later siblings are drawn over earlier ones";
}

TEST_P(HudOverlap, TheEventBarStandsBelowACreaturesStripAndTheBannerLetsPressesThrough) {
  auto* events = GameEventSystem::Instance();
  CreatureSelector* selector = CreatureSelector::Instance();
  ASSERT_NE(events, nullptr);
  ASSERT_NE(selector, nullptr);
  Creature* creature = FindObjectOfType<Creature>();
  ASSERT_NE(creature, nullptr);
  events->nextEventTime = 1e9;
  events->StartEvent(events->possibleEvents.front());
  Frames(1);
  const float scale = static_cast<float>(GetParam().width) / 1920;
  const float top = static_cast<float>(GetParam().height);
  const Rect home = RectOf("GameCanvas/EventStatus");
  EXPECT_NEAR(home.center().y, top - 50 * scale, 0.5f) << "its centre 50 below the top";

  selector->SelectCreature(creature);
  Frames(1);
  const Rect strip = RectOf("GameCanvas/CreatureStatusBar");
  const Rect bar = RectOf("GameCanvas/EventStatus");
  EXPECT_FALSE(Overlap(bar, strip));
  EXPECT_NEAR(bar.yMax(), strip.yMin() - 5 * scale, 0.5f) << "5 below the strip";
  EXPECT_NEAR(bar.center().x, home.center().x, 0.5f) << "still centred";
  EXPECT_GT(bar.yMin(), 0);

  selector->DeselectCreature();
  Frames(1);
  EXPECT_EQ(RectOf("GameCanvas/EventStatus"), home);

  // The banner announcing the event only tells: a press on it reaches the
  // world below (a creature to select) rather than the banner.
  GameObject* banner = GameObject::Find("GameCanvas/EventBanner");
  ASSERT_NE(banner, nullptr);
  GameObject* hit = EventSystem::RaycastTop(RectOf(banner).center());
  EXPECT_FALSE(hit && (hit == banner || hit->transform().IsChildOf(&banner->transform())))
      << hit->name();
}

TEST_P(HudOverlap, AMissionsCompletionPopUpLetsPressesThroughToWhatItCovers) {
  // At 2400 x 1080 the pop-up lies over the world shop's first button for
  // its three seconds; a press there must still reach the button.
  test::TapObject("GameCanvas/ShopButton");
  auto* panel = FindObjectOfType<MissionPanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(MissionSystem::Instance(), nullptr);
  GameObject* popup = panel->ShowCompletionPopup(MissionSystem::Instance()->activeMissions.front());
  ASSERT_NE(popup, nullptr);
  Frames(1);
  const Rect r = RectOf(popup);
  for (Vector2 p : {r.center(), Vector2{r.xMin() + 20, r.yMin() + 20},
                    Vector2{r.xMax() - 20, r.yMax() - 20}}) {
    GameObject* hit = EventSystem::RaycastTop(p);
    EXPECT_FALSE(hit && (hit == popup || hit->transform().IsChildOf(&popup->transform())))
        << hit->name();
  }
}

TEST_P(HudOverlap, AMissionsPopUpWaitsWhileTheInfoPanelStandsWhereItWouldAndGivesUpAfterItsTime) {
  Seconds(1.5);  // the guide's first card is up
  if (TutorialManager* guide = TutorialManager::Instance(); guide && guide->running())
    guide->SkipTutorial();  // its card holds the pop-ups back by itself
  MissionSystem* missions = MissionSystem::Instance();
  InteractionManager* info = InteractionManager::Instance();
  ASSERT_NE(missions, nullptr);
  ASSERT_NE(info, nullptr);
  Seconds(MissionPanel::kPopupSeconds + 0.5f);  // the pop-ups of the entry are gone
  auto popups = [] {
    std::vector<GameObject*> out;
    for (Transform* t : GameObject::Find("GameCanvas")->transform().children())
      if (t->gameObject()->name() == "MissionComplete" && !t->gameObject()->destroyPending())
        out.push_back(t->gameObject());
    return out;
  };
  ASSERT_TRUE(popups().empty());
  Creature* creature = FindObjectOfType<Creature>();
  ASSERT_NE(creature, nullptr);
  GameObject* panel = info->infoPanel.Get();
  ASSERT_NE(panel, nullptr);

  // Where the pop-up would stand: 500 x 120 around (0.5, 0.7) of the canvas.
  const float scale = static_cast<float>(GetParam().width) / 1920;
  const float canvasHeight = static_cast<float>(GetParam().height) / scale;
  const Rect where{(960 - 250) * scale, (0.7f * canvasHeight - 60) * scale, 500 * scale,
                   120 * scale};
  info->ShowDetailedCreatureInfo(creature);
  Frames(1);
  ASSERT_TRUE(panel->activeInHierarchy());
  const bool inTheWay = Overlap(RectOf(panel), where);
  // On a phone wider than 16:9 the panel reaches up to where the pop-up stands.
  if (GetParam().width * 9 > GetParam().height * 16) {
    ASSERT_TRUE(inTheWay);
  }

  const size_t doneBefore = missions->completedMissions.size();
  DNAManager::Instance()->currentDNA = 5000;  // the DNA-collecting missions are done at once
  Frames(2);
  const size_t done = missions->completedMissions.size();
  ASSERT_GT(done, doneBefore);
  if (!inTheWay) {
    // Nothing to wait for: the pop-ups come at once, clear of the panel.
    ASSERT_EQ(popups().size(), done - doneBefore);
    for (GameObject* popup : popups()) EXPECT_FALSE(Overlap(RectOf(popup), RectOf(panel)));
    return;
  }
  Seconds(1);
  EXPECT_TRUE(popups().empty()) << "held while the panel is open";
  info->HideInfoPanel();
  Frames(2);
  ASSERT_EQ(popups().size(), done - doneBefore) << "shown once the panel is closed";
  for (GameObject* popup : popups()) EXPECT_EQ(RectOf(popup), where);
  Seconds(MissionPanel::kPopupSeconds + 0.1f);
  ASSERT_TRUE(popups().empty());

  // A panel open for longer than the pop-up's three seconds: it is dropped.
  info->ShowDetailedCreatureInfo(creature);
  missions->OnCreatureBred();  // 初次繁殖
  Frames(2);
  ASSERT_GT(missions->completedMissions.size(), done);
  Seconds(MissionPanel::kPopupSeconds + 0.1f);
  EXPECT_TRUE(popups().empty());
  info->HideInfoPanel();
  Frames(2);
  EXPECT_TRUE(popups().empty()) << "its time was over while it waited";
}

INSTANTIATE_TEST_SUITE_P(Shapes, HudOverlap,
                         testing::Values(Shape{1920, 1080}, Shape{2400, 1080}, Shape{1600, 1200}),
                         [](const testing::TestParamInfo<Shape>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace vd
