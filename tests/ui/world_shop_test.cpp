// The world shop: the allocation sliders and their total, the breeding
// boost on the game clock, and the four rewards over a real world visit and
// the desktop video provider, including videos that pay nothing and a
// reward that comes back after the player left.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ads/ad_manager.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/providers/desktop_rewarded_video.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progression/dna_manager.h"
#include "progression/mission_system.h"
#include "screen_taps.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/object_pool.h"
#include "startup/startup_sequence.h"
#include "test_support.h"
#include "ui/game_ui.h"
#include "ui/world_settings_panel.h"
#include "ui/world_shop_manager.h"
#include "ui_common/ui_common.h"
#include "world_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

// Prefix for one shop item's objects; it ends in a slash so that a caller can append the item's
// name and the rest of the path, as Buy does with "Item/WatchAdButton".
constexpr const char* kItems = "GameCanvas/WorldShopPanel/ContentPanel/ContentContainer/";
// Prefix for the rows of the allocation panel; the colour's name and "Row/Count" complete the path
// to a row's number.
constexpr const char* kRows = "GameCanvas/CreatureAllocationPanel/SelectPanel/AllocationContainer/";
constexpr const char* kTotal =
    "GameCanvas/CreatureAllocationPanel/SelectPanel/TotalContainer/TotalText";

// Runs the shop either alone on an empty canvas (BareShop) or inside an entered world
// (EnterWorld), with the desktop ad provider in place of a real network. A test that buys sets
// sdk.outcome first, then enters the world, since the first ad is loaded there, and then calls
// Buy, which returns once the request has ended. Rewards are judged from the outside: the balance,
// the toasts, the log and the objects in the scene.
class WorldShopTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    // A fixed size keeps the point (30, 30), which the tests tap to hit the mask, at the same
    // place relative to the panels.
    Screen::SetSize(1920, 1080);
    // Only a pointer to the fixture's member is handed over, so it has to be in place before an ad
    // is asked for and withdrawn before the fixture goes.
    AdSdk::Install(&sdk);
  }
  void TearDown() override {
    // The engine goes down first, while the provider is still installed; only then is the pointer
    // withdrawn.
    EngineTest::TearDown();
    AdSdk::Install(nullptr);
  }
  // A shop on a bare HUD canvas: enough for its panels and its boost.
  static WorldShopManager* BareShop() {
    // The canvas takes the name the HUD uses because the tests look up the shop's panels by paths
    // below it.
    UI::CreateCanvas(GameUI::kCanvasName, 100, 0);
    UI::EnsureEventSystem();
    return GameObject::Create("WorldShopManager")->AddComponent<WorldShopManager>();
  }
  // The main scene as the app builds it, consent given, then the first world
  // entered with a small population, its DNA manager in place and its first
  // ad loaded.
  static WorldManager* EnterWorld() {
    BuildWorldScene({});
    StartupSequence::AfterFirstSceneLoad(true);
    Seconds(0.5);
    WorldManager* worlds = WorldManager::Instance();
    EnterFirstWorld(*worlds);
    Frames(2);
    // The dialog's sliders set 12 creatures and 2 trees before Start is pressed. If no dialog is
    // up, this step is passed over and the world keeps the numbers it has.
    if (auto* dialog = FindObjectOfType<WorldSettingsPanel>()) {
      dialog->redCreatureSlider.Get()->SetValue(2);
      dialog->greenCreatureSlider.Get()->SetValue(8);
      dialog->yellowCreatureSlider.Get()->SetValue(2);
      dialog->treeCountSlider.Get()->SetValue(2);
      dialog->OnStartButtonClicked();
    }
    // Both delays have to pass before an ad can be ready; the extra 0.2 seconds keeps Buy from
    // racing the load.
    Seconds(AdManager::kFirstLoadDelay + DesktopAdSdk::kLoadDelay + 0.2);
    return worlds;
  }
  // Buys `item` through its button and plays the video out.
  static void Buy(const char* item) {
    // A test that buys several items in a row may find the panel still open, so the shop button is
    // tapped only when the panel cannot be found.
    if (!GameObject::Find("GameCanvas/WorldShopPanel")) test::TapObject("GameCanvas/ShopButton");
    test::TapObject(std::string(kItems) + item + "Item/WatchAdButton");
    // Ends as soon as the request is over, or after 900 frames (15 seconds at 60 a second), so a
    // request that hangs fails the caller's checks instead of blocking the run.
    for (int i = 0; i < 60 * 15 && WorldShopManager::Instance()->requestInFlight(); ++i) Frames(1);
    Frames(1);
  }
  static std::string Toasts() {
    std::string out;
    // With no message column there are no toasts, and the result is empty.
    if (GameObject* column = GameObject::Find("GameCanvas/MessageContainer"))
      for (Transform* strip : column->transform().children()) {
        Transform* label = strip->Find("Text");
        Text* t = label ? label->gameObject()->GetComponent<Text>() : nullptr;
        // A strip already marked for destruction can still be among the children, so it is left
        // out; otherwise a toast on its way out would count as shown.
        if (t && !strip->gameObject()->destroyPending()) out += t->text + "\n";
      }
    return out;
  }
  // The DNA every mission completed so far paid into the world's balance.
  static int MissionRewards() {
    // A running total, so callers take it before and after a purchase and subtract the difference
    // from the change in DNA.
    int paid = 0;
    if (MissionSystem* m = MissionSystem::Instance())
      for (const auto& done : m->completedMissions) paid += done.reward;
    return paid;
  }
  static int BonusFruit() {
    int n = 0;
    // The tag alone is not enough, since other fruit can carry it; the name singles out what the
    // shop placed.
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Fruit"))
      if (go->name() == "BonusFruit") ++n;
    return n;
  }

  // Its outcome decides how each request ends: watched through, skipped, failed in play or not
  // filled.
  DesktopAdSdk sdk;
};

