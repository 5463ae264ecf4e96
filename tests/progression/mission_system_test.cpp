// The missions: progress read from the world every running frame, each
// reward paid once, the balance counts, the clock at 1x, 2x, 4x and paused,
// and the announcement the tutorial asks for.
#include "progression/mission_system.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"
#include "progression/progression_fixture.h"

namespace vd {
namespace {

constexpr double kFrame = 1.0 / 60;

class Missions : public test::ProgressionTest {
 protected:
  // Steps frames until `done` or `limit` game seconds, recording the game
  // time (from `from`) at which each mission completed.
  static std::map<std::string, double> CompletionTimes(const MissionSystem& m, double seconds,
                                                       double from) {
    std::map<std::string, double> at;
    size_t seen = m.completedMissions.size();
    const double until = Time::timeAsDouble() + seconds;
    while (Time::timeAsDouble() < until) {
      Engine::Step();
      for (; seen < m.completedMissions.size(); ++seen)
        at[m.completedMissions[seen].id] = Time::timeAsDouble() - from;
    }
    return at;
  }
  static std::vector<std::string> CompletedIds(const MissionSystem& m) {
    std::vector<std::string> ids;
    for (const auto& x : m.completedMissions) ids.push_back(x.id);
    return ids;
  }
};

TEST_F(Missions, TheTableIsEightMissionsWorth905Dna) {
  const auto table = MissionSystem::MissionTable();
  ASSERT_EQ(table.size(), 8u);
  int total = 0;
  for (const auto& m : table) {
    total += m.reward;
    EXPECT_EQ(m.currentValue, 0);
    EXPECT_FALSE(m.isCompleted);
  }
  EXPECT_EQ(total, 905);
  EXPECT_EQ(MissionSystem::TypeTag(MissionSystem::MissionType::BalanceEcosystem), "[平衡]");
  EXPECT_EQ(MissionSystem::TypeTag(static_cast<MissionSystem::MissionType>(42)), "[任务]");
}

TEST_F(Missions, EveryMissionCompletesOncePayingItsRewardOnce) {
  SetCounts(17, 17, 16);  // 50 alive, a spread of 1
  DNAManager* dna = QuietDna(50);
  MissionSystem* m = MakeMissions();
  Service<BreedingListener>::Get()->OnCreatureBred();  // what laying an egg does
  const double start = m->worldStartTime;
  Time::SetTimeScale(4);
  const auto at = CompletionTimes(*m, 310, start);
  // Those already reached complete at once, in list order; then the
  // timed ones. The balance count ticks once more than a second has passed
  // (every 15 or 16 frames of 1/15 s at 4x), and only "m004" ticks while
  // both are open, so "m007" needs 60 ticks in all.
  EXPECT_EQ(CompletedIds(*m), (std::vector<std::string>{"m001", "m002", "m003", "m005", "m008",
                                                        "m004", "m007", "m006"}));
  constexpr double kLongestTick = 16 * 4 * kFrame;
  EXPECT_GE(at.at("m004"), 30);
  EXPECT_LE(at.at("m004"), 30 * kLongestTick + kFrame);
  EXPECT_GE(at.at("m007"), 60);
  EXPECT_LE(at.at("m007"), 60 * kLongestTick + kFrame);
  EXPECT_GE(at.at("m007") - at.at("m004"), 30) << "it went on from the shared count";
  EXPECT_NEAR(at.at("m006"), 300, 5 * kFrame);
  EXPECT_FLOAT_EQ(dna->currentDNA, 50 + 905);
  for (const auto& x : m->activeMissions) EXPECT_TRUE(x.isCompleted) << x.id;

  // Paid once: nothing more however long the world runs.
  Seconds(60);
  EXPECT_EQ(m->completedMissions.size(), 8u);
  EXPECT_FLOAT_EQ(dna->currentDNA, 50 + 905);
}

TEST_F(Missions, TheBalanceMissionsShareOneCountThatTicksOnceASecond) {
  struct Case {
    int red, green, yellow;
    int m004After20, m007After20;  // both open: only the first ticks
    bool m004Done;                 // after 40 s
    int m007After40Min, m007After40Max;
  };
  // 61 frames a tick at 1x: 19 or 20 ticks in 20 s, 39 or 40 in 40 s.
  const Case cases[] = {
      // Spread 3, both limits hold: "m004" takes every tick up to its 30,
      // then "m007" goes on from the shared count.
      {10, 13, 12, 19, 0, true, 38, 40},
      // Spread 4: "m007" empties the shared count every frame, so "m004"
      // never gets past its first tick.
      {10, 14, 12, 1, 0, false, 0, 0},
      // Spread 6: neither limit holds.
      {10, 16, 12, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.red << "/" << c.green << "/" << c.yellow);
    SetCounts(c.red, c.green, c.yellow);
    QuietDna(0);  // a new visit: the world's balance handed over
    MissionSystem* m = MakeMissions();
    Frames(1);
    Seconds(20);
    EXPECT_NEAR(MissionOf(*m, "m004").currentValue, c.m004After20, c.m004After20 > 1 ? 1 : 0);
    EXPECT_EQ(MissionOf(*m, "m007").currentValue, c.m007After20);
    Seconds(20);
    EXPECT_EQ(MissionOf(*m, "m004").isCompleted, c.m004Done);
    if (!c.m004Done) {
      EXPECT_EQ(MissionOf(*m, "m004").currentValue, c.m004After20);
    }
    const int m007 = MissionOf(*m, "m007").currentValue;
    EXPECT_GE(m007, c.m007After40Min);
    EXPECT_LE(m007, c.m007After40Max);
    if (c.m004Done) {
      EXPECT_EQ(static_cast<float>(m007), m->balancedTime);
    }
    Destroy(m->gameObject());
    Frames(1);
  }
}

TEST_F(Missions, OneFrameBeyondEitherLimitEmptiesTheSharedCount) {
  SetCounts(10, 12, 11);
  MissionSystem* m = MakeMissions();
  Frames(1);
  Seconds(20);
  const int before = MissionOf(*m, "m004").currentValue;
  EXPECT_GE(before, 19);
  EXPECT_EQ(MissionOf(*m, "m007").currentValue, 0);
  SetCounts(10, 14, 11);  // spread 4 for one frame: "m007"'s limit is broken
  Frames(1);
  EXPECT_EQ(m->balancedTime, 0);
  EXPECT_EQ(MissionOf(*m, "m004").currentValue, before) << "shown until its next tick";
  SetCounts(10, 12, 11);
  Seconds(1.05);
  EXPECT_EQ(MissionOf(*m, "m004").currentValue, 1) << "counting again from the emptied count";
  SetCounts(10, 17, 11);  // spread 7
  Frames(1);
  EXPECT_EQ(MissionOf(*m, "m004").currentValue, 0);
  EXPECT_EQ(m->balancedTime, 0);
}

TEST_F(Missions, SurvivalTakesFiveGameMinutesAndAQuarterOfTheFramesAtFourTimesTheSpeed) {
  for (float scale : {1.0f, 2.0f, 4.0f}) {
    SCOPED_TRACE(scale);
    for (auto& list : frozen_) list.clear();
    StartFresh();
    MakeWorld(60, 60);
    MakeRegistry();
    SetCounts(1, 0, 0);
    QuietDna(0);
    MissionSystem* m = MakeMissions();
    Time::SetTimeScale(scale);
    Frames(1);  // the table comes with the first frame
    int frames = 1;
    while (!MissionOf(*m, "m006").isCompleted && frames < 20000) {
      Frames(1);
      ++frames;
    }
    EXPECT_NEAR(frames, 18000 / scale, 2);
    EXPECT_NEAR(Time::timeAsDouble() - m->worldStartTime, 300, scale * kFrame + 1e-6);
  }
}

TEST_F(Missions, APausedWorldAdvancesAndCompletesNothing) {
  SetCounts(3, 3, 3);
  DNAManager* dna = QuietDna(0);
  MissionSystem* m = MakeMissions();
  Frames(1);
  Seconds(10);
  const auto before = m->activeMissions;
  ASSERT_TRUE(m->completedMissions.empty());
  Time::SetTimeScale(0);
  // Reached while paused: DNA, an egg, ten creatures.
  dna->currentDNA = 100;
  Service<BreedingListener>::Get()->OnCreatureBred();
  SetCounts(4, 3, 3);
  Frames(60 * 100);
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].id);
    EXPECT_EQ(m->activeMissions[i].currentValue, before[i].currentValue);
    EXPECT_FALSE(m->activeMissions[i].isCompleted && !before[i].isCompleted);
  }
  EXPECT_FLOAT_EQ(dna->currentDNA, 100) << "no reward while paused";
  Time::SetTimeScale(1);
  Frames(1);
  EXPECT_EQ(CompletedIds(*m), (std::vector<std::string>{"m001", "m002", "m003"}));
  EXPECT_FLOAT_EQ(dna->currentDNA, 100 + 20 + 30 + 25);
}

