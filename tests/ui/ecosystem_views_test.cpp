// The ecosystem's views: their texts, the chart's pixels, and the frames of
// a world on the HUD with the views up, which allocate nothing while nothing
// in the world changes.
#include "ui/ecosystem_views.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "allocation_counter.h"
#include "interaction/creature_selector.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/texture.h"
#include "platform/time.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/time_speed_controller.h"
#include "startup/startup_sequence.h"
#include "test_support.h"
#include "ui/history_chart.h"
#include "ui_common/color_vision_aid.h"
#include "ui/world_settings_panel.h"
#include "world_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

TEST(EcosystemTexts, GaugeDurationsAndStoryLines) {
  BalanceReading calm;
  BalanceReading doomed;
  doomed.warning = BalanceWarning{CreatureType::Green, 80.4f};
  BalanceReading soon;
  soon.warning = BalanceWarning{CreatureType::Yellow, 44.6f};
  // With the second argument false the reading is ignored, so even a reading that carries a
  // warning gives the observing text.
  EXPECT_EQ(EcosystemViews::GaugeText(calm, false), "⚖ 正在观察生态趋势…");
  EXPECT_EQ(EcosystemViews::GaugeText(doomed, false), "⚖ 正在观察生态趋势…");
  EXPECT_EQ(EcosystemViews::GaugeText(calm, true), "⚖ 生态平衡");
  // The forecast is rounded to whole seconds and then split: 80.4 becomes 80, shown as 1 minute
  // 20; 44.6 rounds up to 45 and has no minutes part.
  EXPECT_EQ(EcosystemViews::GaugeText(doomed, true), "⚠ 绿色生物 约 1分20秒 后灭绝");
  EXPECT_EQ(EcosystemViews::GaugeText(soon, true), "⚠ 黄色生物 约 45秒 后灭绝");
  BalanceReading onlyRed;
  onlyRed.extinct = {false, true, true};
  EXPECT_EQ(EcosystemViews::GaugeText(onlyRed, true), "⚠ 绿色、黄色生物已灭绝");
  BalanceReading redGoneGreenGoing = doomed;
  // A warning and an extinction can hold at once; the gauge then puts the warning first and the
  // extinct species after it.
  redGoneGreenGoing.extinct = {true, false, false};
  EXPECT_EQ(EcosystemViews::GaugeText(redGoneGreenGoing, true),
            "⚠ 绿色生物 约 1分20秒 后灭绝；红色生物已灭绝");
  EXPECT_EQ(EcosystemViews::DurationText(0), "0秒");
  EXPECT_EQ(EcosystemViews::DurationText(59.4f), "59秒");
  // Rounding comes before the split into minutes: 179.6 becomes 180 and so 3 minutes 0 seconds,
  // where splitting first would give 2 minutes 60.
  EXPECT_EQ(EcosystemViews::DurationText(179.6f), "3分0秒");
  EXPECT_EQ(EcosystemViews::StoryLineText({65, "吃了一个果实", 3}), "[01:05] 吃了一个果实 ×3");
  // 3725 is 1 x 3600 + 2 x 60 + 5, and the hours part shows up only from an hour on. A count of 1
  // gets no multiplier, while the 3 above does.
  EXPECT_EQ(EcosystemViews::StoryLineText({3725, "产下了一枚蛋", 1}), "[1:02:05] 产下了一枚蛋");
}

TEST(HistoryChart, CeilingsAreRoundAndAboveTheLargestCount) {
  // The pairs sit on both sides of a step: a count equal to a ceiling keeps it (10 gives 10), and
  // one more moves to the next (11 gives 20).
  const std::pair<float, float> cases[] = {{0, 5},     {3, 5},     {5, 5},       {6, 10},
                                           {10, 10},   {11, 20},   {21, 25},     {26, 50},
                                           {51, 100},  {180, 200}, {240, 250},   {9000, 10000}};
  for (auto [max, ceiling] : cases) EXPECT_FLOAT_EQ(HistoryChart::Ceiling(max), ceiling) << max;
}

