// The DNA economy over a real world visit: income by the game clock, the
// price table, purchases whole or not at all, the attribute panel's texts,
// and the levels (reproduction too) kept with the world.
#include "progression/dna_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>

#include "platform/input.h"
#include "platform/screen.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/game_config.h"
#include "startup/startup_sequence.h"
#include "screen_taps.h"
#include "test_support.h"
#include "ui/attribute_panel.h"
#include "ui/world_settings_panel.h"
#include "world_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

using test::TextOf;
using test::TapAt;

namespace fs = std::filesystem;

// Runs the DNA economy inside the real main scene. LaunchAndEnter builds the scene, fills in the
// world settings dialog and starts the world; only then do the tests fetch the DNAManager
// instance. They set the balance or the levels directly, buy through UpgradeAttribute or by
// tapping the panel, and compare the manager's state, the texts on screen and the worlds file.
// Where income would disturb the sums, the time scale is 0 during the test and goes back to 1 at
// its end.
class DnaTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    // The tap at a fixed pixel position further down relies on this size.
    Screen::SetSize(1920, 1080);
  }
  // The main scene as the app builds it, consent given, then the first world
  // entered with these numbers, past the DNA restore.
  static WorldManager* LaunchAndEnter(int red, int green, int yellow) {
    BuildWorldScene({});
    StartupSequence::AfterFirstSceneLoad(true);
    Seconds(0.5);
    WorldManager* worlds = WorldManager::Instance();
    EnterFirstWorld(*worlds);
    Frames(2);
    // The creature numbers reach the world only through this dialog, so the sliders are set before
    // the start button is clicked.
    if (auto* dialog = FindObjectOfType<WorldSettingsPanel>()) {
      dialog->redCreatureSlider.Get()->SetValue(static_cast<float>(red));
      dialog->greenCreatureSlider.Get()->SetValue(static_cast<float>(green));
      dialog->yellowCreatureSlider.Get()->SetValue(static_cast<float>(yellow));
      dialog->treeCountSlider.Get()->SetValue(0);
      dialog->OnStartButtonClicked();
    }
    Frames(20);
    return worlds;
  }
  static void Tap(const std::string& path) { test::TapObject(path); }
  // Reads the file itself and not the manager's memory, so a caller can tell what was really
  // written. It returns the first world in the file, or an empty record along with a failed
  // expectation when there is none.
  WorldSaveData OnDisk() const {
    LoadIssues issues;
    auto text = Storage::ReadText(dir_.path() + "/worlds.json");
    EXPECT_TRUE(text);
    auto m = WorldManagerDataFromJson(ParseJson(text.value_or("")).value(), issues);
    EXPECT_FALSE(m.worlds.empty());
    return m.worlds.empty() ? WorldSaveData{} : m.worlds[0];
  }
};

TEST(DnaPrices, TheTableTheButtonsAndTheNames) {
  // The sum covers the whole price table, so changing a single price shows up even where no row
  // below quotes it.
  EXPECT_EQ(std::accumulate(DNAManager::upgradeCosts.begin(), DNAManager::upgradeCosts.end(), 0),
            12785);
  struct Case {
    int index, level;
    const char* text;
  };
  // The level picks the price of the next step: level 9 shows 6400, and level 10, where nothing is
  // left to buy, shows 9999. An index outside the four attributes gets the unknown name but is
  // still priced by level.
  for (const Case& c : {Case{0, 0, "速度\nLv.0\n费用:10"}, Case{1, 1, "生命\nLv.1\n费用:25"},
                        Case{2, 9, "攻击\nLv.9\n费用:6400"}, Case{3, 10, "繁殖\nLv.10\n费用:9999"},
                        Case{4, 0, "未知\nLv.0\n费用:10"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AttributePanel::ButtonText(c.index, c.level), c.text);
  }
  EXPECT_EQ(AttributePanel::ButtonName(CreatureType::Green, 3), "繁殖Button_Green_3");
  EXPECT_EQ(DNAManager::AttributeName(-1), "未知");
}

TEST_F(DnaTest, IncomeIsATenthPerCreaturePerScaledSecond) {
  LaunchAndEnter(0, 10, 0);
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);
  CreatureManager* registry = CreatureManager::Instance();
  ASSERT_NE(registry, nullptr);
  struct Case {
    float scale;
    double realSeconds;
    float perCreature;  // DNA each creature earns over that time
  };
  // Each creature earns 0.1 per game second, so three real seconds at scale 2 are six game seconds
  // and give 0.6. At scale 0 nothing is earned.
  for (const Case& c : {Case{1, 3, 0.3f}, Case{2, 3, 0.6f}, Case{0, 3, 0}}) {
    SCOPED_TRACE(c.scale);
    Time::SetTimeScale(c.scale);
    Frames(1);  // the clock changes speed on the next frame
    // Counted afresh for each row, since the herd need not still be the ten it started with. The
    // check after the wait makes sure one count held for the whole measure.
    const int n = registry->GetTotalCreatureCount();
    ASSERT_GT(n, 0);
    const float before = dna->currentDNA;
    Seconds(c.realSeconds);
    ASSERT_EQ(registry->GetTotalCreatureCount(), n) << "the herd changed during the measure";
    EXPECT_NEAR(dna->currentDNA - before, c.perCreature * static_cast<float>(n), 1e-3f);
  }
  Time::SetTimeScale(1);
  EXPECT_EQ(TextOf("GameCanvas/DNAUI/DNAText"), fmt::format("DNA: {0:.1f}", dna->currentDNA));
}

