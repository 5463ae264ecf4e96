// The main screens as the controller builds them: the world card against the
// live world list, the create-world dialog's prices, the settings panel's
// bindings and the compact world list.
#include "ui/game_scene_ui_creator.h"

#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "platform/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "test_support.h"
#include "ui/game_scene.h"
#include "ui/main_panels.h"
#include "ui_common/ui_common.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

// Tests call Build, add worlds, then call Settle. The card fills itself a little after the first
// frame, so worlds added between the two calls are in its first display.
class MainScreensTest : public test::EngineTest {
 protected:
  // The main scene after its first frame and the card's delayed refresh.
  GameSceneUICreator& Build() {
    // Fixed before the scene is created, so the screens are laid out at a known size.
    Screen::SetSize(1920, 1080);
    GameScene::CreateInScene();
    Frames(1);
    // The first frame puts a default world in the list. Clearing the live list lets each test
    // start from no worlds.
    WorldManager::Instance()->GetAllWorlds().clear();
    return *GameSceneUICreator::Instance();
  }
  // Runs 0.3 seconds of frames, long enough for the card's delayed refresh to have happened.
  static void Settle() { Seconds(0.3); }
  // Returns the manager's own list by reference, so changes made here bypass the manager and no
  // screen is told of them.
  static std::vector<WorldSaveData>& Worlds() { return WorldManager::Instance()->GetAllWorlds(); }
  static void Add(const char* id, const char* name, GameMode mode = GameMode::Normal) {
    Worlds().emplace_back(id, name, AvailableWorldSizes()[1], mode);
  }
  // Returns line i of the card's info, counted from 0, by cutting off one leading line per step.
  // When no newline is left, find gives npos and npos + 1 wraps to 0, so an index past the end
  // yields the last line.
  static std::string Line(GameSceneUICreator& c, size_t i) {
    std::string info = c.worldInfoText->text;
    for (; i > 0; --i) info = info.substr(info.find('\n') + 1);
    return info.substr(0, info.find('\n'));
  }
  // The path is relative to go. A missing object gives null, which callers that dereference at
  // once do not check.
  static GameObject* Child(GameObject* go, const char* path) {
    Transform* t = go->transform().Find(path);
    return t ? t->gameObject() : nullptr;
  }
};

TEST(MainScreensFormat, PlayTimesOnTheCardAndInTheWorldRows) {
  struct Case {
    float seconds;
    const char* card;
    const char* row;
  };
  // Both formats drop the remainder and do not round: 3599 seconds is 59 minutes, and 3725 is one
  // hour and two minutes with 5 seconds lost. The row shows seconds below one minute, where the
  // card says 0 minutes. Hours run on past a day, so 90000 seconds is 25 hours.
  const Case cases[] = {
      {0, "0分钟", "0秒"},
      {30, "0分钟", "30秒"},
      {59, "0分钟", "59秒"},
      {125, "2分钟", "2分钟"},
      {3599, "59分钟", "59分钟"},
      {3600, "1小时 0分钟", "1小时0分"},
      {3725, "1小时 2分钟", "1小时2分"},
      {5430, "1小时 30分钟", "1小时30分"},
      {90000, "25小时 0分钟", "25小时0分"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameSceneUICreator::FormatPlayTime(c.seconds), c.card) << c.seconds;
    EXPECT_EQ(WorldPanel::FormatTime(c.seconds), c.row) << c.seconds;
  }
}

