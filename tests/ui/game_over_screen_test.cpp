// The game-over screen: shown by the registry when the last creature dies,
// built as described on its own canvas or on the HUD's, and its button.
#include "ui/game_over_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "simulation/geometry_creator.h"
#include "simulation/sim_fixture.h"

namespace vd {
namespace {

// Whatever holds the HUD, as the return button sees it.
class TestHud : public Component, public WorldExitSource {
 public:
  // Counts the calls to ExitWorld, so a test can tell one exit from none or from a repeated one.
  int exits = 0;
  // Starts at -1, a scale no test expects, so a button that leaves out ExitWorld cannot pass the
  // check for 1.
  float timeScaleAtExit = -1;
  // The object offers itself under the interface when it awakes. A test that creates no TestHud
  // therefore runs the button with no provider from here.
  void Awake() override { Service<WorldExitSource>::Provide(this, this); }
  void ExitWorld() override {
    ++exits;
    // The clock is read inside the call. Read after the tap it would be 1 whichever came first,
    // the restored time or the exit.
    timeScaleAtExit = Time::timeScale();
  }
};

// Adds a live GameOverScreen and stepped touch input to the simulation fixture. The world and the
// registry are left to the tests, because one of them ends the game with no world at all.
class GameOver : public test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // TapAt feeds one touch phase and then runs one frame, so the input step has to run ahead of
    // the frames.
    Engine::AddPreFrameHook(Input::BeginFrame);
    screen = GameObject::Create("GameOverScreen")->AddComponent<GameOverScreen>();
  }
  // Spawns one creature and lets it die the way creatures die.
  static void LastCreatureDies() {
    // Needs the world and the registry to exist already. The callers spawn nothing else, so this
    // death empties the registry and the screen comes up through it, not through a direct call.
    Creature* c =
        GeometryCreator::CreateCreature(CreatureType::Red, {1, 1, 0})->GetComponent<Creature>();
    Frames(1);
    c->Die();
  }
  // Press and release get a frame each and share one point, so the UI sees a complete click on a
  // single target.
  static void TapAt(Vector2 p) {
    Input::FeedTouch(0, TouchPhase::Began, p);
    Frames(1);
    Input::FeedTouch(0, TouchPhase::Ended, p);
    Frames(1);
  }
  // A failed ASSERT here returns from this helper alone; the calling test runs on and fails at its
  // own checks.
  static void TapObject(const char* path) {
    GameObject* go = GameObject::Find(path);
    ASSERT_NE(go, nullptr) << path;
    // The screen may have been built moments ago, so the layout is brought up to date before the
    // rectangle is read.
    Canvas::ForceUpdateCanvases();
    TapAt(go->GetComponent<RectTransform>()->screenRect().center());
  }
  // Returns the names in sibling order, so comparing the result checks the order as well. Children
  // already marked for destruction are left out, since they can still hang on the parent until
  // they are really removed.
  static std::vector<std::string> ChildNames(GameObject* go) {
    std::vector<std::string> out;
    for (Transform* c : go->transform().children())
      if (!c->gameObject()->destroyPending()) out.push_back(c->gameObject()->name());
    return out;
  }
  GameOverScreen* screen = nullptr;
};