TEST_F(DnaTest, AWorldWithoutCreaturesEarnsNothing) {
  LaunchAndEnter(0, 1, 0);
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);
  for (Creature* c : FindObjectsOfType<Creature>()) Destroy(c->gameObject());
  // The frame runs before the balance is cleared, so nothing credited while the creatures are
  // being removed can count.
  Frames(1);
  dna->currentDNA = 0;
  LogCapture log;
  Seconds(3);
  EXPECT_EQ(dna->currentDNA, 0);
  for (auto& l : log.lines()) EXPECT_EQ(l.text.find("DNA收集"), std::string::npos) << l.text;
}

TEST_F(DnaTest, APurchaseIsWholeOrNothingAndOnDiskAtOnce) {
  LaunchAndEnter(0, 2, 0);
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);
  Time::SetTimeScale(0);  // no income while we count
  struct Case {
    const char* what;
    CreatureType type;
    int index, levelBefore;
    float dnaBefore;
    bool bought;
    float dnaAfter;
  };
  const Case cases[] = {
      {"exactly enough", CreatureType::Red, 0, 0, 10, true, 0},
      {"a tenth short", CreatureType::Green, 1, 0, 9.9f, false, 9.9f},
      {"the last level", CreatureType::Yellow, 2, 9, 6400.5f, true, 0.5f},
      {"at the maximum", CreatureType::Red, 3, 10, 1e6f, false, 1e6f},
      {"an unknown attribute", CreatureType::Red, 4, 0, 100, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from zero levels and its own balance, and SetDNAData replaces both, so no
    // row depends on the one before.
    PerSpecies<SpeciesLevels> levels{};
    SpeciesLevels& l = OfSpecies(levels, c.type);
    // The order of the pointers is the attribute index: speed, defense, attack, reproduction.
    // Index 4 has no field, hence the guards on it below.
    int* field[] = {&l.speedLevel, &l.defenseLevel, &l.attackLevel, &l.reproductionLevel};
    if (c.index < 4) *field[c.index] = c.levelBefore;
    dna->SetDNAData(c.dnaBefore, levels);
    EXPECT_EQ(dna->UpgradeAttribute(c.type, c.index), c.bought);
    EXPECT_FLOAT_EQ(dna->currentDNA, c.dnaAfter);
    const int expected = c.levelBefore + (c.bought ? 1 : 0);
    // An unknown attribute reads as level 0 and costs nothing, even with 100 in hand.
    EXPECT_EQ(dna->GetLevel(c.type, c.index), c.index < 4 ? expected : 0);
    // Rows that bought nothing have no new record to look for.
    if (!c.bought || c.index >= 4) continue;
    // No frame runs between the purchase and this read, so the save has to happen inside the call.
    WorldSaveData w = OnDisk();
    SpeciesLevels saved = w.Levels(c.type);
    int savedField[] = {saved.speedLevel, saved.defenseLevel, saved.attackLevel,
                        saved.reproductionLevel};
    EXPECT_EQ(savedField[c.index], expected);
    EXPECT_FLOAT_EQ(w.currentDNA, c.dnaAfter);
  }
  Time::SetTimeScale(1);
}

TEST_F(DnaTest, ASpeedLevelResetsEveryCreaturesSpeedToTheFormula) {
  LaunchAndEnter(2, 3, 2);
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);
  // A speed the formula would not give, so a creature that was skipped stands out.
  for (Creature* c : FindObjectsOfType<Creature>()) c->moveSpeed = 99;
  dna->currentDNA = 10;
  ASSERT_TRUE(dna->UpgradeAttribute(CreatureType::Green, 0));
  const GameConfig& config = GameConfig::Instance();
  for (Creature* c : FindObjectsOfType<Creature>()) {
    // Only green has a level. The other species must still be reset, to the plain base speed.
    float level = c->creatureType == CreatureType::Green ? 1.0f : 0.0f;
    EXPECT_FLOAT_EQ(c->moveSpeed, config.baseMoveSpeed * (1 + config.speedBoostPerLevel * level));
  }
}

