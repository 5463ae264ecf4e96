// The surroundings generator: what it makes around the camera by zoom level,
// deterministically, boundedly, and never inside a running world.
#include "worlds/infinite_world_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/sim_fixture.h"
#include "simulation/species.h"
#include "simulation/tree.h"
#include "simulation/world_camera.h"

namespace vd {
namespace {

// The helpers are static and work on the engine's global state, so a test must pick its starting
// state with Make or MakeAtStartUp before it moves the camera. The two differ in whether a
// registry exists on the generator's first frame, and that decides whether it later makes scenery
// or starts a population of its own.
class GeneratorTest : public test::SimTest {
 protected:
  // The main screens after a 30 by 20 world was left: the generator was
  // made while the world ran (so it stood by), then the world's registry
  // went; a camera, no registry.
  static InfiniteWorldGenerator& Make(float size = 15) {
    // Half extents are 15 and 10; the tree bounds checked further down are derived from these.
    MakeWorld(30, 20)->running = false;
    Camera& cam = WorldCamera::GetOrCreateMain();
    WorldCamera::SetStartView(cam);
    cam.orthographicSize = size;
    // The registry has to exist before the generator's first frame. Without it the generator would
    // start its own world, as MakeAtStartUp shows, and the tests of the scenery would find a
    // registry in their way.
    CreatureManager* world = CreatureManager::GetOrCreate();
    auto* g = GameObject::Create("InfiniteWorldGenerator")->AddComponent<InfiniteWorldGenerator>();
    Frames(1);
    Destroy(world->gameObject());
    // One frame passes with the registry gone and the camera still, so a test starts with no
    // objects made.
    Frames(1);
    return *g;
  }
  // The main screens before any world: a camera of the main scene (size 5),
  // a current world that is not running, no registry.
  static InfiniteWorldGenerator& MakeAtStartUp() {
    MakeWorld(30, 20)->running = false;
    Camera& cam = WorldCamera::GetOrCreateMain();
    cam.orthographicSize = 5;
    auto* g = GameObject::Create("InfiniteWorldGenerator")->AddComponent<InfiniteWorldGenerator>();
    Frames(1);
    return *g;
  }
  static std::vector<Vector3> CreaturePositions() {
    std::vector<Vector3> out;
    for (Creature* c : FindObjectsOfType<Creature>())
      if (c->enabled()) out.push_back(c->transform().position());
    return out;
  }
  // Moves and zooms the main camera, then lets the generator react: 0.6 seconds is a little more
  // than the half second between moves in the panning test. Needs the main camera that Make or
  // MakeAtStartUp set up.
  static void MoveCamera(Vector2 to, float size) {
    Camera* cam = Camera::main();
    cam->transform().SetPosition({to.x, to.y, WorldCamera::kDepth});
    cam->orthographicSize = size;
    Seconds(0.6);
  }
  // Goes level by level in list order, so comparing two results also compares the order of
  // creation. References whose object is gone are skipped, which makes an empty result mean that
  // nothing is left alive.
  static std::vector<Vector3> Positions(const InfiniteWorldGenerator& g) {
    std::vector<Vector3> out;
    for (const auto& list : g.levelObjects)
      for (const Ref<GameObject>& r : list)
        if (GameObject* go = r.Get()) out.push_back(go->transform().position());
    return out;
  }
  // Counts through the engine's tags instead of the generator's lists, so an object that the
  // generator no longer tracks would still be counted. The species' names serve as the creatures'
  // tags.
  static size_t Tagged() {
    size_t n = GameObject::FindGameObjectsWithTag("Tree").size() +
               GameObject::FindGameObjectsWithTag("Egg").size() +
               GameObject::FindGameObjectsWithTag("Fruit").size();
    for (const SpeciesTraits& s : kSpecies) n += GameObject::FindGameObjectsWithTag(s.name).size();
    return n;
  }
};

// A size on a bound belongs to the level below it: 0.1 gives 0, 1 gives 1 and 10 gives 2. Sizes
// outside the range at either end, 500 and 0.001, both fall to level 3.
TEST_F(GeneratorTest, SizesMapToLevelsWithTheLowerLevelWinningAtABound) {
  const struct {
    float size;
    int level;
  } cases[] = {{0.05f, 0}, {0.1f, 0}, {0.5f, 1}, {1, 1}, {5, 2}, {10, 2}, {15, 3}, {100, 3},
               {500, 3}, {0.001f, 3}};
  for (auto c : cases) EXPECT_EQ(InfiniteWorldGenerator::LevelIndexOf(c.size), c.level) << c.size;
  const int counts[] = {1, 5, 10, 20};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(InfiniteWorldGenerator::TargetCount(k, 50), counts[k]);
}

TEST_F(GeneratorTest, AMoveAtSize15MakesTwentyTreesInsideTheLastWorld) {
  InfiniteWorldGenerator& g = Make(15);
  EXPECT_EQ(g.ObjectCount(), 0u) << "nothing before the camera moves";
  MoveCamera({9, 0}, 15);
  ASSERT_EQ(g.levelObjects[3].size(), 20u);
  for (const Ref<GameObject>& r : g.levelObjects[3]) {
    GameObject* tree = r.Get();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->tag(), "Tree");
    const Vector3 p = tree->transform().position();
    // In a world 30 wide, x stays within 15 - 2.5 = 12.5 of the centre; y likewise within 10 - 2.5
    // = 7.5. The small term absorbs float rounding.
    EXPECT_LE(std::fabs(p.x), 15 - 2.5f + 1e-4f);
    EXPECT_LE(std::fabs(p.y), 10 - 2.5f + 1e-4f);
    EXPECT_LE(Vector2::Distance({p.x, p.y}, {9, 0}), 100);
  }
}

TEST_F(GeneratorTest, LevelOneStaysShownAndTheOthersHideWhenTheZoomLeavesThem) {
  InfiniteWorldGenerator& g = Make(15);
  MoveCamera({0, 0.5f}, 0.5f);  // level 1: five creatures
  ASSERT_EQ(g.levelObjects[1].size(), 5u);
  MoveCamera({0, 0}, 5);  // level 2: ten trees
  ASSERT_EQ(g.levelObjects[2].size(), 10u);
  MoveCamera({0, 0}, 50);  // level 3
  // Get() is dereferenced without a check because leaving a level only deactivates its objects;
  // the lists must still refer to living ones.
  for (const Ref<GameObject>& r : g.levelObjects[1]) EXPECT_TRUE(r.Get()->activeSelf());
  for (const Ref<GameObject>& r : g.levelObjects[2]) EXPECT_FALSE(r.Get()->activeSelf());
  for (const Ref<GameObject>& r : g.levelObjects[3]) EXPECT_TRUE(r.Get()->activeSelf());
}

TEST_F(GeneratorTest, TheSameCameraStateGivesTheSameSurroundings) {
  std::vector<Vector3> first;
  {
    InfiniteWorldGenerator& g = Make(15);
    MoveCamera({3.25f, -2}, 0.5f);
    first = Positions(g);
  }
  // Wipes the first run's state. The inner scope has ended the first generator's reference by now,
  // and the positions were copied out, so nothing here refers to the old world.
  ResetAllState();
  InfiniteWorldGenerator& g = Make(15);
  MoveCamera({3.25f, -2}, 0.5f);
  EXPECT_EQ(Positions(g), first);
  // Guards the comparison above: two empty lists would be equal as well.
  ASSERT_EQ(first.size(), 5u);
  MoveCamera({-6, 4}, 0.5f);  // beyond 1.5 radii of level 1: all new
  EXPECT_NE(Positions(g), first) << "another place, other surroundings";
}

TEST_F(GeneratorTest, TenMinutesOfPanningKeepTheObjectsBoundedAndStill) {
  InfiniteWorldGenerator& g = Make(15);
  size_t most = 0, mostShown = 0;
  for (int step = 0; step < 10 * 60 * 2; ++step) {  // one move every half second
    const float t = static_cast<float>(step) * 0.05f;
    // The exponent swings between -1.5 and 1.7, so the size runs from about 0.03 to 50 and crosses
    // the bounds at 0.1, 1 and 10. Over the test t reaches 60, which is nearly three full swings.
    const float size = std::pow(10.0f, -1.5f + 3.2f * (0.5f + 0.5f * std::sin(t * 0.3f)));
    Camera* cam = Camera::main();
    // The path stays within 12 by 8 of the centre, inside the 30 by 20 world.
    cam->transform().SetPosition({12 * std::cos(t), 8 * std::sin(1.3f * t), WorldCamera::kDepth});
    cam->orthographicSize = size;
    Frames(30);
    most = std::max(most, g.ObjectCount());
    mostShown = std::max(mostShown, Tagged());
    // Eggs or fruit would mean that the scenery's creatures or trees had started to live like
    // those of a running world.
    ASSERT_EQ(GameObject::FindGameObjectsWithTag("Egg").size(), 0u);
    ASSERT_EQ(GameObject::FindGameObjectsWithTag("Fruit").size(), 0u);
  }
  EXPECT_LE(most, 1u + 5 + 10 + 20) << "each level holds its own count at most";
  // The peak is reached only if all four levels hold their full count at the same moment, hidden
  // ones included.
  EXPECT_EQ(most, 36u) << "every level was exercised";
  EXPECT_LE(mostShown, most) << "nothing shown is not the generator's";
}

TEST_F(GeneratorTest, TheFirstWorldsCountIsAThirdOfTheCreaturesForEachSpeciesAndAtLeastOne) {
  // Whole-number division, then a floor of one: 5 / 3 gives 1, while 0 / 3 gives 0 and is raised
  // to 1.
  const std::pair<int, int> cases[] = {{10, 3}, {30, 10}, {6, 2}, {5, 1}, {3, 1}, {0, 1}};
  for (auto [total, each] : cases)
    EXPECT_EQ(InfiniteWorldGenerator::InitialCountPerSpecies(total), each) << total;
}

TEST_F(GeneratorTest, WithNoRegistryOnItsFirstFrameItStartsAWorldOfItsOwnAndStandsBy) {
  // Made before the generator, so that it also catches what is logged on the generator's first
  // frame.
  LogCapture log;
  InfiniteWorldGenerator& g = MakeAtStartUp();
  CreatureManager* registry = CreatureManager::Instance();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(g.ownRegistry(), registry);
  EXPECT_EQ(registry->gameObject()->name(), "CreatureManager");
  EXPECT_TRUE(log.Contains("无限世界生成器初始化完成"));
  EXPECT_FALSE(log.Contains("辅助模式"));
  // 10 creatures give 3 of each species, and 5 trees. The camera's level was
  // filled first, and the population's start cleared it, as every start of
  // a population clears the world: no scenery is left.
  EXPECT_EQ(registry->RedCount(), 3);
  EXPECT_EQ(registry->GreenCount(), 3);
  EXPECT_EQ(registry->YellowCount(), 3);
  EXPECT_EQ(FindObjectsOfType<Tree>().size(), 5u);
  EXPECT_EQ(Positions(g).size(), 0u);
  // Its population lives: it walks.
  const std::vector<Vector3> at = CreaturePositions();
  ASSERT_EQ(at.size(), 9u);
  Seconds(1);
  EXPECT_NE(CreaturePositions(), at);
  // It stands by while its registry exists: a camera that moves far and
  // zooms out brings nothing.
  MoveCamera({20, 10}, 50);
  MoveCamera({-20, 0}, 0.5f);
  EXPECT_EQ(Positions(g).size(), 0u);
  EXPECT_EQ(FindObjectsOfType<Tree>().size(), 5u);
  // Only above zero, not nine: this population is alive and its number may change while the camera
  // moves.
  EXPECT_GT(registry->GetTotalCreatureCount(), 0);
}

TEST_F(GeneratorTest, AWorldEnteredTakesTheRegistryOverWithItsOwnPopulationOnly) {
  InfiniteWorldGenerator& g = MakeAtStartUp();
  CreatureManager* registry = CreatureManager::Instance();
  ASSERT_EQ(registry->GetTotalCreatureCount(), 9);
  // What a world's start does: the generator's objects go, the registry
  // (the one there is) starts the world's population.
  g.RemoveAll();
  // Red, green, yellow, trees. The four numbers differ from each other, so swapped arguments would
  // show in the counts below.
  CreatureManager::GetOrCreate()->SpawnInitialCreatures(2, 4, 1, 3);
  Frames(2);
  EXPECT_EQ(CreatureManager::Instance(), registry);
  EXPECT_EQ(g.ownRegistry(), nullptr) << "no longer the generator's";
  EXPECT_EQ(registry->RedCount(), 2);
  EXPECT_EQ(registry->GreenCount(), 4);
  EXPECT_EQ(registry->YellowCount(), 1);
  // Three, not eight: the five trees of the generator's own world were cleared by the new start.
  EXPECT_EQ(FindObjectsOfType<Tree>().size(), 3u);
  EXPECT_EQ(g.ObjectCount(), 0u);
}

TEST_F(GeneratorTest, ItsOwnPopulationDyingOutOnTheMainScreensIsNoGameOver) {
  LogCapture log;
  MakeAtStartUp();
  auto* world = FindObjectOfType<test::TestWorld>();
  for (Creature* c : FindObjectsOfType<Creature>()) c->Die();
  Frames(2);
  // Makes sure that the population really is gone, since otherwise the checks for no game over
  // would prove nothing.
  EXPECT_EQ(CreatureManager::Instance()->GetTotalCreatureCount(), 0);
  EXPECT_FALSE(world->isExtinct) << "no world was played";
  EXPECT_FALSE(log.Contains("游戏结束"));
  EXPECT_EQ(Time::timeScale(), 1) << "the main screens keep their clock";
}

TEST_F(GeneratorTest, NothingIsMadeWhileARegistryExistsAndItsObjectsGoWhenOneComes) {
  InfiniteWorldGenerator& g = Make(15);
  MoveCamera({5, 5}, 15);
  // The same place at another zoom, so two levels hold objects when the registry appears.
  MoveCamera({5, 5}, 0.5f);
  ASSERT_GT(g.ObjectCount(), 0u);
  CreatureManager::GetOrCreate();
  Frames(1);
  EXPECT_EQ(g.ObjectCount(), 0u);
  // The lists are empty after one frame; the tag lookup, which sees the objects themselves, is
  // checked one frame later.
  Frames(1);
  EXPECT_EQ(Tagged(), 0u) << "a world that starts now finds none of them";
  MoveCamera({-5, 0}, 15);
  EXPECT_EQ(g.ObjectCount(), 0u) << "standing by";
}

}  // namespace
}  // namespace vd
