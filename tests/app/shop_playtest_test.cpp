// End to end: both shops and their rewarded videos, driven by playtest
// scripts through the real game binary, headless, with every outcome the
// desktop video provider can be told to give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/json.h"
#include "platform/storage.h"
#include "test_support.h"

namespace vd {
namespace {

// Keeps the last 4000 characters at most, so a failure message shows how the run ended; shorter
// output is returned whole.
std::string Tail(const std::string& s) {
  return s.substr(s.size() > 4000 ? s.size() - 4000 : 0);
}

// The shell starts in the temp folder, so screenshots saved under relative names land beside the
// save data. `extra` is pasted in unquoted and may hold several options. Standard error is merged
// into the output that the tests search.
test::CommandResult RunScript(const test::TempDir& dir, const char* script,
                              const std::string& extra) {
  return test::RunCommand(
      "cd " + dir.path() + " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
      VD_GAME_BINARY + " --headless --seed 1 --seconds 60 --data-dir " + dir.path() + " " + extra +
      " --script " + VD_SOURCE_DIR + "/tests/ui/scripts/" + script + " 2>&1");
}

// A missing file records a failure without stopping the test, and the caller then gets an empty
// object. Text that does not parse also gives an empty object, but records nothing here.
Json ReadJson(const std::string& path) {
  auto text = Storage::ReadText(path);
  EXPECT_TRUE(text) << path;
  return ParseJson(text.value_or("{}")).value_or(Json::object());
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". `text` must not be empty, as that would match at every position.
int Count(const std::string& output, const std::string& text) {
  int n = 0;
  for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
  return n;
}

TEST(ShopPlaytest, TheMainShopPaysOneHundredDiamondsForACompletedVideo) {
  test::TempDir dir;
  auto r = RunScript(dir, "shop_diamonds.txt", "--ads complete");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  // The 500 diamonds that a refused video leaves in place, plus the 100 paid.
  EXPECT_EQ(ReadJson(dir.path() + "/SaveSlots/savefile_slot1.json")["diamondCount"], 600);
  EXPECT_EQ(Count(r.output, "[AdManager] 奖励已发放 - 钻石: 100, DNA: 0"), 1);
  EXPECT_EQ(Count(r.output, "获得100钻石奖励"), 2) << "the log line and the panel's line";
  for (const char* shot : {"shop_video.png", "shop_paid.png"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + shot)) << shot;
}

// `outcome` is both the value for --ads and the test's name suffix; `told` is the text expected
// after the shop's own prefix.
struct Refusal {
  const char* outcome;
  const char* told;
};

class ShopRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(ShopRefused, TheMainShopPaysNothingAndSaysWhy) {
  test::TempDir dir;
  auto r = RunScript(dir, "shop_refused.txt", std::string("--ads ") + GetParam().outcome);
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_EQ(ReadJson(dir.path() + "/SaveSlots/savefile_slot1.json")["diamondCount"], 500);
  EXPECT_EQ(Count(r.output, "广告未完成，无奖励"), 1);
  EXPECT_EQ(Count(r.output, std::string("商城: ") + GetParam().told), 1);
  // This shorter text is also part of the payment line with amounts, so a payout of any size would
  // be counted.
  EXPECT_EQ(Count(r.output, "奖励已发放"), 0);
}

TEST_P(ShopRefused, TheWorldShopGrantsNoItemAndSaysWhyForEach) {
  test::TempDir dir;
  auto r =
      RunScript(dir, "world_shop_refused.txt", std::string("--red 3 --ads ") + GetParam().outcome);
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_EQ(Count(r.output, std::string("世界商店: ") + GetParam().told), 4);
  for (const char* granted : {"DNA奖励已发放", "生成奖励食物", "繁殖加速效果已激活", "成功生成了"})
    EXPECT_EQ(Count(r.output, granted), 0) << granted;
  // A bound, not an exact value: a granted reward adds 1000 by itself.
  EXPECT_LT(ReadJson(dir.path() + "/worlds.json")["worlds"][0]["currentDNA"].get<float>(), 1000);
}

// Each outcome runs against both shops, six tests in all. The suffix must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Outcomes, ShopRefused,
                         ::testing::Values(Refusal{"skip", "广告未看完，没有获得奖励"},
                                           Refusal{"fail", "广告播放出错，没有获得奖励"},
                                           Refusal{"none", "暂时没有可播放的广告，请稍后再试"}),
                         [](const auto& info) { return std::string(info.param.outcome); });

TEST(ShopPlaytest, EachWorldShopItemWorksThroughTheHud) {
  test::TempDir dir;
  auto r = RunScript(dir, "world_shop_items.txt", "--red 3 --ads complete");
  ASSERT_EQ(r.exitCode, 0) << Tail(r.output);
  EXPECT_EQ(Count(r.output, "DNA奖励已发放: +1000"), 1);
  // One log line per piece of food.
  EXPECT_EQ(Count(r.output, "生成奖励食物"), 50);
  EXPECT_EQ(Count(r.output, "繁殖加速效果已激活，持续30分钟"), 1);
  EXPECT_EQ(Count(r.output, "世界商店: 成功生成了50个生物：红色40个，绿色10个，黄色0个！"), 1);
  // The world left at the end was saved with its DNA and the new creatures.
  Json world = ReadJson(dir.path() + "/worlds.json")["worlds"][0];
  EXPECT_GE(world["currentDNA"].get<float>(), 1000);
  // The 40 red and 10 green just bought; creatures already living there may raise the number.
  EXPECT_GE(world["creatures"].size(), 50u);
  EXPECT_EQ(ReadJson(dir.path() + "/SaveSlots/savefile_slot1.json")["dnaCount"], 0)
      << "the account's DNA is not the world's";
  for (const char* shot : {"world_shop.png", "world_shop_allocation.png", "world_shop_done.png"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + shot)) << shot;
}

}  // namespace
}  // namespace vd
