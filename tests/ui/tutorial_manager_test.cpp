// The first-visit guide over real world visits: when it shows, the cards in
// order, the controls card's wait for a selected creature, the ways it ends,
// what is stored, and what the next visit shows.
#include "ui/tutorial_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "interaction/interaction_manager.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/ui/event_system.h"
#include "progression/dna_manager.h"
#include "progression/mission_system.h"
#include "screen_taps.h"
#include "simulation/creature.h"
#include "startup/startup_sequence.h"
#include "test_support.h"
#include "ui/game_ui.h"
#include "ui/mission_panel.h"
#include "ui/world_settings_panel.h"
#include "world_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

constexpr const char* kPanel = "GameCanvas/TutorialPanel";
constexpr const char* kCardText = "GameCanvas/TutorialPanel/ContentPanel/TutorialText";
constexpr const char* kNext = "GameCanvas/TutorialPanel/ContentPanel/NextButton";
constexpr const char* kSkip = "GameCanvas/TutorialPanel/ContentPanel/SkipButton";
constexpr int kControlsCard = static_cast<int>(TutorialStep::Controls);

class TutorialTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WithInput();
  }
  // A relaunch of the game on the same data folder.
  void Restart() {
    StartFresh();
    WithInput();
  }
  static void WithInput() {
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(1920, 1080);
  }

  // The main scene as a player's run builds it, consent given, on the main
  // screen.
  static WorldManager* Launch(WorldSceneOptions options = {}) {
    BuildWorldScene(options);
    StartupSequence::AfterFirstSceneLoad(true);
    Seconds(0.5);
    return WorldManager::Instance();
  }
  // Enters the first world, through its start dialog when it is new; the
  // world has just been shown when this returns.
  static void Enter() {
    EnterFirstWorld(*WorldManager::Instance());
    Frames(2);
    if (auto* dialog = FindObjectOfType<WorldSettingsPanel>()) dialog->OnStartButtonClicked();
    Frames(1);
  }
  static void Leave() {
    test::TapObject("GameCanvas/ExitButton");
    Frames(1);
  }
  static bool Shown(const char* path) {
    GameObject* go = GameObject::Find(path);
    return go && !go->destroyPending() && go->activeInHierarchy();
  }
  static std::string Card() { return test::TextOf(kCardText); }
  static std::string CardText(TutorialStep step) {
    return TutorialManager::DefaultSteps()[static_cast<size_t>(step)].content;
  }
  // What a restart reads: the settings file, not the memory.
  static int StoredCompletion() {
    Settings::Reload();
    return Settings::GetInt(TutorialManager::kCompletedKey, -1);
  }
  // A finger's tap on a living creature that no UI element covers, so it
  // lands on the world, as a player's would beside the card. When the card
  // covers them all, the camera is first moved (as a drag would) to bring
  // one out to the left of it.
  static Creature* TapUncoveredCreature() {
    Camera* cam = Camera::main();
    if (!cam) return nullptr;
    auto onScreen = [cam](Creature* c) {
      const Vector3 s = cam->WorldToScreenPoint(c->transform().position());
      return Vector2{s.x, s.y};
    };
    auto uncovered = [](Vector2 p) {
      Canvas::ForceUpdateCanvases();
      return p.x >= 0 && p.y >= 0 && p.x <= Screen::width() && p.y <= Screen::height() &&
             !EventSystem::RaycastTop(p);
    };
    Creature* chosen = nullptr;
    for (Creature* c : FindObjectsOfType<Creature>())
      if (!c->isDead() && (!chosen || uncovered(onScreen(c)))) chosen = c;
    if (!chosen) return nullptr;
    if (!uncovered(onScreen(chosen))) {
      const float pixelsPerUnit = Screen::height() / (2 * cam->orthographicSize);
      const Vector2 shift =
          (onScreen(chosen) - Vector2{Screen::width() * 0.15f, Screen::height() * 0.5f}) *
          (1 / pixelsPerUnit);
      cam->transform().SetPosition(cam->transform().position() + Vector3{shift.x, shift.y, 0});
      Frames(1);
    }
    const Vector2 p = onScreen(chosen);
    if (!uncovered(p)) return nullptr;
    test::TapAt(p);
    return chosen;
  }
  // Up to the controls card with "下一步".
  static void NextUntilControls() {
    for (int i = 0; i < kControlsCard; ++i) test::TapObject(kNext);
    ASSERT_EQ(TutorialManager::Instance()->currentStep, kControlsCard);
  }
};