TEST_F(GameOver, LastDeathShowsTheScreenAsLaidOutAndStopsTheClock) {
  test::TestWorld* world = MakeWorld(20, 20);
  MakeRegistry();
  // Looked up before the death as well, to show that the canvas is built on demand.
  EXPECT_EQ(GameObject::Find("GameOverCanvas"), nullptr);
  LastCreatureDies();
  EXPECT_TRUE(world->isExtinct);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  EXPECT_TRUE(screen->IsShowing());

  GameObject* root = GameObject::Find("GameOverCanvas");
  ASSERT_NE(root, nullptr);
  auto* canvas = root->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->isRootCanvas());
  EXPECT_EQ(canvas->renderMode, Canvas::RenderMode::ScreenSpaceOverlay);
  EXPECT_EQ(canvas->sortingOrder, 100);
  auto* scaler = root->GetComponent<CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->uiScaleMode, CanvasScaler::ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(scaler->referenceResolution, (Vector2{1920, 1080}));
  EXPECT_NE(root->GetComponent<GraphicRaycaster>(), nullptr);
  EXPECT_NE(EventSystem::current(), nullptr) << "nothing would take the button's press";
  // The order counts: Background covers the whole canvas, so it comes first and the text and the
  // button lie over it.
  EXPECT_EQ(ChildNames(root),
            (std::vector<std::string>{"Background", "GameOverText", "ReturnButton"}));

  // Equal minimum and maximum anchors pin an element to a point, and sizeDelta is then its size.
  // Anchors from {0, 0} to {1, 1} stretch it over its parent, and a zero sizeDelta then leaves no
  // margin.
  struct Place {
    const char* path;
    Vector2 anchorMin, anchorMax, sizeDelta;
  };
  const Place places[] = {
      {"GameOverCanvas/Background", {0, 0}, {1, 1}, {0, 0}},
      {"GameOverCanvas/GameOverText", {0.5f, 0.6f}, {0.5f, 0.6f}, {900, 300}},
      {"GameOverCanvas/ReturnButton", {0.5f, 0.3f}, {0.5f, 0.3f}, {300, 80}},
      {"GameOverCanvas/ReturnButton/ButtonText", {0, 0}, {1, 1}, {0, 0}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.path);
    GameObject* go = GameObject::Find(p.path);
    ASSERT_NE(go, nullptr);
    auto* rt = go->GetComponent<RectTransform>();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->anchorMin, p.anchorMin);
    EXPECT_EQ(rt->anchorMax, p.anchorMax);
    EXPECT_EQ(rt->sizeDelta, p.sizeDelta);
    EXPECT_EQ(rt->anchoredPosition, (Vector2{0, 0}));
  }
  // On a 1280x720 screen everything scales by two thirds.
  Screen::SetSize(1280, 720);
  // The anchor at 0.5 and 0.6 gives a centre of 0.5 * 1280 = 640 and 0.6 * 720 = 432, and the
  // width of 900 becomes 900 * 2 / 3 = 600.
  Rect text =
      GameObject::Find("GameOverCanvas/GameOverText")->GetComponent<RectTransform>()->screenRect();
  EXPECT_NEAR(text.center().x, 640, 0.01f);
  EXPECT_NEAR(text.center().y, 432, 0.01f);
  EXPECT_NEAR(text.width, 600, 0.01f);
  Screen::SetSize(1920, 1080);

  EXPECT_EQ(GameObject::Find("GameOverCanvas/Background")->GetComponent<Image>()->color,
            Color(0, 0, 0, 0.8f));
  GameObject* button = GameObject::Find("GameOverCanvas/ReturnButton");
  EXPECT_EQ(button->GetComponent<Image>()->color, Color(0.2f, 0.6f, 0.9f, 1));
  EXPECT_NE(button->GetComponent<Button>(), nullptr);

  struct Label {
    const char* path;
    const char* text;
    int size;
  };
  const Label labels[] = {
      {"GameOverCanvas/GameOverText",
       "游戏结束\n所有生物都已灭绝\n\n重新进入此世界将完全重置\n（包括DNA投资）", 48},
      {"GameOverCanvas/ReturnButton/ButtonText", "返回主菜单", 32},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.path);
    auto* t = GameObject::Find(l.path)->GetComponent<Text>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, l.text);
    EXPECT_EQ(t->fontSize, l.size);
    EXPECT_EQ(t->color, Color::white());
    EXPECT_EQ(t->alignment, TextAnchor::MiddleCenter);
    ASSERT_NE(t->font, nullptr);
    EXPECT_EQ(t->font->name(), "Arial");
    // The name alone would not tell a loaded Arial from a built-in font, so both are checked.
    EXPECT_FALSE(t->font->builtin());
  }
  // Every line of the message is laid out and kept, the last one too.
  auto* message = GameObject::Find("GameOverCanvas/GameOverText")->GetComponent<Text>();
  // Four newlines make five lines, the blank one kept as an empty string. The longest has twelve
  // full-width characters, about 12 * 48 = 576 of the 900 units, so nothing wraps.
  EXPECT_EQ(message->LinesForWidth(900),
            (std::vector<std::string>{"游戏结束", "所有生物都已灭绝", "",
                                      "重新进入此世界将完全重置", "（包括DNA投资）"}));
  // With Overflow, lines that run past the 300-unit box are still drawn.
  EXPECT_EQ(message->verticalOverflow, VerticalWrapMode::Overflow);
}

TEST_F(GameOver, ReturnButtonRestoresTimeLeavesTheWorldAndRemovesTheScreen) {
  auto* hud = GameObject::Create("GameUI")->AddComponent<TestHud>();
  MakeWorld(20, 20);
  MakeRegistry();
  LastCreatureDies();
  // The clock must really have stopped, or finding it at 1 later would prove nothing.
  ASSERT_FLOAT_EQ(Time::timeScale(), 0);
  // A press on the dark cover does nothing.
  TapAt({100, 100});
  // On a 1920x1080 screen the button is centred at (960, 324) and spans x 810 to 1110, so the
  // point (100, 100) touches Background alone.
  EXPECT_EQ(hud->exits, 0);
  EXPECT_NE(GameObject::Find("GameOverCanvas"), nullptr);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);

  // Aims at the label, which fills the button, so the press has to find its way from the child to
  // the Button on its parent.
  TapObject("GameOverCanvas/ReturnButton/ButtonText");
  EXPECT_EQ(hud->exits, 1);
  EXPECT_FLOAT_EQ(hud->timeScaleAtExit, 1) << "normal time before the world is left";
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(GameObject::Find("GameOverCanvas"), nullptr);
  EXPECT_FALSE(screen->IsShowing());
  // A later game over shows the screen afresh.
  CreatureManager::Instance()->UnregisterCreature(nullptr);
  // Unregistering null removes no creature, yet the empty registry ends the game again. The screen
  // can only return if closing it reset its showing state.
  EXPECT_NE(GameObject::Find("GameOverCanvas"), nullptr);
}