TEST(HistoryChart, EachSeriesIsDrawnAtItsCountAndEachMarkAtItsTime) {
  PopulationHistory h;
  // The counts stay the same in all ten samples, so each line is flat and one column is enough to
  // check it. Together the samples cover the 20 seconds expected of the scale below.
  for (int i = 0; i < 10; ++i) {
    PopulationCounts c;
    c.creatures = {10, 20, 0};  // red halfway, green at the top, yellow on the floor
    c.fruit = 5;
    h.Add(PopulationHistory::kSampleInterval * static_cast<float>(i), c);
  }
  h.AddMark({10, HistoryMarkKind::SpeciesExtinct, "黄色生物灭绝"});
  auto t = Texture2D::Create(200, 100);
  const HistoryChart::Scale scale = HistoryChart::Paint(*t, h, 20);
  EXPECT_FLOAT_EQ(scale.ceiling, 20);
  EXPECT_FLOAT_EQ(scale.startTime, 0);
  EXPECT_FLOAT_EQ(scale.endTime, 20);
  auto colour = [](Color c) { return Color32::From(c); };
  const auto& series = HistoryChart::SeriesColors();
  const int x = HistoryChart::Column(scale, 7, t->width());  // inside the fourth sample
  EXPECT_EQ(t->GetPixel32(x, HistoryChart::Row(scale, 10, t->height())), colour(series[0]));
  EXPECT_EQ(t->GetPixel32(x, HistoryChart::Row(scale, 20, t->height())), colour(series[1]));
  EXPECT_EQ(t->GetPixel32(x, HistoryChart::Row(scale, 5, t->height())), colour(series[3]));
  // Row 60 of 100 lies between the red line at 10 and the green one at 20, so background here also
  // shows that the area under a line is not filled.
  EXPECT_EQ(t->GetPixel32(x, 60), colour(HistoryChart::kBackground)) << "nothing at 12";
  const int markX = HistoryChart::Column(scale, 10, t->width());
  // Row 70 is clear of the four series' lines, so the colour found there can only come from the
  // mark.
  EXPECT_EQ(t->GetPixel32(markX, 70),
            colour(HistoryChart::MarkColor(HistoryMarkKind::SpeciesExtinct)));
  // Before the first sample's middle and after the last's nothing is drawn.
  EXPECT_EQ(t->GetPixel32(0, HistoryChart::Row(scale, 20, t->height())),
            colour(HistoryChart::kBackground));
}

class EcosystemViewsTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The base SetUp resets the engine, so the input hook has to be added after it, as on a fresh
    // launch.
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(1920, 1080);
  }
  // The app's scene, the first world entered with these numbers.
  static void EnterWorld(int red, int green, int yellow, int trees) {
    BuildWorldScene({});
    StartupSequence::AfterFirstSceneLoad(true);
    Seconds(0.5);
    EnterFirstWorld(*WorldManager::Instance());
    Frames(2);
    // The sliders are set before the start button is pressed, because the world takes its numbers
    // from them. If no dialog is open, the four arguments have no effect.
    if (auto* dialog = FindObjectOfType<WorldSettingsPanel>()) {
      dialog->redCreatureSlider.Get()->SetValue(static_cast<float>(red));
      dialog->greenCreatureSlider.Get()->SetValue(static_cast<float>(green));
      dialog->yellowCreatureSlider.Get()->SetValue(static_cast<float>(yellow));
      dialog->treeCountSlider.Get()->SetValue(static_cast<float>(trees));
      dialog->OnStartButtonClicked();
    }
    Frames(2);
  }
};

TEST(HistoryChart, WithSpeciesMarksTheRedAndYellowLinesCarryThemAndNothingElseChanges) {
  PopulationHistory h;
  // Flat lines again: red at half height, green at the ceiling of 20 and yellow at a fifth, far
  // enough apart for the bands of five rows around them not to overlap.
  for (int i = 0; i < 40; ++i) {
    PopulationCounts c;
    c.creatures = {10, 20, 4};
    h.Add(PopulationHistory::kSampleInterval * static_cast<float>(i), c);
  }
  auto plain = Texture2D::Create(400, 100), marked = Texture2D::Create(400, 100);
  const HistoryChart::Scale scale = HistoryChart::Paint(*plain, h, 80);
  // Same history, size and time span as the plain chart, so a pixel that differs can come only
  // from the last argument.
  HistoryChart::Paint(*marked, h, 80, true);
  const Color32 dark = Color32::From(Color{0.08f, 0.08f, 0.08f, 1});
  const int redRow = HistoryChart::Row(scale, 10, 100), greenRow = HistoryChart::Row(scale, 20, 100);
  const int yellowRow = HistoryChart::Row(scale, 4, 100);
  int changed = 0, nearRed = 0, nearYellow = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) {
      if (plain->GetPixel32(x, y) == marked->GetPixel32(x, y)) continue;
      ++changed;
      EXPECT_EQ(marked->GetPixel32(x, y), dark);
      nearRed += std::abs(y - redRow) <= 5;
      nearYellow += std::abs(y - yellowRow) <= 5;
      EXPECT_GT(std::abs(y - greenRow), 5) << "green carries no mark";
    }
  EXPECT_GT(nearRed, 0);
  EXPECT_GT(nearYellow, 0);
  // The red and yellow bands are disjoint, so this sum equals the total only if no changed pixel
  // lies outside both of them.
  EXPECT_EQ(nearRed + nearYellow, changed);
  // The line's last point carries a mark: the end of the red line is dark.
  int lastX = 0;
  // The callback overwrites lastX for each sample, which leaves the column of the last one, taken
  // at the middle of its span, where the line has its point.
  h.ForEachSample([&](const PopulationSample& s) {
    lastX = HistoryChart::Column(scale, s.time + s.span / 2, 400);
  });
  // Two rows off the line itself, so the dark pixel belongs to the mark's shape.
  EXPECT_EQ(marked->GetPixel32(lastX, redRow - 2), dark);
}