// Each step starts from the counts the one before it left. A slider may take at most 50 less the
// other two: with red at 40, green asked for 20 gets 10, and yellow then gets 0. Lowering red to
// 30 frees 10, which yellow takes when asked for 50.
TEST_F(WorldShopTest, SlidersKeepTheTotalWithinFiftyAndTheTotalLineTakesItsColour) {
  WorldShopManager* shop = BareShop();
  Frames(1);
  // The slider references are read after this call, once the panel has been shown.
  shop->ShowAllocationPanel();
  Slider* red = shop->redSlider.Get();
  Slider* green = shop->greenSlider.Get();
  Slider* yellow = shop->yellowSlider.Get();
  ASSERT_TRUE(red && green && yellow);
  Text* total = GameObject::Find(kTotal)->GetComponent<Text>();
  struct Step {
    Slider* slider;
    float to;
    int red, green, yellow;
    const char* total;
    Color color;
  };
  // The total turns green only when all 50 are given out; at 40 it is still grey.
  const Color grey{0.3f, 0.3f, 0.3f, 1}, full{0.3f, 0.8f, 0.3f, 1};
  const Step steps[] = {
      {red, 40, 40, 0, 0, "已分配: 40 / 50", grey},
      {green, 20, 40, 10, 0, "已分配: 50 / 50", full},  // held back to what is left
      {yellow, 5, 40, 10, 0, "已分配: 50 / 50", full},  // nothing left
      {red, 30, 30, 10, 0, "已分配: 40 / 50", grey},
      {yellow, 50, 30, 10, 10, "已分配: 50 / 50", full},
      {green, 0, 30, 0, 10, "已分配: 40 / 50", grey},
  };
  for (const Step& s : steps) {
    s.slider->SetValue(s.to);
    SCOPED_TRACE(s.total);
    EXPECT_EQ(shop->redCount, s.red);
    EXPECT_EQ(shop->greenCount, s.green);
    EXPECT_EQ(shop->yellowCount, s.yellow);
    // The handle itself has to return to the allowed value, not just the count behind it. Red
    // needs no such check, as both of its requests fit within what is left.
    EXPECT_EQ(green->value(), static_cast<float>(s.green)) << "the slider moved back";
    EXPECT_EQ(yellow->value(), static_cast<float>(s.yellow));
    EXPECT_EQ(total->text, s.total);
    EXPECT_EQ(total->color, s.color);
    EXPECT_EQ(test::TextOf(std::string(kRows) + "绿色生物Row/Count"), std::to_string(s.green));
  }
}