TEST_F(TutorialTest, AFirstVisitShowsTheSevenCardsInOrderASecondAfterTheWorldStarts) {
  Launch();
  Enter();
  Seconds(0.9);
  EXPECT_EQ(GameObject::Find(kPanel), nullptr) << "too early";
  Seconds(0.2);
  ASSERT_TRUE(Shown(kPanel));
  EXPECT_EQ(test::TextOf("GameCanvas/TutorialPanel/ContentPanel/TitleBar/TitleText"), "新手引导");
  EXPECT_EQ(test::TextOf(kNext + std::string("/Text")), "下一步");
  EXPECT_EQ(test::TextOf(kSkip + std::string("/Text")), "跳过引导");
  EXPECT_FALSE(Shown("GameCanvas/TutorialPanel/HighlightMask"));

  const std::vector<TutorialStepData> cards = TutorialManager::DefaultSteps();
  ASSERT_EQ(cards.size(), 7u);
  for (size_t i = 0; i < cards.size(); ++i) {
    SCOPED_TRACE(TutorialStepName(cards[i].step));
    EXPECT_EQ(static_cast<size_t>(cards[i].step), i);
    EXPECT_EQ(Card(), cards[i].content);
    EXPECT_TRUE(Shown(kSkip));
    EXPECT_EQ(Shown(kNext), !cards[i].requiresAction);
    if (cards[i].requiresAction) {
      ASSERT_NE(TapUncoveredCreature(), nullptr);
      Seconds(1.1);
    } else {
      test::TapObject(kNext);
    }
  }
  Frames(1);
  EXPECT_EQ(GameObject::Find(kPanel), nullptr) << "nothing after the last card";
  EXPECT_EQ(StoredCompletion(), 1);
}

// The longest cards run to eight lines: each card's text stays whole inside
// its area at the full 18 at every screen shape.
TEST_F(TutorialTest, EveryCardsTextFitsItsAreaAtFullSizeOnEveryScreenShape) {
  const std::pair<int, int> screens[] = {{1920, 1080}, {2400, 1080}, {1600, 1200}};
  for (auto [width, height] : screens) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Restart();
    Screen::SetSize(width, height);
    Launch();
    Enter();
    Seconds(1.1);
    TutorialManager* m = TutorialManager::Instance();
    for (size_t i = 0; i < m->tutorialSteps.size(); ++i) {
      SCOPED_TRACE(i);
      m->currentStep = static_cast<int>(i);
      m->ShowNextStep();
      Text* text = m->tutorialText.Get();
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->fontSize, 18);
      EXPECT_LE(text->preferredHeight(), RectTransform::Of(text->gameObject())->rect().height);
    }
  }
}

TEST_F(TutorialTest, TheControlsCardWaitsForASelectedCreatureThenMovesOnASecondLater) {
  Launch();
  Enter();
  Seconds(1.1);
  NextUntilControls();
  Seconds(5);
  EXPECT_EQ(Card(), CardText(TutorialStep::Controls)) << "no selection, no progress";
  EXPECT_FALSE(Shown(kNext));

  // The overlay lets the tap through to the world beside the card.
  Creature* tapped = TapUncoveredCreature();
  ASSERT_NE(tapped, nullptr);
  ASSERT_EQ(InteractionManager::Instance()->selectedCreature.Get(), tapped);
  Seconds(0.9);
  EXPECT_EQ(Card(), CardText(TutorialStep::Controls));
  Seconds(0.2);
  EXPECT_EQ(Card(), CardText(TutorialStep::FirstMission));
  EXPECT_TRUE(Shown(kNext));
}

TEST_F(TutorialTest, ACreatureAlreadySelectedMovesTheControlsCardOnWithoutATap) {
  Launch();
  Enter();
  Seconds(1.1);
  for (int i = 0; i + 1 < kControlsCard; ++i) test::TapObject(kNext);
  ASSERT_NE(TapUncoveredCreature(), nullptr);
  test::TapObject(kNext);  // onto the controls card, a creature selected
  ASSERT_EQ(Card(), CardText(TutorialStep::Controls));
  Seconds(0.9);
  EXPECT_EQ(Card(), CardText(TutorialStep::Controls));
  Seconds(0.2);
  EXPECT_EQ(Card(), CardText(TutorialStep::FirstMission));
}