TEST(MainScreensFormat, ATypedSeedIsAWholeNumberOrNothing) {
  struct Case {
    const char* typed;
    bool accepted;
    std::optional<uint64_t> seed;
  };
  // Blank input is accepted and means no seed, while a typed 0 is a real seed. Surrounding spaces
  // are dropped, but signs, letters and inner spaces are refused. 18446744073709551615 is the
  // largest 64-bit value; one more must be refused and not wrap to 0.
  const Case cases[] = {
      {"", true, std::nullopt},
      {"   ", true, std::nullopt},
      {"0", true, 0},
      {" 20240601 ", true, 20240601},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, std::nullopt},
      {"-1", false, std::nullopt},
      {"+5", false, std::nullopt},
      {"12a", false, std::nullopt},
      {"森林", false, std::nullopt},
      {"1 2", false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so blank input has to clear the value and cannot pass by leaving it
    // alone.
    std::optional<uint64_t> seed = 42;
    EXPECT_EQ(GameSceneUICreator::ParseTypedSeed(c.typed, seed), c.accepted) << c.typed;
    // After a refusal the seed is not checked, so callers should go by the return value.
    if (c.accepted) {
      EXPECT_EQ(seed, c.seed) << c.typed;
    }
  }
}

TEST_F(MainScreensTest, EmptyListShowsTheHintAndOnlyTheCreateButton) {
  GameSceneUICreator& c = Build();
  Settle();
  EXPECT_EQ(c.worldNameText->text, "没有世界");
  EXPECT_EQ(c.worldInfoText->text, "点击下方的\"创建新世界\"按钮\n开始你的第一个生态世界");
  EXPECT_EQ(c.worldCardBg->color, Color(0.9f, 0.9f, 0.9f, 0.5f));
  EXPECT_FALSE(c.enterWorldButton->activeSelf());
  EXPECT_TRUE(c.createWorldButton->activeSelf());
  // Stepping and entering with no worlds are the edge cases: there is no valid index to move to or
  // to read.
  c.SwitchWorld(1);
  c.EnterSelectedWorld();
  EXPECT_EQ(c.worldNameText->text, "没有世界");
  EXPECT_FALSE(WorldManager::Instance()->IsWorldRunning());
}

TEST_F(MainScreensTest, UnknownModeSizeAndNameFallBackAndKeepTheCardColour) {
  GameSceneUICreator& c = Build();
  Add("a", "挑战者", GameMode::Challenge);
  Add("b", "");
  // A value outside the modes the card knows, as a saved list might hold; it must reach the
  // fallback text.
  Worlds()[1].gameMode = static_cast<GameMode>(3);
  Worlds()[1].worldSize = WorldSize{};
  Settle();
  EXPECT_EQ(c.worldNameText->text, "挑战者");
  EXPECT_EQ(Line(c, 1), "模式: 挑战模式");
  EXPECT_EQ(c.worldCardBg->color, Color(1, 0.8f, 0.8f, 1));
  // Moves from index 0 to index 1, the world with no name, size or known mode.
  c.SwitchWorld(1);
  EXPECT_EQ(c.worldNameText->text, "未知世界");
  EXPECT_EQ(Line(c, 0), "大小: 未知大小");
  EXPECT_EQ(Line(c, 1), "模式: 未知模式");
  EXPECT_EQ(c.worldCardBg->color, Color(1, 0.8f, 0.8f, 1)) << "kept from the world before";
  // One step past the last of two worlds wraps round to index 0.
  c.SwitchWorld(1);
  EXPECT_EQ(c.worldNameText->text, "挑战者");
}

TEST_F(MainScreensTest, TheCardsSixInfoLinesEndInsideTheCard) {
  GameSceneUICreator& c = Build();
  Add("a", "我的第一个世界");
  // 5400 seconds is one hour and thirty minutes, so the time line shows both of its parts.
  Worlds()[0].totalPlayTime = 5400;
  Worlds()[0].maxCreaturesAlive = 1234;
  Settle();
  Canvas::ForceUpdateCanvases();
  Text* info = c.worldInfoText.Get();
  // Wrapped at the real width of the box, so a line too long for it would make the count exceed
  // six.
  ASSERT_EQ(info->LinesForWidth(RectTransform::Of(info->gameObject())->rect().width).size(), 6u);
  const Rect box = RectTransform::Of(info->gameObject())->canvasRect();
  const Rect card = RectTransform::Of(c.worldCardObj.Get())->canvasRect();
  // The lines start at the top of their box and run on below it, over the
  // card's empty lower part; the last one ends clear of the card's edge.
  const float lastLineBottom = box.yMax() - info->preferredHeight();
  // Canvas y grows upwards: the text hangs down from yMax by its preferred height, and its end
  // must stay at least 20 units above the lower edge of the card.
  EXPECT_GE(lastLineBottom, card.yMin() + 20);
}