TEST_F(WorldShopTest, ConfirmingNothingIsRefusedAndTheMaskAndCrossHideThePanel) {
  LogCapture log;
  WorldShopManager* shop = BareShop();
  Frames(1);
  shop->ShowAllocationPanel();
  test::TapObject("GameCanvas/CreatureAllocationPanel/SelectPanel/ConfirmButton");
  EXPECT_TRUE(log.Contains("世界商店: 请至少分配一个生物！"));
  EXPECT_TRUE(GameObject::Find("GameCanvas/CreatureAllocationPanel")) << "kept open";
  test::TapObject("GameCanvas/CreatureAllocationPanel/SelectPanel/CloseButton");
  EXPECT_FALSE(GameObject::Find("GameCanvas/CreatureAllocationPanel"));
  shop->ShowAllocationPanel();
  // This point lies outside the panel's content, so the tap lands on the mask behind it.
  test::TapAt({30, 30});
  EXPECT_FALSE(GameObject::Find("GameCanvas/CreatureAllocationPanel"));
  shop->ToggleShopPanel();
  test::TapAt({30, 30});
  EXPECT_FALSE(shop->isPanelOpen);
  EXPECT_FALSE(GameObject::Find("GameCanvas/WorldShopPanel"));
}

// Two boosts ten minutes apart: the first to run out ends the boost, and
// each end is announced. At double speed 30 minutes last 15.
TEST_F(WorldShopTest, TheBreedingBoostRunsOnGameTime) {
  for (float speed : {1.0f, 2.0f}) {
    SCOPED_TRACE(speed);
    // Each speed gets a fresh engine, so no boost, log line or time scale carries over from the
    // pass before.
    StartFresh();
    LogCapture log;
    WorldShopManager* shop = BareShop();
    Frames(1);
    Time::SetTimeScale(speed);
    const auto* source = Service<BreedingBoostSource>::Get();
    // The rest of the game asks for the boost through this service, so it has to be the shop
    // itself that answers.
    ASSERT_EQ(source, shop);
    // The unscaled clock measures real time, which the time scale does not stretch: 1800 game
    // seconds at speed 2 must take 900 here.
    const double start = Time::unscaledTimeAsDouble();
    shop->StartBreedingBoost(WorldShopManager::kBoostDuration);
    EXPECT_TRUE(source->IsBreedingBoostActive());
    Seconds(600 / speed);
    // Started at 600 game seconds, this boost runs out at 2400, while the first one ends at 1800
    // and switches the effect off.
    shop->StartBreedingBoost(WorldShopManager::kBoostDuration);
    while (source->IsBreedingBoostActive()) Frames(1);
    EXPECT_NEAR(Time::unscaledTimeAsDouble() - start, 1800 / speed, 0.05);
    EXPECT_EQ(log.lines().back().text, "世界商店: 繁殖加速效果已结束");
    // Passes the second boost's end, 600 game seconds after the first, with a second to spare; its
    // end is announced although the effect was already off.
    Seconds(600 / speed + 1);
    EXPECT_FALSE(source->IsBreedingBoostActive());
    int ends = 0;
    for (const auto& l : log.lines()) ends += l.text == "世界商店: 繁殖加速效果已结束";
    EXPECT_EQ(ends, 2);
    // With the time scale at zero an hour of real time adds no game time, so a boost of half an
    // hour must still be running.
    Time::SetTimeScale(0);
    shop->StartBreedingBoost(WorldShopManager::kBoostDuration);
    Seconds(3600);
    EXPECT_TRUE(source->IsBreedingBoostActive()) << "a paused world keeps its boost";
  }
}