TEST_F(GameOver, WithoutAHudTheButtonOnlyRestoresTimeAndCloses) {
  MakeWorld(20, 20);
  CreatureManager* registry = MakeRegistry();
  LastCreatureDies();
  TapObject("GameOverCanvas/ReturnButton");
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(GameObject::Find("GameOverCanvas"), nullptr);
  // Closing the screen does not take the registry down with it.
  EXPECT_EQ(CreatureManager::Instance(), registry);
}

TEST_F(GameOver, OnTheHudCanvasTheScreenJoinsItAndTheButtonRemovesIt) {
  GameObject* hudCanvas = GameObject::Create("GameCanvas");
  hudCanvas->AddComponent<RectTransform>();
  hudCanvas->AddComponent<Canvas>()->sortingOrder = 100;
  hudCanvas->AddComponent<GraphicRaycaster>();
  // Gives the canvas a child of its own, so the test can see that the screen is added beside
  // existing content.
  GameObject* exit = GameObject::Create("ExitButton");
  exit->AddComponent<RectTransform>();
  exit->transform().SetParent(&hudCanvas->transform(), false);
  auto* hud = GameObject::Create("GameUI")->AddComponent<TestHud>();

  // No world is made here; an empty registry is enough to end the game.
  MakeRegistry()->UnregisterCreature(nullptr);
  EXPECT_EQ(GameObject::Find("GameOverCanvas"), nullptr);
  EXPECT_EQ(ChildNames(hudCanvas),
            (std::vector<std::string>{"ExitButton", "Background", "GameOverText", "ReturnButton"}));
  // The button now lies directly under GameCanvas, as no GameOverCanvas was made to hold it.
  TapObject("GameCanvas/ReturnButton");
  EXPECT_EQ(hud->exits, 1);
  EXPECT_EQ(GameObject::Find("GameCanvas"), nullptr) << "the HUD canvas goes with the screen";
}

TEST_F(GameOver, EndingAgainWhileTheScreenIsUpBuildsNoSecondOne) {
  MakeWorld(20, 20);
  CreatureManager* registry = MakeRegistry();
  // Clearing a populated world unregisters every destroyed creature, and
  // each finds the registry empty.
  registry->SpawnInitialCreatures(3, 3, 3, 0);
  Frames(1);
  registry->SpawnInitialCreatures(0, 0, 0, 1);
  Frames(1);
  // Find returns a single object and would hide a duplicate, so the scene roots are searched and
  // collected instead.
  std::vector<GameObject*> roots;
  for (GameObject* go : Engine::roots())
    if (go->name() == "GameOverCanvas") roots.push_back(go);
  ASSERT_EQ(roots.size(), 1u);
  // Also rules out a second set of elements added to the one canvas.
  EXPECT_EQ(ChildNames(roots[0]).size(), 3u);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

TEST(GameOverSummary, NamesThePlayTimeThePeakAndTheCommonestCauseOfDeath) {
  // Species left out get empty ledgers, so a case names just the ones it needs.
  auto ledgers = [](SpeciesLedger red, SpeciesLedger green = {}, SpeciesLedger yellow = {}) {
    return PerSpecies<SpeciesLedger>{red, green, yellow};
  };
  struct Case {
    float played;
    int peak;
    PerSpecies<SpeciesLedger> l;
    const char* want;
  };
  // The causes are added up over the species before they are compared. In the second case the
  // second field totals 2 + 0 + 1 = 3, the third 1 and the fourth 0 + 5 + 1 = 6, so the fourth
  // wins although red alone would give the second. Its 125 seconds split into 2 * 60 + 5. With all
  // ledgers empty the cause reads 无.
  const Case cases[] = {
      {33.4f, 1, ledgers({0, 1, 0, 0, 0, 0}),
       "本局：游戏时长 33秒 · 最多同时 1 只生物 · 最常见的死因：饥饿"},
      {125, 48, ledgers({0, 2, 1, 0, 0, 0}, {0, 0, 0, 5, 0, 0}, {0, 1, 0, 1, 0, 0}),
       "本局：游戏时长 2分5秒 · 最多同时 48 只生物 · 最常见的死因：被捕食"},
      {0, 0, ledgers({}), "本局：游戏时长 0秒 · 最多同时 0 只生物 · 最常见的死因：无"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameOverScreen::RunSummary(c.played, c.peak, c.l), c.want);
}

}  // namespace
}  // namespace vd
