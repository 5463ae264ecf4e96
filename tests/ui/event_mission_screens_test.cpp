// What the player sees of the events and missions on the HUD canvas: the
// event status bar and banner, the mission panel with its collapse button,
// its list of the first four open missions, the completion pop-ups and the
// new-mission toast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/progression_fixture.h"
#include "screen_taps.h"
#include "ui/event_banner_animation.h"
#include "ui/event_overlay.h"
#include "ui/mission_panel.h"
#include "ui_common/message_display.h"

namespace vd {
namespace {

using test::TextOf;

class EventAndMissionScreens : public test::ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(1920, 1080);
    UI::EnsureEventSystem();
  }
  // Layout is forced first, so the rectangle includes changes made since the last frame. A missing
  // object fails the test and gives an empty rectangle instead of a null access.
  static Rect ScreenRectOf(const std::string& path) {
    GameObject* go = GameObject::Find(path);
    EXPECT_NE(go, nullptr) << path;
    if (!go) return {};
    Canvas::ForceUpdateCanvases();
    return RectTransform::Of(go)->screenRect();
  }
  // The object at "Root/Child/..." whether it is shown or not.
  static GameObject* At(const std::string& path) {
    // Find sees only active objects, so only the root is looked up that way and the rest is
    // followed through the transforms: "GameCanvas/EventStatus/EventName" splits into "GameCanvas"
    // and "EventStatus/EventName". The root itself therefore has to be active.
    const size_t slash = path.find('/');
    GameObject* root = GameObject::Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    Transform* t = root->transform().Find(path.substr(slash + 1));
    return t ? t->gameObject() : nullptr;
  }
  // False for a missing object as well as a hidden one; a test that means hidden has to check
  // first that At finds it.
  static bool Active(const std::string& path) {
    GameObject* go = At(path);
    return go && go->activeInHierarchy();
  }
  // Collects depth first from each root, hidden objects included, so siblings come in their child
  // order and a later one has the higher index.
  static std::vector<GameObject*> Named(const char* name) {
    std::vector<GameObject*> out;
    for (GameObject* root : Engine::roots()) {
      std::function<void(GameObject*)> walk = [&](GameObject* go) {
        // Destruction takes effect later, so an object already marked for it is left out together
        // with its children.
        if (go->destroyPending()) return;
        if (go->name() == name) out.push_back(go);
        for (Transform* child : go->transform().children()) walk(child->gameObject());
      };
      walk(root);
    }
    return out;
  }
  // The names in list order. The result is empty both when no mission is listed and when the list
  // is hidden, since Find does not see it then.
  static std::vector<std::string> ShownMissions() {
    std::vector<std::string> names;
    GameObject* list = GameObject::Find("GameCanvas/MissionPanel/MissionList");
    if (!list) return names;
    for (Transform* item : list->transform().children())
      if (!item->gameObject()->destroyPending())
        names.push_back(item->Find("Name")->gameObject()->GetComponent<Text>()->text);
    return names;
  }
  // Centre and size are in screen pixels with y growing upwards, so {960, 1080 - 50} is 50 below
  // the top edge.
  static void ExpectRect(const Rect& r, Vector2 centre, Vector2 size) {
    EXPECT_NEAR(r.center().x, centre.x, 0.5f);
    EXPECT_NEAR(r.center().y, centre.y, 0.5f);
    EXPECT_NEAR(r.width, size.x, 0.5f);
    EXPECT_NEAR(r.height, size.y, 0.5f);
  }
};