TEST_F(Missions, NothingCompletesUntilTheWorldsOwnDnaIsHeldAndThenTheRewardsLandInIt) {
  // The manager outlives visits: it still holds the last world's balance.
  DNAManager* dna = QuietDna(1000);
  Seconds(5);
  SetCounts(4, 3, 3);
  MissionSystem* m = MakeMissions();
  Frames(12);
  EXPECT_TRUE(m->completedMissions.empty());
  EXPECT_EQ(MissionOf(*m, "m002").currentValue, 10) << "progress is shown meanwhile";
  EXPECT_EQ(MissionOf(*m, "m003").currentValue, 0) << "not the last world's DNA";
  dna->SetDNAData(5, {});  // this world's, handed over on entry
  Frames(1);
  EXPECT_EQ(CompletedIds(*m), (std::vector<std::string>{"m002"}));
  EXPECT_FLOAT_EQ(dna->currentDNA, 5 + 30);
}

TEST_F(Missions, TheDnaMissionReadsWhatIsHeldSoSpendingLowersIt) {
  SetCounts(1, 0, 0);
  DNAManager* dna = QuietDna(40);
  MissionSystem* m = MakeMissions();
  Frames(2);
  EXPECT_EQ(MissionOf(*m, "m003").currentValue, 40);
  ASSERT_TRUE(dna->SpendDNA(30));
  Frames(1);
  EXPECT_EQ(MissionOf(*m, "m003").currentValue, 10);
  dna->currentDNA = 49.9f;
  Frames(1);
  EXPECT_EQ(MissionOf(*m, "m003").currentValue, 49);
  EXPECT_FALSE(MissionOf(*m, "m003").isCompleted);
  LogCapture log;
  dna->currentDNA = 50;
  Frames(1);
  EXPECT_TRUE(MissionOf(*m, "m003").isCompleted);
  EXPECT_FLOAT_EQ(dna->currentDNA, 75);
  EXPECT_TRUE(log.Contains("任务完成: DNA收集者 - 奖励 25 DNA!"));
}