TEST_F(WorldShopTest, EachItemPaysItsRewardForACompletedVideo) {
  sdk.outcome = AdOutcome::Complete;
  LogCapture log;
  WorldManager* worlds = EnterWorld();
  ASSERT_NE(WorldShopManager::Instance(), nullptr) << "made with the world's managers";
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);

  // Missions the package completes (collecting DNA) pay into the same
  // balance; they are not the shop's.
  const float dnaBefore = dna->currentDNA;
  const int rewardsBefore = MissionRewards();
  Buy("DNA包");
  // The world's own DNA, with what the creatures earned while it played.
  const float gained = dna->currentDNA - dnaBefore - (MissionRewards() - rewardsBefore);
  // The package pays 1000; the room up to 1020 is for what the creatures earn while the video
  // plays.
  EXPECT_GE(gained, 1000);
  EXPECT_LT(gained, 1020);
  auto saved = ParseJson(Storage::ReadText("worlds.json").value_or(""));
  ASSERT_TRUE(saved);
  EXPECT_GE((*saved)["worlds"][0]["currentDNA"].get<float>(), 1000) << "written at once";
  EXPECT_NE(Toasts().find("已获得1000个DNA！"), std::string::npos);

  Buy("食物包");
  int placed = 0;
  // The log is counted rather than the objects, because creatures may eat some of the 50 before
  // the test can look.
  for (const auto& l : log.lines()) placed += l.text.find("生成奖励食物") != std::string::npos;
  EXPECT_EQ(placed, 50);
  EXPECT_GT(BonusFruit(), 40) << "some may be eaten already";
  const WorldSaveData* world = worlds->GetCurrentWorld();
  // Positions are measured from the world's centre, so half the size is the distance to an edge.
  const float halfW = static_cast<float>(world->worldSize.width) / 2;
  const float halfH = static_cast<float>(world->worldSize.height) / 2;
  for (GameObject* go : GameObject::FindGameObjectsWithTag("Fruit")) {
    if (go->name() != "BonusFruit") continue;
    const Vector3 p = go->transform().position();
    EXPECT_LE(std::fabs(p.x), halfW - 1) << "a unit inside the edge";
    EXPECT_LE(std::fabs(p.y), halfH - 1);
  }
  // Food eaten goes, instead of hanging on a tree later.
  Ref<GameObject> eaten;
  for (GameObject* go : GameObject::FindGameObjectsWithTag("Fruit"))
    if (go->name() == "BonusFruit") eaten = go;
  ASSERT_TRUE(eaten);
  ObjectPool::GetOrCreate()->ReturnFruit(eaten.Get());
  Frames(1);
  EXPECT_FALSE(eaten) << "destroyed, not kept in the pool";

  Buy("繁殖加速");
  EXPECT_TRUE(WorldShopManager::Instance()->IsBreedingBoostActive());

  Buy("生物奖励");
  ASSERT_TRUE(GameObject::Find("GameCanvas/CreatureAllocationPanel"));
  WorldShopManager* shop = WorldShopManager::Instance();
  // Set in this order, red and green use up all 50 places, so yellow's 50 is held to 0 and the
  // message below names 5, 45 and 0.
  shop->redSlider.Get()->SetValue(5);
  shop->greenSlider.Get()->SetValue(45);
  shop->yellowSlider.Get()->SetValue(50);
  // Counted right before confirming, so that earlier births and deaths do not blur the 50 added.
  const size_t creatures = FindObjectsOfType<Creature>().size();
  test::TapObject("GameCanvas/CreatureAllocationPanel/SelectPanel/ConfirmButton");
  EXPECT_TRUE(log.Contains("世界商店: 成功生成了50个生物：红色5个，绿色45个，黄色0个！"));
  EXPECT_EQ(FindObjectsOfType<Creature>().size(), creatures + 50);
  EXPECT_FALSE(GameObject::Find("GameCanvas/CreatureAllocationPanel"));
  EXPECT_FALSE(shop->isPanelOpen) << "confirming closes the shop";
}

