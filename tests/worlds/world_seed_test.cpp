// World seeds: every world is made with one and keeps it, a record from
// before seeds gets one when entered, the command line's seed overrides it,
// and the same seed with the same choices plays the first minutes alike,
// whatever the game did before the world was entered.
#include <gtest/gtest.h>

#include "platform/random.h"
#include "simulation/world_digest.h"
#include "world_fixture.h"

namespace vd {
namespace {

using test::WorldManagerTest;
class WorldSeedTest : public WorldManagerTest {};

TEST_F(WorldSeedTest, EveryWorldIsMadeWithASeedItKeeps) {
  WorldManager* wm = Launch();
  ASSERT_TRUE(wm->GetAllWorlds()[0].worldSeed) << "the default world has one";
  std::optional<std::string> drawn = wm->CreateWorld("抽取", AvailableWorldSizes()[0], GameMode::Normal);
  std::optional<std::string> typed =
      wm->CreateWorld("输入", AvailableWorldSizes()[0], GameMode::Normal, UINT64_MAX);
  ASSERT_TRUE(drawn && typed);
  const uint64_t first = *wm->GetAllWorlds()[0].worldSeed;
  EXPECT_NE(*wm->registry().Find(*drawn)->worldSeed, first) << "each drawn seed is new";
  EXPECT_EQ(wm->registry().Find(*typed)->worldSeed, UINT64_MAX);
  EXPECT_EQ(DiskWorld(*typed).worldSeed, UINT64_MAX);
  EXPECT_EQ(DiskWorld(*drawn).worldSeed, wm->registry().Find(*drawn)->worldSeed);
  // Drawing seeds leaves the game's own stream where it was.
  Random::State before = Random::GetState();
  wm->registry().NewSeed();
  Random::State after = Random::GetState();
  EXPECT_TRUE(std::equal(std::begin(before.s), std::end(before.s), std::begin(after.s)));
}

TEST_F(WorldSeedTest, ARecordFromBeforeSeedsGetsOneWhenEnteredAndKeepsIt) {
  WorldManager* wm = Launch();
  wm->GetAllWorlds()[0].worldSeed.reset();
  const std::string id = EnterPlayedWorld(wm);
  ASSERT_TRUE(wm->GetCurrentWorld()->worldSeed);
  const uint64_t seed = *wm->GetCurrentWorld()->worldSeed;
  EXPECT_EQ(DiskWorld(id).worldSeed, seed);
  wm->ShowAllMainPanels();
  wm->LoadWorld(id);
  EXPECT_EQ(wm->GetCurrentWorld()->worldSeed, seed);
  EXPECT_EQ(wm->PlaySeed(), seed);
  wm->seedOverride = 99;
  EXPECT_EQ(wm->PlaySeed(), 99u) << "the command line's seed wins";
}

class SameSeed : public WorldManagerTest {
 protected:
  struct Choices {
    uint64_t processSeed;  // what the game was started with
    int drawsBefore;       // random draws the game made before the world
    std::string name;
    std::optional<uint64_t> worldSeed;
    std::optional<uint64_t> seedOverride;
  };
  // Creates a world as the wizard does, starts it with the dialog's default
  // numbers after the same second on the main screens, and plays it for
  // three minutes.
  uint64_t Play(const Choices& c) {
    StartFresh();
    Random::InitState(c.processSeed);
    WorldManager* wm = Launch();
    wm->seedOverride = c.seedOverride;
    for (int i = 0; i < c.drawsBefore; ++i) Random::value();
    Seconds(1);
    std::optional<std::string> id =
        wm->CreateWorld(c.name, AvailableWorldSizes()[0], GameMode::Normal, c.worldSeed);
    EXPECT_TRUE(id);
    wm->LoadWorld(*id);
    EXPECT_TRUE(onStart);
    onStart(3, 20, 5, 5);
    Seconds(180);
    return WorldDigest::Compute();
  }
};

TEST_F(SameSeed, TheSameSeedAndChoicesPlayTheFirstMinutesAlike) {
  const uint64_t a = Play({1, 0, "甲", 777, std::nullopt});
  EXPECT_EQ(Play({2, 5000, "乙", 777, std::nullopt}), a)
      << "another start of the game, another name, the same world";
  EXPECT_NE(Play({1, 0, "甲", 778, std::nullopt}), a) << "another seed, another world";
  EXPECT_EQ(Play({3, 17, "丙", 5, 777}), a) << "the command line's seed replaces the world's";
}

}  // namespace
}  // namespace vd
