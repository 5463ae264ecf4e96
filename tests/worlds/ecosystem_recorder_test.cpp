// The world's chronicle as the running world fills it: its samples and
// ledgers against the simulation's own counts, what survives leaving and
// entering, the balance gauge over worlds heading for each species' end and
// one in balance, and the followed creature's story.
#include "worlds/ecosystem_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/food_chain_stats.h"
#include "simulation/species.h"
#include "simulation/world_digest.h"
#include "world_fixture.h"

namespace vd {
namespace {

using test::WorldManagerTest;

// Sets what the recorder wrote down beside figures got another way: the registry's statistics
// text, the log and the food chain's totals. EnterWith starts a world with chosen numbers, the
// tests then move time with Engine::Step or Seconds, and Recorder fetches the recorder of the
// running session. That reference belongs to one run, so a test that calls StartFresh has to fetch
// it again, and whatever it wants to compare across runs it keeps as a copy.
class EcosystemRecorderTest : public WorldManagerTest {
 protected:
  static EcosystemRecorder& Recorder(WorldManager* wm) { return wm->session().ecosystem(); }

  // The eight counts of the registry's statistics text, as the HUD's
  // details panel shows them: red, green, yellow, trees, three kinds of egg,
  // fruit.
  static std::vector<int> StatsCounts() {
    std::vector<int> out;
    std::istringstream lines(CreatureManager::Instance()->GetStatsText());
    std::string line;
    while (std::getline(lines, line)) {
      // Takes the number after the last ": " of a line, so a label may hold a colon of its own.
      // The order of the lines decides the index: 3 is the trees, 4 to 6 the eggs and 7 the fruit.
      size_t colon = line.rfind(": ");
      out.push_back(std::stoi(line.substr(colon + 2)));
    }
    return out;
  }

  // Log lines that contain `text`.
  int LogCount(const std::string& text) const {
    int n = 0;
    // Counts lines, not occurrences, and matches any part of a line, so the text has to be long
    // enough not to match another message.
    for (const auto& l : log->lines()) n += l.text.find(text) != std::string::npos;
    return n;
  }

  // Enters the played default world with these numbers.
  WorldManager* EnterWith(StartCounts c, size_t sizeRow = 0) {
    WorldManager* wm = Launch();
    // Size and start numbers have to be set before the world is entered, because entering is what
    // builds the population from them.
    wm->GetAllWorlds()[0].worldSize = AvailableWorldSizes()[sizeRow];
    wm->startOverrides = {c.red, c.green, c.yellow, c.trees};
    EnterPlayedWorld(wm);
    return wm;
  }

