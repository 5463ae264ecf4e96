// Events and missions over real world visits, entered and left the way a
// player does: every entry starts the missions from zero, no event outlives
// the visit that drew it, and the DNA mission pays again on each entry.
#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/ui/text.h"
#include "progression/dna_manager.h"
#include "progression/game_event_system.h"
#include "progression/mission_system.h"
#include "screen_taps.h"
#include "startup/startup_sequence.h"
#include "test_support.h"
#include "ui/world_settings_panel.h"
#include "world_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

// Fixture with the input hook and a fixed screen size, which the test needs to leave each world by
// a tap on the exit button.
class WorldVisitProgression : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(1920, 1080);
  }
};

// Returns null when no active mission has the id. The result points into activeMissions, so the
// test looks a mission up again for each check instead of keeping the pointer.
const MissionSystem::Mission* Find(const MissionSystem& m, const char* id) {
  for (const auto& x : m.activeMissions)
    if (x.id == id) return &x;
  return nullptr;
}

TEST_F(WorldVisitProgression, EveryEntryStartsTheMissionsAgainAndNoEventCarriesOver) {
  BuildWorldScene({});
  StartupSequence::AfterFirstSceneLoad(true);
  Seconds(0.5);
  WorldManager* worlds = WorldManager::Instance();
  ASSERT_NE(worlds, nullptr);
  // Captures across both visits, since the payments are counted together at the end.
  LogCapture log;
  // Carries the balance stored by the first visit into the second one's checks.
  float savedDna = 0;
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    EnterFirstWorld(*worlds);
    Frames(2);
    if (auto* dialog = FindObjectOfType<WorldSettingsPanel>()) dialog->OnStartButtonClicked();
    Seconds(0.5);  // past the DNA restore
    MissionSystem* missions = MissionSystem::Instance();
    GameEventSystem* events = GameEventSystem::Instance();
    ASSERT_NE(missions, nullptr);
    ASSERT_NE(events, nullptr);
    ASSERT_NE(GameObject::Find("GameCanvas/MissionPanel"), nullptr);
    EXPECT_EQ(events->eventsStarted(), 0u);
    EXPECT_EQ(events->GetCurrentEvent(), nullptr);
    EXPECT_EQ(Service<EcoEventSource>::Get()->ActiveEffectStrength(EcoEventType::Harmony),
              std::nullopt);
    ASSERT_EQ(missions->activeMissions.size(), 8u);
    EXPECT_EQ(Find(*missions, "m006")->currentValue, 0) << "time in this visit only";
    // Compared with the system's own count instead of 0, because creatures may already have bred
    // during the half second since entry.
    EXPECT_EQ(Find(*missions, "m001")->currentValue, missions->totalBredCreatures);
    DNAManager* dna = DNAManager::Instance();
    ASSERT_NE(dna, nullptr);
    if (visit == 0) {
      EXPECT_FALSE(Find(*missions, "m003")->isCompleted);
      // Enough to complete the mission; the next frame lets the mission system notice it. With 85
      // DNA then saved, the second visit must hold at least 110, as the restored DNA completes the
      // mission again.
      dna->currentDNA = 60;
      Frames(1);
    } else {
      // The DNA kept with the world is held again: the mission pays again.
      EXPECT_GE(savedDna, 50);
      EXPECT_GE(dna->currentDNA, savedDna + 25);
    }
    EXPECT_TRUE(Find(*missions, "m003")->isCompleted);

    // Leaves an effect active on purpose, so the exit has something to clear and the next entry
    // something it could wrongly inherit.
    events->StartEvent(events->possibleEvents.back());  // harmony, left running
    Frames(1);
    ASSERT_NE(Service<EcoEventSource>::Get(), nullptr);
    test::TapObject("GameCanvas/ExitButton");
    Frames(1);
    EXPECT_EQ(MissionSystem::Instance(), nullptr);
    EXPECT_EQ(GameEventSystem::Instance(), nullptr);
    EXPECT_EQ(Service<EcoEventSource>::Get(), nullptr) << "no effect reaches the main screens";
    EXPECT_EQ(Service<BreedingListener>::Get(), nullptr);
    for (const char* name : {"MissionSystem", "GameEventSystem", "MissionCanvas"})
      EXPECT_EQ(GameObject::Find(name), nullptr) << name;
    // Read after the exit, so this is the balance the world kept, not the live one.
    savedDna = worlds->GetCurrentWorld()->currentDNA;
  }
  int paid = 0;
  // Matches the whole line, so other missions' payments are not counted.
  for (const auto& line : log.lines()) paid += line.text == "任务完成: DNA收集者 - 奖励 25 DNA!";
  EXPECT_EQ(paid, 2) << "once in each visit";
}

}  // namespace
}  // namespace vd