TEST_F(DnaTest, ThePanelBuysRefusesAndUpdatesItsTextsInTheSameFrame) {
  LaunchAndEnter(0, 2, 0);
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);
  Time::SetTimeScale(0);
  // Enough for exactly two purchases, 10 and then 25. The third costs 50 and must leave both the
  // texts and the balance as they are.
  dna->currentDNA = 35;
  Tap("GameCanvas/AttributeButton");
  const std::string row = "GameCanvas/AttributePanel/ContentPanel/AttributeArea/RedAttributeArea/";
  // Index 1 in the button's name is the attribute stored as defenseLevel, which the disk check
  // below reads.
  const std::string button = row + "生命Button_Red_1";
  EXPECT_EQ(TextOf(button + "/Text"), "生命\nLv.0\n费用:10");
  EXPECT_EQ(TextOf("GameCanvas/AttributePanel/ContentPanel/DNADisplay/DNAText"), "当前DNA: 35.0");
  Tap(button);
  EXPECT_EQ(TextOf(button + "/Text"), "生命\nLv.1\n费用:25");
  EXPECT_EQ(TextOf("GameCanvas/AttributePanel/ContentPanel/DNADisplay/DNAText"), "当前DNA: 25.0");
  EXPECT_EQ(TextOf("GameCanvas/DNAUI/DNAText"), "DNA: 25.0");
  Tap(button);  // exactly enough
  Tap(button);  // refused: 50 wanted, 0 held
  EXPECT_EQ(TextOf(button + "/Text"), "生命\nLv.2\n费用:50");
  EXPECT_EQ(dna->currentDNA, 0);
  EXPECT_EQ(OnDisk().Levels(CreatureType::Red).defenseLevel, 2);
  // The mask hides it; the HUD button shows it again, current.
  dna->currentDNA = 7;
  TapAt({960, 1050});  // below the box: the mask
  // Closing only deactivates the panel. The object stays, so its texts must be refreshed when it
  // is shown again: the balance went to 7 without a purchase.
  EXPECT_FALSE(dna->attributePanel.Get()->activeSelf());
  Tap("GameCanvas/AttributeButton");
  EXPECT_EQ(TextOf("GameCanvas/AttributePanel/ContentPanel/DNADisplay/DNAText"), "当前DNA: 7.0");
  Tap("GameCanvas/AttributePanel/ContentPanel/CloseButton");
  EXPECT_FALSE(dna->attributePanel.Get()->activeSelf());
  Time::SetTimeScale(1);
}

TEST_F(DnaTest, AFailedWriteAfterAPurchaseIsRetriedWithoutChargingAgain) {
  WorldManager* worlds = LaunchAndEnter(0, 2, 0);
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);
  Time::SetTimeScale(0);
  // A folder at the temporary file's path makes the save fail, since the file can't be written
  // there.
  ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor("worlds.json")));
  dna->currentDNA = 30;
  // The purchase still succeeds: the level and the charge hold in memory while the file keeps the
  // old record, and registrySaved reports the gap.
  ASSERT_TRUE(dna->UpgradeAttribute(CreatureType::Yellow, 3));
  EXPECT_FALSE(worlds->registrySaved());
  EXPECT_EQ(OnDisk().Levels(CreatureType::Yellow).reproductionLevel, 0);
  fs::remove_all(Storage::TempPathFor("worlds.json"));
  // The retry has to come within this time although the time scale is 0, so it can't depend on the
  // game clock.
  Seconds(2.1);
  EXPECT_TRUE(worlds->registrySaved());
  EXPECT_EQ(OnDisk().Levels(CreatureType::Yellow).reproductionLevel, 1);
  // One charge of 10 from 30 leaves 20 in the file and in memory; a second charge would leave
  // less.
  EXPECT_FLOAT_EQ(OnDisk().currentDNA, 20);
  EXPECT_FLOAT_EQ(dna->currentDNA, 20);
  Time::SetTimeScale(1);
}

TEST_F(DnaTest, TheReproductionLevelComesBackWithItsWorldAndNoOther) {
  WorldManager* worlds = LaunchAndEnter(0, 2, 0);
  DNAManager* dna = DNAManager::Instance();
  ASSERT_NE(dna, nullptr);
  dna->currentDNA = 10;
  ASSERT_TRUE(dna->UpgradeAttribute(CreatureType::Red, 3));
  std::string first = worlds->GetCurrentWorld()->worldId;
  // A program restart: the manager goes, the world is entered again.
  worlds->SaveCurrentWorld();
  // With the manager gone, the level can only come back from the world's record.
  Destroy(dna->gameObject());
  worlds->LoadWorld(first);
  Seconds(1);
  ASSERT_NE(DNAManager::Instance(), nullptr);
  // One bought level reads back as a boost of 1.
  EXPECT_EQ(DNAManager::Instance()->GetAttributeBoost(CreatureType::Red).reproductionBoost, 1);
  // Another world starts from its own record.
  auto other = worlds->CreateWorld("另一个", AvailableWorldSizes()[0], GameMode::Creative);
  ASSERT_TRUE(other);
  worlds->GetAllWorlds().back().hasBeenInitialized = true;
  worlds->LoadWorld(*other);
  Seconds(1);
  // This time the manager was not destroyed before the switch, so zero shows that the first
  // world's level was replaced and not carried over.
  EXPECT_EQ(DNAManager::Instance()->GetAttributeBoost(CreatureType::Red).reproductionBoost, 0);
}

}  // namespace
}  // namespace vd