TEST_F(MainScreensTest, CardFollowsTheLiveListWhenTheMainScreensComeBack) {
  GameSceneUICreator& c = Build();
  Add("a", "甲");
  Add("b", "乙");
  Add("c", "丙");
  Settle();
  c.SwitchWorld(1);
  ASSERT_EQ(c.worldNameText->text, "乙");
  GameScene* scene = FindObjectOfType<GameScene>();

  // A world added in front: the card stays on 乙, now at index 2.
  Worlds().insert(Worlds().begin(),
                  WorldSaveData("z", "新", AvailableWorldSizes()[0], GameMode::Creative));
  // The insertion moved 乙 from index 1 to 2, so this changes the world on the card.
  Worlds()[2].maxCreaturesAlive = 77;
  scene->ShowMainPanels();
  EXPECT_EQ(c.worldNameText->text, "乙");
  // The world is found again by its id; keeping the old index 1 would have shown 甲.
  EXPECT_EQ(c.currentWorldIndex, 2);
  EXPECT_EQ(Line(c, 5), "最高生物数: 77") << "the figures are current too";

  // 乙 deleted elsewhere: the index stays, showing the world now there.
  // (Back from a world the way a visit ends.)
  WorldManager::Instance()->DeleteWorld("b");
  // This return goes through the world manager and not the scene, and it must refresh the card
  // just the same.
  WorldManager::Instance()->ShowAllMainPanels();
  // The list is now 新, 甲, 丙, so index 2 holds 丙.
  EXPECT_EQ(c.worldNameText->text, "丙");
  EXPECT_EQ(c.shownWorldId(), "c");

  // The last ones go: clamped, then the empty card.
  WorldManager::Instance()->DeleteWorld("c");
  scene->ShowMainPanels();
  // Two worlds are left, so index 2 is clamped to 1, which is 甲.
  EXPECT_EQ(c.worldNameText->text, "甲");
  for (const char* id : {"z", "a"}) WorldManager::Instance()->DeleteWorld(id);
  scene->ShowMainPanels();
  EXPECT_EQ(c.worldNameText->text, "没有世界");
  EXPECT_TRUE(c.shownWorldId().empty());
}

TEST_F(MainScreensTest, EnteringAfterTheListChangedBehindTheCardEntersNothingUnseen) {
  GameSceneUICreator& c = Build();
  Add("a", "甲");
  Add("b", "乙");
  Settle();
  // Removed without any screen hearing of it: the card still says 甲.
  Worlds().erase(Worlds().begin());
  // Index 0 now holds 乙 while the card shows 甲. The mismatch makes this press refresh the card and
  // enter nothing.
  c.EnterSelectedWorld();
  EXPECT_FALSE(WorldManager::Instance()->IsWorldRunning());
  EXPECT_EQ(c.worldNameText->text, "乙") << "brought up to date instead";
  // Card and list agree again, so the same press now enters.
  c.EnterSelectedWorld();
  EXPECT_EQ(WorldManager::Instance()->GetCurrentWorld()->worldId, "b");
}