// Neither is there for the guide to lean on: the controls card keeps waiting,
// and "跳过引导" ends it and stores it with no mission to generate.
TEST_F(TutorialTest, WithoutInteractionOrMissionsTheControlsCardWaitsAndSkipStillEndsIt) {
  Launch();
  Enter();
  Seconds(1.1);
  NextUntilControls();
  Destroy(InteractionManager::Instance()->gameObject());
  Destroy(MissionSystem::Instance()->gameObject());
  Seconds(3);
  EXPECT_EQ(Card(), CardText(TutorialStep::Controls));
  ASSERT_EQ(MissionSystem::Instance(), nullptr);
  test::TapObject(kSkip);
  Frames(1);
  EXPECT_EQ(GameObject::Find(kPanel), nullptr);
  EXPECT_EQ(StoredCompletion(), 1);
}

// Skipping on the first card, skipping while the controls card waits and
// "下一步" on the last card all end the guide the same way: stored at once,
// overlay gone, the mission system asked for a new mission, and no later
// world start (after a restart too) shows it.
TEST_F(TutorialTest, EveryWayToTheEndStoresCompletionAndNoLaterVisitShowsTheGuide) {
  struct Ending {
    const char* name;
    std::function<void()> reach;
  };
  const Ending endings[] = {
      {"跳过引导 on the first card", [] { test::TapObject(kSkip); }},
      {"跳过引导 while the controls card waits",
       [] {
         NextUntilControls();
         Seconds(2);
         test::TapObject(kSkip);
       }},
      {"下一步 on the last card",
       [] {
         NextUntilControls();
         ASSERT_NE(TapUncoveredCreature(), nullptr);
         Seconds(1.1);
         test::TapObject(kNext);
       }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    Restart();
    Settings::DeleteAll();
    Settings::Save();
    LogCapture log;
    Launch();
    Enter();
    Seconds(1.1);
    ASSERT_TRUE(Shown(kPanel));
    ASSERT_NE(MissionSystem::Instance(), nullptr);
    const uint64_t announced = MissionSystem::Instance()->announcements();
    ending.reach();
    EXPECT_EQ(StoredCompletion(), 1) << "stored before the frame ends";
    EXPECT_EQ(MissionSystem::Instance()->announcements(), announced + 1) << "a new mission";
    EXPECT_TRUE(log.Contains("新任务: "));
    Frames(1);
    EXPECT_EQ(GameObject::Find(kPanel), nullptr);
    EXPECT_TRUE(log.Contains("新手引导完成！"));
    EXPECT_TRUE(TutorialManager::Instance()->tutorialCompleted);
    // The guide's waits ended with it: nothing comes back.
    Seconds(3);
    EXPECT_EQ(GameObject::Find(kPanel), nullptr);

    Leave();
    Enter();
    Seconds(2);
    EXPECT_EQ(GameObject::Find(kPanel), nullptr) << "second visit";

    // A restart reads the stored completion.
    Restart();
    Launch();
    Enter();
    Seconds(2);
    EXPECT_EQ(GameObject::Find(kPanel), nullptr) << "after a restart";
    EXPECT_FALSE(TutorialManager::Instance()->ShouldShowTutorial());
  }
}

TEST_F(TutorialTest, MissionPopUpsWaitUntilTheGuidesCardIsGone) {
  Launch();
  Enter();
  Seconds(1.1);
  ASSERT_TRUE(Shown(kPanel));
  auto popups = [] {
    int n = 0;
    for (Transform* t : GameObject::Find("GameCanvas")->transform().children())
      n += t->gameObject()->name() == "MissionComplete" && !t->gameObject()->destroyPending();
    return n;
  };
  Frames(1);
  const MissionSystem* missions = MissionSystem::Instance();
  const size_t doneBefore = missions->completedMissions.size();
  ASSERT_GT(doneBefore, 0u) << "a mission done on entry, before the card came (小型生态)";
  EXPECT_EQ(popups(), 0) << "its pop-up went back to wait behind the card";
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);
  dna->currentDNA = 5000;  // the DNA-collecting missions are done at once
  Seconds(1);
  ASSERT_GT(missions->completedMissions.size(), doneBefore);
  EXPECT_EQ(popups(), 0) << "held behind the card";
  test::TapObject(kSkip);
  Frames(2);
  EXPECT_EQ(popups(), static_cast<int>(missions->completedMissions.size())) << "all of them, once";
  Seconds(MissionPanel::kPopupSeconds + 0.1f);
  EXPECT_EQ(popups(), 0);
}