TEST_F(EcosystemViewsTest, TheLegendAndTheDeathTablesShowTheSpeciesMarksOnlyWhileTheSettingIsOn) {
  EnterWorld(3, 12, 4, 4);
  Seconds(2);
  EcosystemViews* views = FindObjectOfType<EcosystemViews>();
  ASSERT_NE(views, nullptr);
  // The marks shown on a page: how many, and which species' shapes.
  struct Shown {
    int triangles = 0, rings = 0, others = 0;
  };
  // Walks the whole page, hidden branches included, but counts a mark only when it is active in
  // the hierarchy. A missing page fails the test and returns zero counts.
  auto shown = [](const char* page) {
    Shown out;
    GameObject* root =
        GameObject::Find(std::string("GameCanvas/EcosystemViews/EcosystemPanel/ContentPanel/Body/") + page);
    EXPECT_NE(root, nullptr) << page;
    if (!root) return out;
    std::function<void(Transform&)> walk = [&](Transform& t) {
      for (Transform* c : t.children()) {
        if (c->gameObject()->name() == "Mark" && c->gameObject()->activeInHierarchy()) {
          // A mark without an image or with a sprite of neither species goes to others, so a blank
          // mark or one for green is caught too.
          const Image* image = c->gameObject()->GetComponent<Image>();
          const auto sprite = image ? image->sprite : nullptr;
          if (sprite && sprite == ColorVisionAid::MarkSprite(CreatureType::Red))
            ++out.triangles;
          else if (sprite && sprite == ColorVisionAid::MarkSprite(CreatureType::Yellow))
            ++out.rings;
          else
            ++out.others;
        }
        walk(*c);
      }
    };
    walk(root->transform());
    return out;
  };
  // The second off round checks that marks already shown are taken away again, which the first one
  // cannot tell.
  for (bool on : {false, true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    ColorVisionAid::SetEnabled(on);
    views->Open(EcosystemViews::Tab::History);
    Frames(2);
    const Shown legend = shown("HistoryPage");
    EXPECT_EQ(legend.triangles, on ? 1 : 0);
    EXPECT_EQ(legend.rings, on ? 1 : 0);
    EXPECT_EQ(legend.others, 0) << "green has none";
    views->Open(EcosystemViews::Tab::Deaths);
    Frames(2);
    const Shown tables = shown("DeathsPage");
    EXPECT_EQ(tables.triangles, on ? 2 : 0) << "the red rows of both tables";
    EXPECT_EQ(tables.rings, on ? 2 : 0) << "the yellow rows";
    EXPECT_EQ(tables.others, 0);
  }
}

TEST_F(EcosystemViewsTest, APausedWorldsFramesAllocateNothingWithEveryViewUp) {
  EnterWorld(3, 12, 4, 4);
  Seconds(30);
  EcosystemViews* views = FindObjectOfType<EcosystemViews>();
  ASSERT_NE(views, nullptr) << "the HUD builds the views";
  // The selected creature brings up the life story card, so that its texts are part of the
  // measured frames too.
  Creature* followed = CreatureManager::Instance()->allCreatures().front().Get();
  CreatureSelector::Instance()->SelectCreature(followed);
  TimeSpeedController::Instance()->PauseBySystem();
  for (EcosystemViews::Tab tab :
       {EcosystemViews::Tab::History, EcosystemViews::Tab::Deaths, EcosystemViews::Tab::Story}) {
    views->Open(tab);
    Frames(5);  // every text built and laid out once
    long allocations = 0;
    {
      // The counter lives in a block of its own and is read before the block ends, so that what
      // the expectation below allocates is not counted.
      test::AllocationCounter count;
      Frames(60);
      allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0) << "page " << static_cast<int>(tab);
  }
  // Checked last, this shows that the card stayed up through all three pages and was measured with
  // each.
  EXPECT_TRUE(GameObject::Find("GameCanvas/EcosystemViews/LifeStoryCard")->activeSelf());
}

}  // namespace
}  // namespace vd