TEST_F(MainScreensTest, SizeStepPricesTheFirstWorldFreeAndTheRestByTheTable) {
  GameSceneUICreator& c = Build();
  Settle();
  GameObject* host = c.worldCardObj->transform().parent()->gameObject();
  // Reads the descriptions from the dialog that is current at the time of the call, so a replaced
  // one still waiting for destruction does not mix in.
  auto descriptions = [&] {
    std::vector<std::string> out;
    GameObject* content = Child(c.currentWorldCreationDialog.Get(), "DialogContent");
    for (Transform* t : content->transform().children())
      if (t->gameObject()->name() == "ModeButton")
        out.push_back(t->Find("Description")->gameObject()->GetComponent<Text>()->text);
    return out;
  };
  c.ShowWorldSizeStep(host);
  EXPECT_EQ(descriptions(),
            (std::vector<std::string>{"10x10 格子 - 免费", "20x20 格子 - 100 钻石",
                                      "40x40 格子 - 300 钻石", "60x60 格子 - 500 钻石"}));
  Add("a", "甲");
  c.ShowWorldSizeStep(host);
  // With one world in the list the smallest size still costs nothing, but it is priced from the
  // table and so reads 0 钻石 and not 免费.
  EXPECT_EQ(descriptions().front(), "10x10 格子 - 0 钻石");
  // One dialog at a time: the step before went.
  Frames(1);
  // Dialogs are built beside the host, under its parent, so they are counted there; a true
  // comparison adds one.
  size_t dialogs = 0;
  for (Transform* t : host->transform().parent()->children())
    dialogs += t->gameObject()->name() == "CreateWorldDialog";
  EXPECT_EQ(dialogs, 1u);
}

TEST_F(MainScreensTest, SettingsStartFromTheAudioManagerAndDriveIt) {
  AudioManager* audio = AudioManager::GetOrCreate();
  // Set before the screens are built, because the panel takes its starting values from the
  // manager.
  audio->SetMusicEnabled(false);
  audio->SetBackgroundMusicVolume(0.25f);
  GameSceneUICreator& c = Build();
  GameObject* panel = c.panels["SettingPanel"].Get();
  auto* toggle =
      Child(panel, "ContentPanel/SettingsArea/背景音乐Option/Toggle")->GetComponent<Toggle>();
  auto* slider =
      Child(panel, "ContentPanel/SettingsArea/音量调节Slider/Slider")->GetComponent<Slider>();
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  // Unlike the volume, the switch reaches the manager at once, with the panel still closed.
  toggle->SetIsOn(true);
  EXPECT_TRUE(audio->isMusicEnabled);
  // The volume follows the slider only while the panel is open.
  slider->SetValue(0.75f);
  Frames(1);
  EXPECT_FLOAT_EQ(audio->backgroundMusicVolume, 0.25f);
  FindObjectOfType<GameScene>()->OpenSettingPanel();
  Frames(1);
  // The slider was not moved again: opening the panel and running one frame carried its waiting
  // value over.
  EXPECT_FLOAT_EQ(audio->backgroundMusicVolume, 0.75f);
}

TEST_F(MainScreensTest, FixedTextsLongerThanTheirPanelsScrollToTheirLastLine) {
  GameSceneUICreator& c = Build();
  GameScene* scene = FindObjectOfType<GameScene>();
  // The panels are opened and given two frames, so their texts are laid out before they are
  // measured.
  scene->OpenHelpPanel();
  scene->OpenShopPanel();
  Frames(2);
  Canvas::ForceUpdateCanvases();
  for (auto [panel, body] : {std::pair{"HelpPanel", "ContentPanel/TextArea"},
                             std::pair{"ShopPanel", "ContentPanel/ShopArea/ContentArea"}}) {
    SCOPED_TRACE(panel);
    GameObject* area = Child(c.panels[panel].Get(), body);
    auto* scroll = area->GetComponent<ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    const float boxHeight = RectTransform::Compute(area->transform()).local.height;
    const float textHeight = scroll->content->sizeDelta.y;
    EXPECT_GT(textHeight, boxHeight) << "the whole text is laid out, not cut to the box";
    // Position 0 is the bottom end of the scroll range.
    scroll->SetVerticalNormalizedPosition(0);
    Canvas::ForceUpdateCanvases();
    // At the bottom the content has moved up by the part that does not fit: a text 1400 high in a
    // box of 600 would sit at 800.
    EXPECT_NEAR(scroll->content->anchoredPosition.y, textHeight - boxHeight, 1);
  }
}