TEST_F(EventAndMissionScreens, TheStatusBarShowsExactlyWhileAnEventLastsAndDrainsFromTheRight) {
  MakeHudCanvas();
  GameEventSystem* events = MakeEvents<EventOverlay>();
  Frames(1);
  // Puts the next event drawn by the system far beyond the test, so that the only events are those
  // started here.
  events->nextEventTime = 1e9;
  ASSERT_NE(At("GameCanvas/EventStatus"), nullptr);
  EXPECT_FALSE(Active("GameCanvas/EventStatus"));
  EXPECT_EQ(At("GameCanvas/EventStatus/EventName")->GetComponent<Text>()->text, "等待事件...");

  struct Case {
    EcoEventType type;
    Color text;
  };
  const Case cases[] = {{EcoEventType::Predation, {1, 0.4f, 0.4f, 1}},
                        {EcoEventType::Harmony, {0, 1, 0, 1}},
                        {EcoEventType::Drought, {1, 0.4f, 0.4f, 1}}};
  for (const Case& c : cases) {
    const GameEventSystem::GameEvent& e = EventOf(*events, c.type);
    SCOPED_TRACE(e.name);
    events->StartEvent(e);
    Frames(1);
    ASSERT_TRUE(Active("GameCanvas/EventStatus"));
    ExpectRect(ScreenRectOf("GameCanvas/EventStatus"), {960, 1080 - 50}, {400, 60});
    EXPECT_EQ(TextOf("GameCanvas/EventStatus/EventName"), e.name);
    EXPECT_EQ(GameObject::Find("GameCanvas/EventStatus/EventName")->GetComponent<Text>()->color,
              c.text);
    // Half the time gone, half the bar, the left half.
    Seconds(e.duration / 2);
    const Rect bg = ScreenRectOf("GameCanvas/EventStatus/TimeBg");
    const Rect fill = ScreenRectOf("GameCanvas/EventStatus/TimeBg/TimeFill");
    EXPECT_NEAR(bg.width, 360, 0.5f);
    EXPECT_NEAR(fill.xMin(), bg.xMin(), 0.5f);
    // Half of 360 is 180. The left edges stay together, so the bar shrinks from its right end; two
    // pixels allow for the extra frame above and for rounding to whole frames.
    EXPECT_NEAR(fill.width, bg.width / 2, 2);
    // Runs a tenth of a second past the end, so the next case starts with no event going on.
    Seconds(e.duration / 2 + 0.1);
    EXPECT_FALSE(Active("GameCanvas/EventStatus")) << "hidden once it is over";
  }
}

TEST_F(EventAndMissionScreens, TheBannerSlidesInHoldsSlidesOutAndGoesOnTheScaledClock) {
  MakeHudCanvas();
  GameEventSystem* events = MakeEvents<EventOverlay>();
  Frames(1);
  events->nextEventTime = 1e9;
  const GameEventSystem::GameEvent& harvest = EventOf(*events, EcoEventType::FoodAbundance);
  events->StartEvent(harvest);
  Frames(1);  // the overlay sees the start and makes the banner
  std::vector<GameObject*> banners = Named("EventBanner");
  ASSERT_EQ(banners.size(), 1u);
  GameObject* banner = banners[0];
  EXPECT_EQ(TextOf("GameCanvas/EventBanner/Text"), "<b>食物丰收</b>\n果树产量翻倍！");
  EXPECT_EQ(banner->GetComponent<Image>()->color, (Color{0.2f, 0.7f, 0.2f, 0.9f}));
  auto* group = banner->GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 0) << "never seen out of place";
  // The banner's resting centre, 864 on a screen 1080 high.
  const float home = 1080 * 0.8f;

  struct Step {
    double at;  // seconds since the banner was made
    float opacity, above;
  };
  // The first and last samples fall in the middle of the slides, with half the opacity and 50
  // pixels above the resting place; the one between falls in the hold.
  const Step steps[] = {{0.25, 0.5f, 50}, {1.5, 1, 0}, {2.75, 0.5f, 50}};
  double elapsed = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    // The times count from the start of the banner, so only the difference is stepped: 0.25
    // seconds, then 1.25 twice.
    Seconds(s.at - elapsed);
    elapsed = s.at;
    EXPECT_NEAR(group->alpha, s.opacity, 0.04f);
    ExpectRect(ScreenRectOf("GameCanvas/EventBanner"), {960, home + s.above}, {600, 100});
  }
  // Paused, it stays as it is.
  Time::SetTimeScale(0);
  const float held = group->alpha;
  // At normal speed these two seconds would take the banner well past its end.
  Frames(120);
  EXPECT_FLOAT_EQ(group->alpha, held);
  Time::SetTimeScale(1);
  // 2.75 + 0.3 is 3.05 game seconds, since the paused frames added none, and by then the banner
  // has been destroyed.
  Seconds(0.3);
  EXPECT_TRUE(Named("EventBanner").empty());

  // The same event drawn again is announced again.
  events->StartEvent(harvest);
  Frames(1);
  EXPECT_EQ(Named("EventBanner").size(), 1u);
  const GameEventSystem::GameEvent& disease = EventOf(*events, EcoEventType::Disease);
  events->StartEvent(disease);
  Frames(1);
  // A new banner does not replace the one still up; the later one comes second in child order,
  // hence the index below.
  ASSERT_EQ(Named("EventBanner").size(), 2u);
  EXPECT_EQ(Named("EventBanner")[1]->GetComponent<Image>()->color,
            (Color{0.8f, 0.2f, 0.2f, 0.9f}));
  EXPECT_EQ(EventOverlay::BannerColor(EcoEventType::Migration), (Color{0.5f, 0.5f, 0.5f, 0.9f}));
  // A type without a colour of its own falls back to white.
  EXPECT_EQ(EventOverlay::StatusTextColor(static_cast<EcoEventType>(99)), Color::white());
}