  static std::vector<Creature*> Living(CreatureType type) {
    std::vector<Creature*> out;
    // Keeps the registry's order, on which a caller relies when it takes the last one as the
    // newest, and drops references whose creature is gone.
    for (const Ref<Creature>& r : CreatureManager::Instance()->creaturesByType(type))
      if (Creature* c = r.Get()) out.push_back(c);
    return out;
  }
};

TEST_F(EcosystemRecorderTest, EverySampleIsTheCountsTheDetailsPanelShowsAtThatMoment) {
  WorldManager* wm = EnterWith({4, 12, 4, 5});
  const EcosystemRecorder& rec = Recorder(wm);
  // The number of samples already checked; only a frame that raises it has something new to
  // compare.
  size_t seen = 0;
  for (int frame = 0; frame < 60 * 90; ++frame) {
    // The world manager, made before every living thing, samples first in
    // its frame: it sees the world as the last frame left it.
    const std::vector<int> stats = StatsCounts();
    ASSERT_EQ(stats.size(), 8u);
    Engine::Step();
    if (rec.history().sampleCount() == seen) continue;
    seen = rec.history().sampleCount();
    const PopulationSample* s = rec.history().latest();
    EXPECT_EQ(s->creatures[0], stats[0]) << frame;
    EXPECT_EQ(s->creatures[1], stats[1]) << frame;
    EXPECT_EQ(s->creatures[2], stats[2]) << frame;
    // A sample keeps one number for all eggs, while the text lists them by species, so the three
    // are added up.
    EXPECT_EQ(s->eggs, stats[4] + stats[5] + stats[6]) << frame;
    EXPECT_EQ(s->fruit, stats[7]) << frame;
  }
  // 5400 frames at 60 a second are 90 seconds, hence 45 samples; this also proves that the
  // comparisons in the loop ran at all.
  EXPECT_EQ(seen, 45u) << "one sample every two seconds of game time";
  // And the counts a view reads now are the panel's now.
  const std::vector<int> stats = StatsCounts();
  const PopulationCounts now = EcosystemRecorder::CountsNow();
  EXPECT_EQ(now.creatures, (PerSpecies<float>{static_cast<float>(stats[0]),
                                              static_cast<float>(stats[1]),
                                              static_cast<float>(stats[2])}));
  EXPECT_EQ(now.eggs, stats[4] + stats[5] + stats[6]);
  EXPECT_EQ(now.fruit, stats[7]);
}

TEST_F(EcosystemRecorderTest, TheLedgersAddUpToTheSimulationsOwnTotals) {
  // Every death logs "{species}生物死亡了！", a death of age also its own
  // line, a kill "红色生物成功猎杀了{species}生物！"; the food chain keeps
  // the totals of hatchings and eaten eggs.
  log->Clear();
  WorldManager* wm = EnterWith({5, 15, 6, 4});
  // Also longer than the recent span checked at the end, so that the recent ledgers can be smaller
  // than the full ones.
  Seconds(400);  // past the start population's lifespan
  const EcosystemRecorder& rec = Recorder(wm);
  const FoodChainCounts& chain = FoodChainStats::Counts();
  int64_t hatched = 0, eggsEaten = 0, killed = 0;
  for (const SpeciesTraits& s : kSpecies) {
    SCOPED_TRACE(s.name);
    const SpeciesLedger& l = OfSpecies(rec.ledgers(), s.type);
    const std::string name(s.name);
    // Deaths adds up the causes in a ledger, so a death booked twice or under no cause shows as a
    // difference from the log.
    EXPECT_EQ(Deaths(l), LogCount(name + "生物死亡了！"));
    EXPECT_EQ(l.diedOfAge, LogCount(name + "生物因寿命到期而死亡"));
    EXPECT_EQ(l.killed, LogCount("红色生物成功猎杀了" + name + "生物！"));
    // Each death in this run has to have a known cause; with age and kills checked above, what
    // remains of the total is hunger.
    EXPECT_EQ(l.otherDeaths, 0);
    hatched += l.hatched;
    eggsEaten += l.eggsEaten;
    killed += l.killed;
  }
  // The food chain counts over all species, so the three ledgers are summed before they are
  // compared.
  EXPECT_EQ(hatched, chain.eggsHatched);
  EXPECT_EQ(eggsEaten, chain.eggsEaten);
  EXPECT_EQ(killed, chain.kills);
  // Guards against an empty proof: zero would equal zero in a world where nothing was hunted or
  // hatched.
  EXPECT_GT(killed, 0);
  EXPECT_GT(hatched, 0);
  // The last five minutes hold part of it.
  PerSpecies<SpeciesLedger> recent = rec.RecentLedgers();
  EXPECT_FLOAT_EQ(rec.RecentSeconds(), EcosystemRecorder::kRecentSpan);
  int recentDeaths = 0, allDeaths = 0;
  for (CreatureType s : kAllCreatureTypes) {
    recentDeaths += Deaths(OfSpecies(recent, s));
    allDeaths += Deaths(OfSpecies(rec.ledgers(), s));
  }
  // Deaths from the first part of the 400 seconds have dropped out of the recent span, so the
  // recent sum has to be smaller, yet not zero.
  EXPECT_LT(recentDeaths, allDeaths);
  EXPECT_GT(recentDeaths, 0);
}

TEST_F(EcosystemRecorderTest, TheChronicleSurvivesLeavingAndARelaunch) {
  WorldManager* wm = EnterWith({3, 10, 3, 4});
  Seconds(61);
  const EcosystemRecorder& rec = Recorder(wm);
  // Copies, not references, as both are still needed after the session they came from has ended.
  const std::vector<PopulationSample> before = rec.history().Samples();
  const PerSpecies<SpeciesLedger> ledgers = rec.ledgers();
  wm->ShowAllMainPanels();  // leaving stops the run and keeps what it saw
  const std::string id = wm->GetAllWorlds()[0].worldId;
  wm->SaveCurrentWorld();
  // Read back from disk, so the checks below cover what was written and not what is still in
  // memory.
  const std::optional<EcosystemRecord> stored = DiskWorld(id).ecosystem;
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->samples, before);
  EXPECT_EQ(stored->ledgers, ledgers);
  EXPECT_GE(stored->worldTime, 61.0f);
  ASSERT_FALSE(stored->marks.empty());
  EXPECT_EQ(stored->marks[0].kind, HistoryMarkKind::VisitStarted);
  // The first mark is the first entry, at the very start of the world's time.
  EXPECT_FLOAT_EQ(stored->marks[0].time, 0);