TEST_F(MainScreensTest, TheCardsArrowsStayOnTheirAnchorsWhereThereIsRoomAndClearOfTheCard) {
  Build();
  struct Case {
    int w, h;
    bool onAnchors;  // 0.3 and 0.7 of the width, as designed
  };
  // The two wide screens leave room at the designed anchors. On the two narrower ones those places
  // would come too close to the card, so the arrows have to give way.
  for (const Case c : {Case{1920, 1080, true}, Case{2400, 1080, true}, Case{1600, 1200, false},
                       Case{1280, 1024, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    // The arrows are placed anew in a frame after the size changes; measuring straight away would
    // find the old positions.
    Frames(1);
    Canvas::ForceUpdateCanvases();
    auto rect = [](const char* path) {
      return GameObject::Find(path)->GetComponent<RectTransform>()->canvasRect();
    };
    const Rect panel = rect("Canvas/StartPanel"), card = rect("Canvas/StartPanel/WorldCard"),
               left = rect("Canvas/StartPanel/LeftArrow"),
               right = rect("Canvas/StartPanel/RightArrow");
    // Measured from edge to edge, so an arrow overlapping the card would give a negative gap.
    const float gapLeft = card.x - (left.x + left.width);
    const float gapRight = right.x - (card.x + card.width);
    EXPECT_GE(gapLeft, 44 - 0.5f);
    EXPECT_GE(gapRight, 44 - 0.5f);
    EXPECT_NEAR(gapLeft, gapRight, 0.01f) << "the same on both sides";
    EXPECT_NEAR(left.center().y, card.center().y, 0.01f);
    if (c.onAnchors) {
      // Taken relative to the panel's left edge, because canvas coordinates need not start at 0
      // there.
      EXPECT_NEAR(left.center().x - panel.x, 0.3f * panel.width, 0.01f);
      EXPECT_NEAR(right.center().x - panel.x, 0.7f * panel.width, 0.01f);
    } else {
      EXPECT_NEAR(gapLeft, 44, 0.01f) << "moved out just far enough";
      EXPECT_GE(left.x, panel.x) << "and still on the screen";
      EXPECT_LE(right.x + right.width, panel.x + panel.width);
    }
  }
}

TEST_F(MainScreensTest, CompactListShowsTheEmptyMessageThenOneRowPerWorld) {
  Build();
  GameObject* host = UI::CreateObject("List", static_cast<GameObject*>(nullptr));
  auto* list = host->AddComponent<WorldListPanel>();
  // The list fills itself in its first frame, without a call to RefreshWorldList.
  Frames(1);
  ASSERT_EQ(host->transform().childCount(), 1);
  EXPECT_EQ(host->transform().GetChild(0)->gameObject()->name(), "NoWorldsMessage");
  Add("a", "甲", GameMode::Challenge);
  Add("b", "乙");
  Worlds()[1].gameMode = static_cast<GameMode>(3);
  list->RefreshWorldList();
  // The frame lets the replaced message disappear, so that just the two rows are counted.
  Frames(1);
  ASSERT_EQ(host->transform().childCount(), 2);
  GameObject* row = host->transform().GetChild(1)->gameObject();
  // Rows follow the order of the list and carry the world's id, not its display name.
  EXPECT_EQ(row->name(), "WorldItem_b");
  EXPECT_EQ(Child(row, "ModeTag/Text")->GetComponent<Text>()->text, "未知");
  EXPECT_EQ(Child(row, "ModeTag")->GetComponent<Image>()->color, Color(0.5f, 0.5f, 0.5f, 1));
  // The info line uses the long mode name and the tag the short one. 中型世界 comes from the size that
  // Add picks, and 新世界 from a world not yet played.
  EXPECT_EQ(
      Child(host->transform().GetChild(0)->gameObject(), "WorldInfo")->GetComponent<Text>()->text,
      "挑战模式 | 中型世界 | 新世界");
  GameObject* challenge = host->transform().GetChild(0)->gameObject();
  EXPECT_EQ(Child(challenge, "ModeTag/Text")->GetComponent<Text>()->text, "挑战");
  EXPECT_EQ(Child(challenge, "ModeTag")->GetComponent<Image>()->color, Color(0.9f, 0.3f, 0.3f, 1));
}

}  // namespace
}  // namespace vd