TEST_F(EventAndMissionScreens, ThePanelShowsFourMissionsCollapsesAndKeepsItsTextsCurrent) {
  MakeHudCanvas();
  // Nine creatures, one short of the ten the second mission asks for, so it stays open and shows
  // 9/10.
  SetCounts(3, 3, 3);
  DNAManager* dna = QuietDna(0);
  LogCapture log;
  MissionSystem* missions = MakeMissions<MissionPanel>();
  Frames(2);
  auto* panel = missions->gameObject()->GetComponent<MissionPanel>();
  EXPECT_TRUE(log.Contains("使用现有GameCanvas"));
  // Centred at x 1720 and 380 wide, the panel ends at 1910, ten pixels from the right edge of the
  // screen.
  ExpectRect(ScreenRectOf("GameCanvas/MissionPanel"), {1920 - 200, 540}, {380, 400});
  EXPECT_EQ(TextOf("GameCanvas/MissionPanel/TitleBar/Title"), "任务目标");
  EXPECT_EQ(TextOf("GameCanvas/MissionPanel/TitleBar/CollapseButton/ButtonText"), "－");
  EXPECT_EQ(ShownMissions(), (std::vector<std::string>{"[繁殖] 初次繁殖", "[数量] 小型生态",
                                                       "[DNA] DNA收集者", "[平衡] 生态平衡"}));
  const Rect whole = ScreenRectOf("GameCanvas/MissionPanel");
  GameObject* list = GameObject::Find("GameCanvas/MissionPanel/MissionList");
  for (Transform* item : list->transform().children()) {
    Canvas::ForceUpdateCanvases();
    const Rect r = RectTransform::Of(item->gameObject())->screenRect();
    EXPECT_NEAR(r.height, 70, 0.5f);
    EXPECT_GE(r.yMin(), whole.yMin());
    EXPECT_LE(r.xMax(), whole.xMax());
  }
  // Takes the k-th child as it stands, without skipping items about to be destroyed, so it suits
  // only stretches in which no mission is completed. Index 1 is the creature count and 2 the DNA.
  auto progressOf = [&](size_t k) {
    Transform* item = list->transform().children()[k];
    return item->Find("ProgressBar")->Find("ProgressText")->gameObject()->GetComponent<Text>()->text;
  };
  Seconds(0.6);  // the first refresh of the texts
  EXPECT_EQ(progressOf(1), "9/10");
  EXPECT_EQ(progressOf(2), "0/50");

  test::TapObject("GameCanvas/MissionPanel/TitleBar/CollapseButton");
  EXPECT_FALSE(panel->isPanelExpanded);
  // Only the height changes, from 400 to 60; the centre stays where it was.
  ExpectRect(ScreenRectOf("GameCanvas/MissionPanel"), {1920 - 200, 540}, {380, 60});
  EXPECT_FALSE(Active("GameCanvas/MissionPanel/MissionList"));
  EXPECT_EQ(TextOf("GameCanvas/MissionPanel/TitleBar/CollapseButton/ButtonText"), "＋");
  EXPECT_TRUE(log.Contains("面板状态已更新: 收起"));
  // Collapsed, the texts still follow (half a second at most behind).
  dna->currentDNA = 20;
  Seconds(0.6);
  EXPECT_EQ(progressOf(2), "20/50");

  test::TapObject("GameCanvas/MissionPanel/TitleBar/CollapseButton");
  EXPECT_TRUE(panel->isPanelExpanded);
  EXPECT_TRUE(Active("GameCanvas/MissionPanel/MissionList"));
  EXPECT_TRUE(log.Contains("面板状态已更新: 展开"));

  // Hidden: no refresh, while the missions go on.
  panel->HidePanel();
  dna->currentDNA = 30;
  Seconds(1);
  // The mission's value moves on to 30 while the text keeps 20/50, so the refresh belongs to the
  // panel and the count to the mission system.
  EXPECT_EQ(MissionOf(*missions, "m003").currentValue, 30);
  EXPECT_EQ(progressOf(2), "20/50");
  panel->ShowPanel();
  Seconds(0.6);
  EXPECT_EQ(progressOf(2), "30/50");
  // 30 of 50 is 0.6, the share the expected colour is worked out from.
  const Color fill = list->transform().children()[2]->Find("ProgressBar")->Find("Fill")
                         ->gameObject()->GetComponent<Image>()->color;
  EXPECT_EQ(fill, MissionPanel::ProgressColor(0.6f));
  EXPECT_EQ(MissionPanel::ProgressColor(0.6f), (Color{0.8f, 0.6f, 0.2f, 0.9f}));
}

