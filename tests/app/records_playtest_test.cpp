// End to end: the record panel's figures after a visit are the game's own,
// as the save files and the log tell them (run with --seed 1, at 4x).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/json.h"
#include "platform/storage.h"
#include "playtest_run.h"

namespace vd {
namespace {

std::optional<Json> ReadJson(const std::string& path) {
  auto text = Storage::ReadText(path);
  return text ? ParseJson(*text) : std::nullopt;
}

// Sums the number that follows `marker` on every line holding `line`
// (`line` empty: every line), and counts those lines.
double SumOf(const std::string& out, const std::string& line, const std::string& marker,
             int* count = nullptr) {
  double sum = 0;
  int n = 0;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (!line.empty() && l.find(line) == std::string::npos) continue;
    const size_t at = l.find(marker);
    if (at == std::string::npos) continue;
    sum += std::stod(l.substr(at + marker.size()));
    ++n;
  }
  if (count) *count = n;
  return sum;
}

TEST(RecordsPlaytest, AfterAVisitTheRecordPanelShowsTheWorldsOwnFigures) {
  test::TempDir dir;
  auto r = test::RunPlaytest(dir, "records_after_visit.txt",
                             "--seed 1 --red 3 --green 20 --yellow 5 --trees 5");
  ASSERT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
  auto account = ReadJson(dir.path() + "/SaveSlots/savefile_slot1.json");
  auto registry = ReadJson(dir.path() + "/worlds.json");
  ASSERT_TRUE(account && registry);
  const Json& rec = (*account)["playerRecords"];
  const Json& world = (*registry)["worlds"][0];

  EXPECT_EQ(rec["maxCreaturesAlive"].get<int>(), world["maxCreaturesAlive"].get<int>());
  EXPECT_GT(rec["maxCreaturesAlive"].get<int>(), 0);
  EXPECT_FLOAT_EQ(rec["totalPlayTime"].get<float>(), world["totalPlayTime"].get<float>());
  EXPECT_FLOAT_EQ(rec["longestWorldPlayTime"].get<float>(), world["totalPlayTime"].get<float>());
  EXPECT_GT(rec["totalPlayTime"].get<float>(), 20);
  int hatched = 0;
  for (const char* species : {"redLedger", "greenLedger", "yellowLedger"})
    hatched += world["ecosystem"][species]["hatched"].get<int>();
  EXPECT_EQ(rec["eggsHatched"].get<int>(), hatched);
  EXPECT_GT(hatched, 0) << "the visit is long enough (at 4x) for eggs to hatch";
  int missions = 0;
  const double rewards = SumOf(r.output, "任务完成: ", " - 奖励 ", &missions);
  EXPECT_EQ(rec["missionsCompleted"].get<int>(), missions);
  EXPECT_GT(missions, 0);
  int collections = 0;
  const double collected = SumOf(r.output, "", "DNA收集: +", &collections);
  // Each collection is logged to a tenth; the seed's first event is no
  // evolution, which would add income the log does not show.
  EXPECT_NEAR(rec["dnaEarned"].get<double>(), collected + rewards, 0.05 * collections + 0.5);
  EXPECT_EQ(rec["worldsCreated"].get<int>(), 0)
      << "the first world is the game's, not the player's";
  EXPECT_EQ(rec["adsWatched"].get<int>(), 0);

  // The panel reads them, in its own units.
  const std::string want[] = {
      "最高生物数量：<color=#FF6B6B><b>" + std::to_string(rec["maxCreaturesAlive"].get<int>()) +
          " 只",
      "最长存活时间：<color=#4ECDC4><b>" +
          std::to_string(static_cast<int>(rec["longestWorldPlayTime"].get<float>())) + " 秒",
      "成功繁殖次数：<color=#45B7D1><b>" + std::to_string(hatched) + " 次",
      "完成任务数量：<color=#DDA0DD><b>" + std::to_string(missions) + " 个",
      "获得DNA总量：<color=#98D8C8><b>" +
          std::to_string(static_cast<int>(rec["dnaEarned"].get<float>())) + " 点",
      "总游戏时长：<color=#96CEB4><b>0.0 小时"};
  for (const std::string& w : want) EXPECT_NE(r.output.find(w), std::string::npos) << w;
}

}  // namespace
}  // namespace vd