TEST_F(Missions, TheAnnouncementNamesTheFirstMissionOfTheListAndBuildsAnEmptyList) {
  QuietDna(0);
  MissionSystem* m = MakeMissions();
  LogCapture log;
  // Asked before the first frame: the table is built for it.
  m->GenerateNewMission();
  ASSERT_EQ(m->activeMissions.size(), 8u);
  EXPECT_TRUE(log.Contains("新任务: 初次繁殖 - 让任意生物繁殖1次"));
  EXPECT_EQ(m->lastAnnouncement(), "新任务: 初次繁殖");
  EXPECT_EQ(m->announcements(), 1u);
  SetCounts(1, 0, 0);
  Service<BreedingListener>::Get()->OnCreatureBred();
  Frames(2);
  EXPECT_EQ(m->activeMissions.size(), 8u) << "the first frame keeps the table it has";
  ASSERT_TRUE(MissionOf(*m, "m001").isCompleted);
  // Done or not, the first of the list; and no mission is added.
  m->GenerateNewMission();
  EXPECT_EQ(m->lastAnnouncement(), "新任务: 初次繁殖");
  EXPECT_EQ(m->announcements(), 2u);
  for (auto& x : m->activeMissions) x.isCompleted = true;
  m->GenerateNewMission();
  EXPECT_EQ(m->announcements(), 3u);
  EXPECT_EQ(m->activeMissions.size(), 8u);
}

TEST_F(Missions, ASecondSystemRemovesItselfAndTheFirstGoesOn) {
  MissionSystem* first = MakeMissions();
  LogCapture log;
  MakeMissions();
  Frames(1);
  EXPECT_EQ(MissionSystem::Instance(), first);
  EXPECT_EQ(FindObjectsOfType<MissionSystem>().size(), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "发现重复的MissionSystem，销毁新实例"));
  Destroy(first->gameObject());
  Frames(1);
  EXPECT_EQ(MissionSystem::Instance(), nullptr);
  EXPECT_TRUE(log.Contains("MissionSystem 销毁完成"));
}

}  // namespace
}  // namespace vd