TEST_F(EventAndMissionScreens, TheListShowsTheFirstFourOpenOnesUntilNoneIsLeft) {
  MakeHudCanvas();
  // Ten creatures, 50 DNA and the one birth reported below complete the count, DNA and breeding
  // missions together.
  SetCounts(4, 3, 3);  // ten, a spread of 1
  QuietDna(50);
  MissionSystem* missions = MakeMissions<MissionPanel>();
  Service<BreedingListener>::Get()->OnCreatureBred();
  Frames(2);
  // Three done at once: three pop-ups, the next four listed.
  EXPECT_EQ(Named("MissionComplete").size(), 3u);
  EXPECT_EQ(TextOf("GameCanvas/MissionComplete/Text"),
            "<b>任务完成！</b>\n初次繁殖\n<color=yellow>+20 DNA</color>");
  ExpectRect(ScreenRectOf("GameCanvas/MissionComplete"), {960, 1080 * 0.7f}, {500, 120});
  EXPECT_EQ(ShownMissions(), (std::vector<std::string>{"[平衡] 生态平衡", "[数量] 繁荣世界",
                                                       "[时间] 生存专家", "[平衡] 完美平衡"}));
  Seconds(3);
  EXPECT_TRUE(Named("MissionComplete").empty()) << "gone after three game seconds";

  Seconds(28);  // the first balance mission is done: four left, four shown
  ASSERT_EQ(missions->completedMissions.size(), 4u);
  EXPECT_EQ(ShownMissions(), (std::vector<std::string>{"[数量] 繁荣世界", "[时间] 生存专家",
                                                       "[平衡] 完美平衡", "[最高] 生物帝国"}));
  // 17 + 17 + 16 is 50 creatures, which completes both remaining count missions, while the spread
  // stays at 1 for the balance mission still open.
  SetCounts(17, 17, 16);
  Frames(2);
  EXPECT_EQ(ShownMissions(), (std::vector<std::string>{"[时间] 生存专家", "[平衡] 完美平衡"}));
  // Made only now, so the refresh line looked for below cannot come from an earlier refresh.
  LogCapture log;
  Time::SetTimeScale(4);
  // At four times the speed, 75 seconds of frames pass 300 game seconds, enough for the last two
  // missions.
  Seconds(300.0 / 4);
  EXPECT_EQ(missions->completedMissions.size(), 8u);
  EXPECT_TRUE(ShownMissions().empty());
  EXPECT_TRUE(log.Contains("任务显示刷新完成，显示了 0 个任务，总任务数: 8"));
}

TEST_F(EventAndMissionScreens, TheAnnouncementIsAYellowToastOfThreeSeconds) {
  MakeHudCanvas();
  GameObject::Create("MessageDisplay")->AddComponent<MessageDisplay>();
  MissionSystem* missions = MakeMissions<MissionPanel>();
  Frames(2);
  // Nothing is completed yet, so the mission announced is the first one.
  missions->GenerateNewMission();
  Frames(1);
  EXPECT_EQ(TextOf("GameCanvas/MessageContainer/Message/Text"), "新任务: 初次繁殖");
  EXPECT_EQ(GameObject::Find("GameCanvas/MessageContainer/Message/Text")->GetComponent<Text>()->color,
            MissionPanel::kAnnouncementColor);
  Seconds(2.9);
  EXPECT_EQ(Named("Message").size(), 1u);
  // 2.9 and then 3.1 seconds bracket the toast's end: still there before three seconds, gone
  // after.
  Seconds(0.2);
  EXPECT_TRUE(Named("Message").empty());
}

TEST_F(EventAndMissionScreens, WithoutAHudCanvasThePanelHasItsOwnAndGoesWithTheSystem) {
  // Listening starts before the panel is made, because the line about its own canvas is logged
  // while it sets itself up.
  LogCapture log;
  MissionSystem* missions = MakeMissions<MissionPanel>();
  GameEventSystem* events = MakeEvents<EventOverlay>();
  Frames(2);
  EXPECT_TRUE(log.Contains("创建专用MissionCanvas"));
  GameObject* canvas = GameObject::Find("MissionCanvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetComponent<Canvas>()->sortingOrder, 5);
  EXPECT_NE(GameObject::Find("MissionCanvas/MissionPanel"), nullptr);
  // The events run without a screen.
  events->StartEvent(EventOf(*events, EcoEventType::Harmony));
  Frames(1);
  EXPECT_TRUE(Named("EventBanner").empty());
  EXPECT_TRUE(Named("EventStatus").empty());
  // The panel is a component of the same object as the mission system, so it ends with it and has
  // to take its view off a canvas that is a separate root. The frame after lets the destruction
  // take effect.
  Destroy(missions->gameObject());
  Frames(1);
  EXPECT_EQ(GameObject::Find("MissionCanvas/MissionPanel"), nullptr);
  EXPECT_TRUE(log.Contains("MissionSystem 开始销毁"));
}

}  // namespace
}  // namespace vd