// One way for a video to end without a reward: the name becomes part of the test's name, the
// outcome goes to the provider, and the text is what a toast has to contain.
struct UnpaidCase {
  const char* name;
  AdOutcome outcome;
  const char* told;
};

class WorldShopUnpaid : public WorldShopTest, public ::testing::WithParamInterface<UnpaidCase> {};

TEST_P(WorldShopUnpaid, GrantsNothingAndTellsThePlayer) {
  sdk.outcome = GetParam().outcome;
  LogCapture log;
  EnterWorld();
  DNAManager* dna = DNAManager::Instance();
  for (const char* item : {"DNA包", "食物包", "繁殖加速", "生物奖励"}) {
    SCOPED_TRACE(item);
    const float dnaBefore = dna->currentDNA;
    const int rewardsBefore = MissionRewards();
    // The limit of 100 below leaves room for the creatures' own earnings yet lies far under the
    // 1000 a paid package adds.
    Buy(item);
    // Missions completed while the request waited pay in too; they are not
    // the shop's.
    EXPECT_LT(dna->currentDNA - dnaBefore - (MissionRewards() - rewardsBefore), 100)
        << "only what the creatures earned";
    EXPECT_NE(Toasts().find(GetParam().told), std::string::npos) << Toasts();
    // Without this wait the next item could pass on the toast of the one before it, since all four
    // show the same text.
    Seconds(2.5);  // the toast fades
  }
  EXPECT_EQ(BonusFruit(), 0);
  EXPECT_FALSE(WorldShopManager::Instance()->IsBreedingBoostActive());
  EXPECT_FALSE(GameObject::Find("GameCanvas/CreatureAllocationPanel"));
  EXPECT_FALSE(log.Contains("DNA奖励已发放"));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, WorldShopUnpaid,
    ::testing::Values(UnpaidCase{"Skip", AdOutcome::Skip, "广告未看完，没有获得奖励"},
                      UnpaidCase{"PlayError", AdOutcome::Fail, "广告播放出错，没有获得奖励"},
                      UnpaidCase{"NoAd", AdOutcome::NoFill, "暂时没有可播放的广告，请稍后再试"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldShopTest, ARewardThatArrivesAfterThePlayerLeftPaysNothing) {
  sdk.outcome = AdOutcome::Complete;
  LogCapture log;
  EnterWorld();
  DNAManager* dna = DNAManager::Instance();
  test::TapObject("GameCanvas/ShopButton");
  test::TapObject(std::string(kItems) + "DNA包Item/WatchAdButton");
  Frames(2);
  ASSERT_TRUE(GameObject::Find(DesktopAdSdk::kCanvasName));
  // Leaves while the ad's canvas is still up, so the reward can only come back once the player is
  // out of the world.
  FindObjectOfType<GameUI>()->ExitWorld();
  Frames(1);
  // Read after leaving, so that whatever leaving does to the balance is not taken for a late
  // reward.
  const float dnaAfterLeaving = dna->currentDNA;
  Seconds(DesktopAdSdk::kClipSeconds + 1);
  // Shows that the reward did arrive; without it the unchanged balance could just mean that the
  // video never finished.
  EXPECT_TRUE(log.Contains("[AdManager] 奖励到达 - Valid: true, Type: 0"));
  EXPECT_FLOAT_EQ(dna->currentDNA, dnaAfterLeaving);
  EXPECT_FALSE(log.Contains("DNA奖励已发放"));
  EXPECT_EQ(GameObject::Find(DesktopAdSdk::kCanvasName), nullptr);
}

}  // namespace
}  // namespace vd
