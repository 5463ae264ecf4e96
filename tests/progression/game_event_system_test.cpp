// The random events: when they start and end on the game clock (paused, 1x,
// 4x), and what each one does to the world while it lasts and after it.
#include "progression/game_event_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"
#include "progression/progression_fixture.h"
#include "simulation/tree.h"
#include "simulation/world_digest.h"

namespace vd {
namespace {

constexpr double kFrame = 1.0 / 60;

struct Started {
  double at;  // game time
  EcoEventType type;
  int64_t frame;  // counted from the start of the watch
};
struct Ended {
  double at;
};

// Every start and end of the system's events over `frames` logic frames.
struct EventLog {
  std::vector<Started> starts;
  std::vector<Ended> ends;
};
EventLog Watch(const GameEventSystem& events, int frames) {
  EventLog log;
  uint64_t seen = events.eventsStarted();
  bool active = events.GetCurrentEvent() != nullptr;
  for (int64_t i = 1; i <= frames; ++i) {
    Engine::Step();
    const bool now = events.GetCurrentEvent() != nullptr;
    if (events.eventsStarted() != seen) {
      // An end and the next start can share a frame.
      if (active) log.ends.push_back({Time::timeAsDouble()});
      seen = events.eventsStarted();
      log.starts.push_back({Time::timeAsDouble(), events.GetCurrentEvent()->type, i});
    } else if (active && !now) {
      log.ends.push_back({Time::timeAsDouble()});
    }
    active = now;
  }
  return log;
}

class EventClock : public test::ProgressionTest {};

TEST_F(EventClock, EventsStartEveryThirtyToNinetySecondsOneAtATimeAndLastTheirDuration) {
  std::set<EcoEventType> seenTypes;
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    StartFresh();
    Random::InitState(seed);
    GameEventSystem* events = MakeEvents();
    const double made = Time::timeAsDouble();
    Time::SetTimeScale(4);  // the clock's rules are the same at every speed
    EventLog log = Watch(*events, 60 * 30 * 15);  // half an hour of game time
    ASSERT_GE(log.starts.size(), 15u);
    EXPECT_GE(log.starts[0].at - made, 30 - kFrame);
    EXPECT_LE(log.starts[0].at - made, 90 + 8 * kFrame);
    for (size_t i = 0; i < log.starts.size(); ++i) {
      const Started& s = log.starts[i];
      seenTypes.insert(s.type);
      EXPECT_NE(s.type, EcoEventType::Migration);
      if (i >= log.ends.size()) break;
      const double lasted = log.ends[i].at - s.at;
      const float duration = EventOf(*events, s.type).duration;
      EXPECT_GE(duration, 20);
      EXPECT_LE(duration, 40);
      EXPECT_NEAR(lasted, duration, 4 * kFrame) << i;
      if (i + 1 < log.starts.size()) {
        // Never two at once; the next comes 30 to 90 s after this start, or
        // at this one's end when that was later.
        EXPECT_GE(log.starts[i + 1].at, log.ends[i].at);
        const double gap = log.starts[i + 1].at - s.at;
        EXPECT_GE(gap, 30 - kFrame) << i;
        EXPECT_LE(gap, std::max(90.0, lasted) + 8 * kFrame) << i;
      }
    }
  }
  // Every event of the table came up.
  EXPECT_EQ(seenTypes.size(), 7u);
}

TEST_F(EventClock, AtFourTimesTheSpeedTheSameEventsComeInAQuarterOfTheFrames) {
  auto run = [&](float scale) {
    StartFresh();
    Random::InitState(77);
    GameEventSystem* events = MakeEvents();
    Time::SetTimeScale(scale);
    return Watch(*events, static_cast<int>(60 * 600 / scale));  // ten game minutes
  };
  const EventLog normal = run(1);
  const EventLog fast = run(4);
  ASSERT_GE(normal.starts.size(), 5u);
  ASSERT_EQ(fast.starts.size(), normal.starts.size());
  for (size_t i = 0; i < normal.starts.size(); ++i) {
    SCOPED_TRACE(i);
    // The same draws; each start lands on the first frame past its time, a
    // 4x frame being four times as long, and the next is counted from it.
    const double slack = static_cast<double>(i + 1) * 5 * kFrame;
    EXPECT_EQ(fast.starts[i].type, normal.starts[i].type);
    EXPECT_NEAR(fast.starts[i].at, normal.starts[i].at, slack);
    EXPECT_NEAR(static_cast<double>(fast.starts[i].frame),
                static_cast<double>(normal.starts[i].frame) / 4, slack * 60);
  }
}

TEST_F(EventClock, APausedWorldStartsNoEventAndHoldsTheActiveOne) {
  GameEventSystem* events = MakeEvents();
  Frames(1);
  Time::SetTimeScale(0);
  Frames(60 * 200);
  EXPECT_EQ(events->eventsStarted(), 0u);

  // An overdue start waits for the clock too.
  events->nextEventTime = Time::timeAsDouble() - 1;
  Frames(60);
  EXPECT_EQ(events->eventsStarted(), 0u);
  Time::SetTimeScale(1);
  Frames(1);
  ASSERT_EQ(events->eventsStarted(), 1u);

  const float left = events->GetEventTimeRemaining();
  Time::SetTimeScale(0);
  Frames(60 * 100);
  EXPECT_FLOAT_EQ(events->GetEventTimeRemaining(), left);
  EXPECT_NE(events->GetCurrentEvent(), nullptr);
}

TEST_F(EventClock, TheNextEventCanFollowFiveSecondsAfterTheEndOrAtOnce) {
  struct Case {
    const char* name;
    double interval;      // drawn for the next start, from the forced start
    double expectedWait;  // from the end to the next start
  };
  const Case cases[] = {{"interval 30 after a 25-second event", 30, 5},
                        {"a start that fell due during the event", 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartFresh();
    GameEventSystem* events = MakeEvents();
    Frames(1);
    events->StartEvent(EventOf(*events, EcoEventType::Predation));
    events->nextEventTime = Time::timeAsDouble() + c.interval;
    EventLog log = Watch(*events, 60 * 40);
    ASSERT_EQ(log.ends.size(), 1u);
    ASSERT_EQ(log.starts.size(), 1u);
    EXPECT_NEAR(log.starts[0].at - log.ends[0].at, c.expectedWait, 2 * kFrame);
  }
}

TEST_F(EventClock, StartAndEndAreLoggedAndTheSameEventMayComeTwiceInARow) {
  GameEventSystem* events = MakeEvents();
  Frames(1);
  LogCapture log;
  const auto& disease = EventOf(*events, EcoEventType::Disease);
  events->StartEvent(disease);
  events->StartEvent(disease);
  EXPECT_EQ(events->eventsStarted(), 2u);
  EXPECT_TRUE(log.Contains("事件开始: 疾病爆发 - 生物健康下降更快！"));
  EXPECT_TRUE(log.Contains("事件结束: 疾病爆发"));
  EXPECT_FLOAT_EQ(events->GetEventTimeRemaining(), 20);
}

// ---------------------------------------------------------------- effects

class EventEffects : public test::ProgressionTest {
 protected:
  static float StepSpeed(Creature* c) {
    c->hunger = 0;  // wandering, not hunting
    const Vector3 from = c->transform().position();
    Frames(1);
    return Vector3::Distance(c->transform().position(), from) / Time::deltaTime();
  }
  static Creature* Wanderer(CreatureType type, Vector3 at) {
    Creature* c = test::Spawn(type, at);
    c->hunger = 0;
    return c;
  }
  static int GrownOver(Tree* tree, double seconds) {
    const int before = tree->currentFruits;
    Seconds(seconds);
    return tree->currentFruits - before;
  }
};

TEST_F(EventEffects, AHarvestHalvesEveryTreesGrowthTimeWhileItLastsPlantedOrNot) {
  GameEventSystem* events = MakeEvents();
  Tree* old = GeometryCreator::CreateTree({-10, 0, 0})->GetComponent<Tree>();
  old->maxFruits = 1000;
  Frames(1);
  events->nextEventTime = 1e9;
  events->StartEvent(EventOf(*events, EcoEventType::FoodAbundance));
  Tree* planted = GeometryCreator::CreateTree({10, 0, 0})->GetComponent<Tree>();
  planted->maxFruits = 1000;
  Frames(1);
  for (Tree* t : {old, planted}) {
    EXPECT_FLOAT_EQ(t->EffectiveGrowTime(), 2.5f);
    EXPECT_FLOAT_EQ(t->fruitGrowTime, 5);
  }
  // 29 s of the 30: a fruit every 2.5 s, for both.
  EXPECT_NEAR(GrownOver(old, 25), 10, 1);
  planted->currentGrowTime = 0;
  EXPECT_EQ(GrownOver(planted, 4), 1);
  Seconds(1.1);
  ASSERT_EQ(events->GetCurrentEvent(), nullptr);
  // After it, both are back to their own five seconds, neither slower.
  for (Tree* t : {old, planted}) {
    EXPECT_FLOAT_EQ(t->EffectiveGrowTime(), 5);
    EXPECT_FLOAT_EQ(t->fruitGrowTime, 5);
    t->currentGrowTime = 0;
  }
  EXPECT_EQ(GrownOver(old, 25.5), 5);
  EXPECT_EQ(GrownOver(planted, 1), 0);
}

TEST_F(EventEffects, HuntingSeasonSpeedsUpPredatorsBornBeforeOrDuringAndLeavesThemAsTheyWere) {
  GameEventSystem* events = MakeEvents();
  Creature* before = Wanderer(CreatureType::Red, {-20, -10, 0});
  Creature* green = Wanderer(CreatureType::Green, {20, 10, 0});
  Frames(1);
  events->nextEventTime = 1e9;
  EXPECT_NEAR(StepSpeed(before), 1, 1e-3);

  events->StartEvent(EventOf(*events, EcoEventType::Predation));
  Creature* during = Wanderer(CreatureType::Red, {-20, 10, 0});
  Frames(1);
  EXPECT_NEAR(StepSpeed(before), 1.8, 1e-3);
  EXPECT_NEAR(StepSpeed(during), 1.8, 1e-3);
  EXPECT_NEAR(StepSpeed(green), 1, 1e-3) << "prey keeps its pace";

  // A speed level bought during the season: its speed, and the season on top.
  DNAManager* dna = DNAManager::GetOrCreate();
  PerSpecies<SpeciesLevels> levels{};
  OfSpecies(levels, CreatureType::Red).speedLevel = 1;
  dna->SetDNAData(0, levels);
  EXPECT_NEAR(StepSpeed(before), 1.2 * 1.8, 1e-3);

  for (int half = 0; half < 2; ++half) {
    for (Creature* c : {before, during}) c->hunger = 0;  // no hunt sets a speed of its own
    Seconds(12.5);
  }
  ASSERT_EQ(events->GetCurrentEvent(), nullptr);
  // Nobody is left slower than their own speed: not the one born during
  // the season, not the one levelled up during it.
  EXPECT_NEAR(StepSpeed(before), 1.2, 1e-3);
  EXPECT_NEAR(StepSpeed(during), 1.2, 1e-3);
  EXPECT_NEAR(StepSpeed(green), 1, 1e-3);
}

TEST_F(EventEffects, EpidemicHarmonyAndBreedingSeasonActOnlyWhileTheyLast) {
  SetCounts(1, 0, 0);  // the world lives on when a measured creature goes
  GameEventSystem* events = MakeEvents();
  Frames(1);
  events->nextEventTime = 1e9;
  struct Case {
    EcoEventType type;
    const char* what;
    std::function<float(Creature&)> measure;  // over one second
    float during, after;
  };
  auto healthLost = [](Creature& c) {
    c.hunger = 150;
    c.health = 100;
    Seconds(1);
    return 100 - c.health;
  };
  auto hungerGained = [](Creature& c) {
    c.hunger = 0;
    Seconds(1);
    return c.hunger;
  };
  auto chance = [](Creature& c) { return c.BreedingChance() / 0.002f; };
  const Case cases[] = {
      {EcoEventType::Disease, "health lost by a starving creature", healthLost, 4.5f, 3},
      {EcoEventType::Harmony, "hunger gained", hungerGained, 0.3f, 0.6f},
      {EcoEventType::BabyBoom, "breeding chance per frame (x0.002)", chance, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Creature* green = test::Spawn(CreatureType::Green, {0, 0, 0});
    Frames(1);
    const GameEventSystem::GameEvent& e = EventOf(*events, c.type);
    events->StartEvent(e);
    EXPECT_NEAR(c.measure(*green), c.during, 0.02f);
    green->hunger = 0;
    green->health = 100;
    Seconds(e.duration + 0.1);
    ASSERT_EQ(events->GetCurrentEvent(), nullptr);
    EXPECT_NEAR(c.measure(*green), c.after, 0.02f);
    green->Die();
  }
}

TEST_F(EventEffects, EvolutionDoublesDnaIncomeForItsOwnDurationOnly) {
  DNAManager* dna = DNAManager::GetOrCreate();
  SetCounts(0, 20, 0);  // twenty that neither breed nor die
  GameEventSystem* events = MakeEvents();
  Frames(2);
  events->nextEventTime = 1e9;
  auto rateOver = [&](double seconds) {
    const float from = dna->currentDNA;
    Seconds(seconds);
    return (dna->currentDNA - from) / seconds;
  };
  EXPECT_NEAR(rateOver(5), 2, 0.25);
  const GameEventSystem::GameEvent& evolution = EventOf(*events, EcoEventType::Evolution);
  events->StartEvent(evolution);
  EXPECT_NEAR(rateOver(10), 4, 0.25);
  // Drawn again at once: the first bonus stops with its own event, so the
  // income is still doubled, not tripled.
  events->StartEvent(evolution);
  EXPECT_NEAR(rateOver(10), 4, 0.25);
  Seconds(31);
  ASSERT_EQ(events->GetCurrentEvent(), nullptr);
  EXPECT_NEAR(rateOver(5), 2, 0.25);
}

TEST_F(EventEffects, ADroughtIsAnnouncedAndChangesNothingInTheWorld) {
  // The same seeded world for 20 s with no event, a drought and a harvest;
  // the system is made in every run, so all three draw alike.
  auto digestWith = [&](std::optional<EcoEventType> type) {
    SpawnSeededWorld(9);
    GameEventSystem* events = MakeEvents();
    Frames(1);
    events->nextEventTime = 1e9;
    LogCapture log;
    if (type) events->StartEvent(EventOf(*events, *type));
    Seconds(20);
    if (type == EcoEventType::Drought) {
      EXPECT_TRUE(log.Contains("事件开始: 干旱来袭 - 食物变得稀少..."));
      EXPECT_NE(events->GetCurrentEvent(), nullptr);
    }
    return WorldDigest::Compute();
  };
  const uint64_t none = digestWith(std::nullopt);
  EXPECT_EQ(digestWith(EcoEventType::Drought), none);
  EXPECT_NE(digestWith(EcoEventType::FoodAbundance), none) << "the comparison can tell";
}

TEST_F(EventEffects, WithoutTheSystemNoEffectIsLeft) {
  GameEventSystem* events = MakeEvents();
  Frames(1);
  events->StartEvent(EventOf(*events, EcoEventType::Harmony));
  EXPECT_TRUE(Service<EcoEventSource>::Get()->ActiveEffectStrength(EcoEventType::Harmony));
  Destroy(events->gameObject());
  Frames(1);
  EXPECT_EQ(Service<EcoEventSource>::Get(), nullptr);
  EXPECT_EQ(GameEventSystem::Instance(), nullptr);
}

}  // namespace
}  // namespace vd