TEST_F(TutorialTest, LeavingMidGuideStoresNothingAndTheNextWorldStartsAtTheFirstCard) {
  Launch();
  Enter();
  Seconds(1.1);
  for (int i = 0; i < static_cast<int>(TutorialStep::DNASystem); ++i) test::TapObject(kNext);
  ASSERT_EQ(Card(), CardText(TutorialStep::DNASystem));
  Leave();
  EXPECT_EQ(GameObject::Find("TutorialManager"), nullptr);
  EXPECT_EQ(GameObject::Find(kPanel), nullptr);
  EXPECT_EQ(StoredCompletion(), -1);
  Enter();
  Seconds(1.1);
  EXPECT_EQ(Card(), CardText(TutorialStep::Welcome));
}

TEST_F(TutorialTest, ResetAfterCompletionShowsTheGuideAtTheNextWorldStart) {
  LogCapture log;
  Launch();
  Enter();
  Seconds(1.1);
  test::TapObject(kSkip);
  ASSERT_EQ(StoredCompletion(), 1);
  TutorialManager::Instance()->ResetTutorial();
  EXPECT_TRUE(log.Contains("引导状态已重置"));
  EXPECT_EQ(StoredCompletion(), 0);
  Leave();
  Enter();
  Seconds(1.1);
  EXPECT_EQ(Card(), CardText(TutorialStep::Welcome));
}

TEST_F(TutorialTest, ARunThatEntersAWorldByItselfShowsNoGuideAndStoresNothing) {
  WorldSceneOptions quickStart;
  quickStart.counts.red = 3;
  Launch(quickStart);
  Seconds(3);
  ASSERT_NE(FindObjectOfType<GameUI>(), nullptr) << "the world started";
  EXPECT_EQ(GameObject::Find(kPanel), nullptr);
  EXPECT_EQ(StoredCompletion(), -1);
  // Started by hand, it says why it does not show.
  LogCapture log;
  TutorialManager::Instance()->StartTutorial();
  EXPECT_TRUE(log.Contains("跳过新手引导"));
  Frames(1);
  EXPECT_EQ(GameObject::Find(kPanel), nullptr);
}

TEST_F(TutorialTest, WithoutTheHudCanvasNothingIsShownOrStored) {
  LogCapture log;
  auto* manager = GameObject::Create("TutorialManager")->AddComponent<TutorialManager>();
  manager->StartTutorial();
  Frames(2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "未找到Canvas！"));
  EXPECT_EQ(GameObject::Find("TutorialPanel"), nullptr);
  EXPECT_EQ(StoredCompletion(), -1);
  EXPECT_TRUE(manager->ShouldShowTutorial()) << "offered again next time";
}

// The cards carry no highlight, but a card that names an element darkens the
// screen around it: the highlight takes the element's place, 20 larger each
// way; a name that finds nothing changes nothing.
TEST_F(TutorialTest, ACardNamingAnElementHighlightsItAndAMissingNameChangesNothing) {
  Launch();
  Enter();
  Seconds(1.1);
  TutorialManager* m = TutorialManager::Instance();
  ASSERT_TRUE(m->running());
  m->tutorialSteps[1].targetUIPath = "GameCanvas/NoSuchButton";
  m->tutorialSteps[2].targetUIPath = "GameCanvas/ExitButton";
  test::TapObject(kNext);
  EXPECT_FALSE(Shown("GameCanvas/TutorialPanel/HighlightMask"));
  test::TapObject(kNext);
  ASSERT_TRUE(Shown("GameCanvas/TutorialPanel/HighlightMask"));
  Canvas::ForceUpdateCanvases();
  const Rect exit =
      GameObject::Find("GameCanvas/ExitButton")->GetComponent<RectTransform>()->canvasRect();
  const Rect area = m->highlightArea.Get()->canvasRect();
  EXPECT_NEAR(area.x + area.width / 2, exit.x + exit.width / 2, 0.5f);
  EXPECT_NEAR(area.y + area.height / 2, exit.y + exit.height / 2, 0.5f);
  EXPECT_NEAR(area.width, exit.width + 20, 0.5f);
  EXPECT_NEAR(area.height, exit.height + 20, 0.5f);
  test::TapObject(kNext);
  EXPECT_FALSE(Shown("GameCanvas/TutorialPanel/HighlightMask"));
}

}  // namespace
}  // namespace vd