  // A new process enters the world again: the history goes on from there.
  StartFresh();
  wm = Launch();
  wm->LoadWorld(id);
  Seconds(10);
  const EcosystemRecorder& again = Recorder(wm);
  std::vector<PopulationSample> after = again.history().Samples();
  // Ten seconds at one sample every two seconds add five to those loaded.
  ASSERT_EQ(after.size(), before.size() + 5);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  // The new run's first sample begins where the last stored one ended, so the time spent outside
  // the world leaves no gap in the history.
  EXPECT_FLOAT_EQ(after[before.size()].time, before.back().time + before.back().span);
  // The recent ledgers hold just what happened since this entry, so the stored total plus the
  // recent one must give the full one.
  EXPECT_EQ(OfSpecies(again.ledgers(), CreatureType::Green).killed,
            OfSpecies(ledgers, CreatureType::Green).killed +
                OfSpecies(again.RecentLedgers(), CreatureType::Green).killed);
  ASSERT_EQ(again.history().marks().size(), stored->marks.size() + 1);
  EXPECT_EQ(again.history().marks().back().kind, HistoryMarkKind::VisitStarted);
  // The second visit is marked at the world time that was stored, not at zero.
  EXPECT_FLOAT_EQ(again.history().marks().back().time, stored->worldTime);
}

// The net loss is the deaths less the hatchings in the window, and the time left is the count
// times the window over that loss. Green with 10 alive, 11 dead and 1 hatched in 60 seconds loses
// 10 a minute and has 60 seconds left; yellow with 5 alive and one dead has 300.
TEST(BalanceGauge, TimeToZeroIsTheCountOverTheNetLossRate) {
  struct Case {
    const char* what;
    PerSpecies<int32_t> counts;
    PerSpecies<SpeciesLedger> recent;
    // Seconds the ledgers cover. Under 20, as in the case with 19, no estimate is made; beyond a
    // minute just 60 count, so 4 alive and 2 dead give 120 seconds even with 600 here.
    float window;
    // Empty for a species that is not shrinking, or that has none left.
    PerSpecies<std::optional<float>> expected;
    std::optional<CreatureType> warned;
  };
  // The arguments follow the ledger's first fields; hatchings come first and are subtracted from
  // the other three.
  auto deaths = [](int hatched, int starved, int aged, int killed) {
    return SpeciesLedger{hatched, starved, aged, killed, 0, 0};
  };
  auto recent = [](SpeciesLedger red, SpeciesLedger green = {}, SpeciesLedger yellow = {}) {
    return PerSpecies<SpeciesLedger>{red, green, yellow};
  };
  const Case cases[] = {
      {"nothing died", {3, 20, 5}, recent({}), 60, {}, std::nullopt},
      {"as many hatched as died", {3, 20, 5}, recent(deaths(2, 1, 1, 0)), 60, {}, std::nullopt},
      {"red losing one a minute: three minutes left, on the edge",
       {3, 20, 5},
       recent(deaths(0, 1, 0, 0)),
       60,
       {180.0f, std::nullopt, std::nullopt},
       CreatureType::Red},
      {"green hunted, yellow slower: the soonest is named",
       {3, 10, 5},
       recent({}, deaths(1, 2, 0, 9), deaths(0, 1, 0, 0)),
       60,
       {std::nullopt, 60.0f, 300.0f},
       CreatureType::Green},
      {"a slow loss is no warning", {3, 20, 5}, recent({}, deaths(0, 1, 0, 0)), 60,
       {std::nullopt, 1200.0f, std::nullopt}, std::nullopt},
      {"the window counts only its last minute", {4, 20, 5}, recent(deaths(0, 2, 0, 0)), 600,
       {120.0f, std::nullopt, std::nullopt}, CreatureType::Red},
      {"too young a trend says nothing", {1, 20, 5}, recent(deaths(0, 5, 0, 0)), 19, {},
       std::nullopt},
      {"a species already gone has no time left", {0, 20, 5}, recent(deaths(0, 5, 0, 0)), 60,
       {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BalanceReading r = BalanceGauge::Read(c.counts, c.recent, c.window);
    for (size_t i = 0; i < 3; ++i) {
      // Stops the test on a mismatch, so that neither value is read below when one of them is
      // missing.
      ASSERT_EQ(r.timeToZero[i].has_value(), c.expected[i].has_value()) << i;
      if (c.expected[i]) {
        EXPECT_FLOAT_EQ(*r.timeToZero[i], *c.expected[i]) << i;
      }
    }
    ASSERT_EQ(r.warning.has_value(), c.warned.has_value());
    if (c.warned) {
      EXPECT_EQ(r.warning->species, *c.warned);
    }
  }
}

// Plays whole worlds and notes when the gauge first names the doomed species and when that species
// is gone. The warning has to come at least 20 seconds ahead, and no other species may be named
// before the end. The balanced world must pass without a warning and keep the species it started
// with.
TEST_F(EcosystemRecorderTest, TheGaugeWarnsInTimeOfEachSpeciesEndAndNotOfABalancedWorld) {
  struct Case {
    const char* what;
    StartCounts counts;
    size_t sizeRow;
    // Hunger given to the creatures of this species on the first frame,
    // spread from `hungerFrom` down by `hungerStep` (they last ate at
    // different times); none: as spawned.
    std::optional<CreatureType> staggered;
    float hungerFrom, hungerStep;
    std::optional<CreatureType> doomed;  // none: a world in balance
    float seconds;                       // how long it is watched
  };
  const Case cases[] = {
      {"a red pack with nothing to hunt starves", {10, 0, 0, 0}, 0, CreatureType::Red, 100, 9,
       CreatureType::Red, 240},
      {"green herd without trees under a red pack", {4, 14, 0, 0}, 1, CreatureType::Green, 100, 6,
       CreatureType::Green, 240},
      {"yellow swarm under a red pack, no eggs but their own", {4, 0, 14, 0}, 1,
       CreatureType::Yellow, 100, 6, CreatureType::Yellow, 240},
      {"a green herd among plenty of trees", {0, 8, 0, 12}, 0, std::nullopt, 0, 0, std::nullopt,
       240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    WorldManager* wm = EnterWith(c.counts, c.sizeRow);
    if (c.staggered) {
      // Gives each creature a different hunger so that they do not all starve in the same moment:
      // ten reds get 100, 91 and so on down to 19, fourteen greens or yellows 100 down to 22.
      float h = c.hungerFrom;
      for (Creature* cr : Living(*c.staggered)) {
        // Hunger must not fall below zero, should a case use more creatures or a larger step.
        cr->hunger = std::max(h, 0.0f);
        h -= c.hungerStep;
      }
    }
    const EcosystemRecorder& rec = Recorder(wm);
    // Set once, by the first warning that names the doomed species; a warning about another one
    // does not count as notice.
    std::optional<double> firstWarning;  // game seconds into the run
    std::optional<double> gone;
    std::optional<CreatureType> wronglyNamed;
    for (int frame = 1; frame <= static_cast<int>(c.seconds * 60); ++frame) {
      Engine::Step();
      const double t = frame / 60.0;
      if (const auto& w = rec.balance().warning) {
        if (c.doomed && w->species == *c.doomed && !firstWarning) firstWarning = t;
        // Until the doomed species is gone, it is the one the gauge names.
        if ((!c.doomed || !gone) && (!c.doomed || w->species != *c.doomed)) wronglyNamed = w->species;
      }
      // Checked after the warning, so a warning given in the very frame the last one dies is still
      // judged as before the end.
      if (c.doomed && !gone && CreatureManager::Instance()->GetCreatureCount(*c.doomed) == 0)
        gone = t;
    }
    if (!c.doomed) {
      // The text after the check is built only when the check fails, which is when there is a
      // species to name.
      EXPECT_FALSE(wronglyNamed) << "warned of " << ToString(*wronglyNamed);
      const std::array<int, 3> started{c.counts.red, c.counts.green, c.counts.yellow};
      for (CreatureType s : kAllCreatureTypes) {
        // A species that started with none cannot be expected to be alive, so only those present
        // at the start are checked.
        if (OfSpecies(started, s) > 0) {
          EXPECT_GT(CreatureManager::Instance()->GetCreatureCount(s), 0);
        }
      }
      // The checks below need a species that died out, which a balanced world does not have.
      continue;
    }
    ASSERT_TRUE(gone) << "the species did not die out";
    // Prints the times for whoever tunes the gauge; -1 stands for no warning at all.
    std::printf("  %s: first warned at %.1f s, gone at %.1f s\n", c.what,
                firstWarning.value_or(-1), *gone);
    ASSERT_TRUE(firstWarning) << "no warning before it died out at " << *gone;
    EXPECT_GE(*gone - *firstWarning, 20) << "warned at " << *firstWarning << ", gone at " << *gone;
    EXPECT_FALSE(wronglyNamed) << "named " << ToString(*wronglyNamed) << " first";
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr cuts off at the end of the text, so a text shorter than the prefix just compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view text, std::string_view suffix) {
  // The length is checked first because the subtraction is unsigned: a text shorter than the
  // suffix would give a huge start position, and substr would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// For each line (and each of its repeats) that starts with `prefix` and
// holds `before`, the number right after `before`.
std::vector<int> Numbers(const LifeStory& story, std::string_view prefix, std::string_view before) {
  std::vector<int> out;
  for (const StoryLine& l : story.lines()) {
    const size_t at = l.text.find(before);
    if (!StartsWith(l.text, prefix) || at == std::string::npos) continue;
    // Equal lines in a row are kept once with a repeat count, so the number is added once per
    // repeat; otherwise bites and wounds could differ in length. atoi stops at the first character
    // that is not a digit.
    for (int i = 0; i < l.repeats; ++i) out.push_back(std::atoi(l.text.c_str() + at + before.size()));
  }
  return out;
}

// Both runs start from the same numbers and last 40 seconds, so hunter and prey tell of the same
// hunt. What the hunter's story says the prey has left after each bite must match, in order, what
// the prey's own story says. The equal digests show that following has no effect on the
// simulation, without which the two stories could not be compared.
TEST_F(EcosystemRecorderTest, TheHuntersBitesAreThePreysWoundsAndFollowingChangesNothing) {
  // One world played twice, the camera on the hunter, then on its prey.
  struct Run {
    LifeStory story;
    uint64_t digest = 0;
    int64_t kills = 0;
  };
  auto play = [&](CreatureType followed) {
    StartFresh();
    WorldManager* wm = EnterWith({1, 1, 0, 0});
    EcosystemRecorder& rec = Recorder(wm);
    for (int frame = 0; frame < 60 * 40; ++frame) {
      // Asked anew each frame, since the followed creature may die; from then on nobody is
      // followed, and the story gathered so far is kept.
      rec.Follow(Living(followed).empty() ? nullptr : Living(followed).front());
      Engine::Step();
    }
    // The story is copied out, because the next run's fresh start ends the session that holds it.
    return Run{rec.story(), WorldDigest::Compute(), FoodChainStats::Counts().kills};
  };
  Run hunter = play(CreatureType::Red);
  Run prey = play(CreatureType::Green);
  EXPECT_EQ(hunter.digest, prey.digest) << "the world plays the same whoever is followed";
  ASSERT_FALSE(hunter.story.lines().empty());
  EXPECT_EQ(hunter.story.lines().front().text, "随种群一同来到这个世界");
  EXPECT_EQ(prey.story.lines().front().text, "随种群一同来到这个世界");
  const std::vector<int> bites = Numbers(hunter.story, "咬了绿色生物#", "一口，对方还剩 ");
  const std::vector<int> wounds = Numbers(prey.story, "被红色生物#", "咬了一口，还剩 ");
  // Two empty lists would be equal too, so a world without a single bite must not pass.
  ASSERT_FALSE(bites.empty()) << "the hunter never caught its prey: pick another world";
  EXPECT_EQ(bites, wounds);
  const bool killed = hunter.kills == 1;
  // The hunter's story has a kill line exactly when the food chain counted the kill. With one prey
  // in the world there can be one kill at most.
  EXPECT_EQ(killed, !Numbers(hunter.story, "捕杀了绿色生物#", "#").empty());
  if (killed) {
    EXPECT_TRUE(prey.story.ended);
    // The last line ends with the prey's age in seconds, which depends on the run, so only the
    // text around it is compared.
    const std::string& last = prey.story.lines().back().text;
    EXPECT_TRUE(StartsWith(last, "被红色生物#") && last.find("捕食，活了 ") != std::string::npos &&
                EndsWith(last, " 秒"))
        << last;
  }
}

TEST_F(EcosystemRecorderTest, AHatchlingsStoryStartsWithTheEggItCameFrom) {
  WorldManager* wm = EnterWith({0, 10, 0, 8});
  EcosystemRecorder& rec = Recorder(wm);
  // Until a green hatches; then the camera takes the newest one.
  Creature* hatchling = nullptr;
  for (int frame = 0; frame < 60 * 300 && !hatchling; ++frame) {
    // Taken before the step, so that a rise tells in which frame a green hatched.
    const int32_t before = OfSpecies(rec.ledgers(), CreatureType::Green).hatched;
    Engine::Step();
    // The registry lists creatures in the order they joined, so the last green is the one that has
    // just hatched.
    if (OfSpecies(rec.ledgers(), CreatureType::Green).hatched > before)
      hatchling = Living(CreatureType::Green).back();
  }
  ASSERT_TRUE(hatchling) << "nothing hatched in five minutes";
  rec.Follow(hatchling);
  // A creature followed from its first frame has one line so far, its origin.
  ASSERT_EQ(rec.story().lines().size(), 1u);
  const std::string& origin = rec.story().lines()[0].text;
  EXPECT_TRUE(StartsWith(origin, "从绿色生物#") && origin.find("在 ") != std::string::npos &&
              EndsWith(origin, " 产下的蛋中孵化"))
      << origin;
  // The line carries the time of hatching, which for a creature picked up in that same frame is
  // the world's time now.
  EXPECT_NEAR(rec.story().lines()[0].time, rec.worldTime(), 0.05);
  EXPECT_EQ(rec.story().subjectName, EcosystemRecorder::NameOf(*hatchling));
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

TEST(BalanceGauge, ASpeciesWithNoneLeftIsExtinctAndNeverPartOfABalance) {
  // Ledgers without a single event, so that extinction can follow from the counts alone and not
  // from a loss.
  const PerSpecies<SpeciesLedger> quiet{};
  struct Case {
    PerSpecies<int32_t> counts;
    PerSpecies<bool> extinct;
  };
  const Case cases[] = {{{3, 20, 5}, {false, false, false}},
                        {{0, 20, 5}, {true, false, false}},
                        {{4, 0, 0}, {false, true, true}},
                        {{0, 0, 0}, {true, true, true}}};
  for (const Case& c : cases) {
    const BalanceReading r = BalanceGauge::Read(c.counts, quiet, 60);
    EXPECT_EQ(r.extinct, c.extinct);
    EXPECT_EQ(r.anyExtinct(), c.extinct[0] || c.extinct[1] || c.extinct[2]);
  }
}

// Between readings the shown time runs down with the clock, and a fresh estimate replaces it when
// it is lower or far higher. From 120 at second 0 it falls to 110 at second 10 and 80 at second
// 40; at second 50 it would be 70, so the estimate of 30 takes over. At second 62 it would be 18,
// and 200 starts it again.
TEST(BalanceGauge, TheCountdownFallsWithTimeAndFollowsAChangedTrend) {
  // Keeps its state from one step to the next, so the order of the steps and their rising times
  // matter.
  BalanceGauge::Countdown countdown;
  // Index 0 is red; the other two stay empty, as for species that are not shrinking.
  auto reading = [](float redLeft) {
    BalanceReading r;
    r.timeToZero[0] = redLeft;
    return r;
  };
  struct Step {
    const char* what;
    double now;
    float fresh;  // the trend's own estimate at that moment
    float shown;
  };
  const Step steps[] = {
      {"the first estimate", 0, 120, 120},
      {"the same trend ten seconds on: ten seconds less", 10, 120, 110},
      {"and again", 40, 115, 80},
      {"a worse trend takes over at once", 50, 30, 30},
      {"a slightly better one does not lengthen it", 60, 25, 20},
      {"a much better trend starts again from it", 62, 200, 200},
      {"run out with the species still there: the fresh estimate", 300, 40, 40},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    BalanceReading r = reading(s.fresh);
    // Changes the reading in place: the time left becomes the shown one, and the warning is set
    // from it rather than from the fresh estimate.
    countdown.Apply(r, s.now);
    ASSERT_TRUE(r.timeToZero[0]);
    EXPECT_FLOAT_EQ(*r.timeToZero[0], s.shown);
    // The limit itself still warns. At second 62 the jump to 200 is judged by this same rule.
    ASSERT_EQ(r.warning.has_value(), s.shown <= BalanceGauge::kWarnWithin);
    if (r.warning) {
      EXPECT_FLOAT_EQ(r.warning->secondsLeft, s.shown);
    }
  }
  // A species that stops shrinking loses its countdown: the next decline
  // starts from its own estimate.
  BalanceReading calm;
  // An empty reading drops the stored countdown. Had it been kept, the 40 shown at second 300
  // would have run down to 20 by second 320.
  countdown.Apply(calm, 310);
  EXPECT_FALSE(calm.warning);
  BalanceReading again = reading(150);
  countdown.Apply(again, 320);
  EXPECT_FLOAT_EQ(*again.timeToZero[0], 150);
}

}  // namespace
}  // namespace vd
