// Skill effects measured in seeded worlds: what a level of a skill does to
// the creatures alive at that moment, read from how they move, how long they
// live and how much they can take, not from the fields the routine wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/game_object.h"
#include "platform/random.h"
#include "progression/species_skill_trees.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/game_config.h"
#include "simulation/geometry_creator.h"
#include "simulation/sim_fixture.h"

namespace vd {
namespace {

// The group layer is not part of this build: its coordinator is stood in for
// by one whose group has a fixed size and steers nowhere, so only the skill's
// own change shows in the creatures' steps.
class FixedSizeGroup : public Component, public GroupSteering, public GroupSignalSender {
 public:
  int size = 1;
  GroupState state = GroupState::Wandering;
  Vector3 TotalGroupInfluence() const override { return {}; }
  GroupState CurrentGroupState() const override { return state; }
  void SetGroupState(GroupState s) override { state = s; }
  int GroupSize() const override { return size; }
  void SendGroupSignal(GroupSignalType, Vector3, float) override {}
};

class FixedSizeGroups : public Component, public GroupBehaviorInstaller {
 public:
  int size = 1;
  void Awake() override { Service<GroupBehaviorInstaller>::Provide(this, this); }
  Installed Install(Creature& c) override {
    auto* g = c.gameObject()->AddComponent<FixedSizeGroup>();
    g->size = size;
    return {g, g, g};
  }
};

// The creature rules ask the species' own tree, as the skill manager does.
class TreesInPlay : public Component, public SkillTreeSource {
 public:
  PerSpecies<std::unique_ptr<PopulationSkillTree>> trees;
  void Awake() override {
    for (CreatureType s : kAllCreatureTypes) OfSpecies(trees, s) = PopulationSkillTree::Create(s);
    Service<SkillTreeSource>::Provide(this, this);
  }
  bool IsSkillUnlocked(CreatureType type, std::string_view id) const override {
    return IsSpecies(type) && OfSpecies(trees, type)->IsSkillUnlocked(std::string(id));
  }
  PopulationSkillTree& Of(CreatureType type) { return *OfSpecies(trees, type); }
};

class SkillEffectsInAWorld : public test::SimTest {
 protected:
  // A fresh seeded world, 80 by 80, with the registry and the three trees.
  void NewWorld(uint64_t seed) {
    StartFresh();
    Random::InitState(seed);
    MakeWorld(80, 80);
    MakeRegistry();
    trees = GameObject::Create("Trees")->AddComponent<TreesInPlay>();
  }
  // Raises a skill to `level`, one purchase at a time, as a player would.
  static void Raise(PopulationSkillTree& t, const std::string& id, int level) {
    if (!t.IsSkillUnlocked(id)) {
      ASSERT_TRUE(t.UnlockSkill(id)) << id;
    }
    while (t.GetSkillLevel(id) < level) ASSERT_TRUE(t.UpgradeSkill(id)) << id;
  }
  // Opens what `id` needs, each prerequisite at the level the node asks.
  static void OpenPrerequisites(PopulationSkillTree& t, const std::string& id) {
    const SkillNode* node = t.GetSkill(id);
    ASSERT_NE(node, nullptr) << id;
    for (const std::string& need : node->prerequisites) {
      OpenPrerequisites(t, need);
      Raise(t, need, std::max(node->requiredPrerequisiteLevel, t.GetSkillLevel(need)));
    }
  }
  // Fed and well: nothing sends them hunting, seeking food or away, so each
  // walks at its own move speed.
  static void Settle(const std::vector<Creature*>& creatures) {
    for (Creature* c : creatures) {
      c->hunger = 0;
      c->health = std::max(c->health, GameConfig::Instance().baseHealth);
    }
  }
  // The path each creature walks in `seconds` of game time, divided by the
  // time: its speed as the world sees it.
  static std::vector<float> MeasuredSpeeds(const std::vector<Creature*>& creatures,
                                           double seconds) {
    std::vector<float> walked(creatures.size(), 0);
    std::vector<Vector3> last;
    for (Creature* c : creatures) last.push_back(c->transform().position());
    const int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int f = 0; f < frames; ++f) {
      Frames(1);
      for (size_t i = 0; i < creatures.size(); ++i) {
        const Vector3 p = creatures[i]->transform().position();
        walked[i] += Vector3::Distance(p, last[i]);
        last[i] = p;
      }
    }
    for (float& w : walked) w /= static_cast<float>(seconds);
    return walked;
  }
  static std::vector<Creature*> Living(CreatureType type) {
    std::vector<Creature*> out;
    for (Creature* c : FindObjectsOfType<Creature>())
      if (c->creatureType == type && !c->isDead()) out.push_back(c);
    return out;
  }
  TreesInPlay* trees = nullptr;
};

// pack_hunting: a red hunter in a group walks at its base speed times
// 1 + 0.05 x level x the group's size (at most 5 counted); alone, or without
// a group, it keeps its pace; a later level sets the speed again from the base
// instead of multiplying it.
TEST_F(SkillEffectsInAWorld, PackHuntingSpeedsUpRedHuntersInGroupsByLevelAndSize) {
  struct Case {
    const char* what;
    bool groupLayer;
    int groupSize;
    int level;
    float factor;
  };
  const Case cases[] = {
      {"no group layer", false, 5, 10, 1},
      {"alone in its group", true, 1, 10, 1},
      {"a pair, level 2", true, 2, 2, 1.2f},
      {"five, level 3", true, 5, 3, 1.75f},
      {"eight count as five, level 10", true, 8, 10, 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWorld(7);
    if (c.groupLayer) GameObject::Create("Groups")->AddComponent<FixedSizeGroups>()->size = c.groupSize;
    PopulationSkillTree& red = trees->Of(CreatureType::Red);
    // Unlocked first: the hunters born after it get their group coordinator.
    Raise(red, "pack_hunting", 1);
    CreatureManager::Instance()->SpawnInitialCreatures(6, 6, 6, 4);
    Frames(1);
    const std::vector<Creature*> hunters = Living(CreatureType::Red);
    ASSERT_EQ(hunters.size(), 6u);
    Settle(hunters);
    const std::vector<float> before = MeasuredSpeeds(hunters, 1);
    Raise(red, "pack_hunting", c.level);
    Settle(hunters);
    const std::vector<float> after = MeasuredSpeeds(hunters, 1);
    for (size_t i = 0; i < hunters.size(); ++i) {
      SCOPED_TRACE(i);
      const float base = hunters[i]->GetBaseSpeed();
      EXPECT_NEAR(before[i], base, 1e-3f * base) << "unlocking alone changes no pace";
      EXPECT_NEAR(after[i], base * c.factor, 1e-3f * base * c.factor);
    }
    // Green and yellow creatures keep theirs.
    for (CreatureType other : {CreatureType::Green, CreatureType::Yellow}) {
      std::vector<Creature*> them = Living(other);
      Settle(them);
      const std::vector<float> speeds = MeasuredSpeeds(them, 0.5);
      for (size_t i = 0; i < them.size(); ++i)
        EXPECT_NEAR(speeds[i], them[i]->GetBaseSpeed(), 1e-3f * them[i]->GetBaseSpeed());
    }
  }
}

// evolutionary_adaptation at level L, for every yellow creature alive then:
// health x (1 + 0.13 L), speed x (1 + 0.8 x 0.13 L), lifespan x (1 + 0.6 x
// 0.13 L); each level in turn multiplies what the one before left; a yellow
// creature born afterwards, and every other species, are as before.
TEST_F(SkillEffectsInAWorld, EvolutionaryAdaptationStrengthensTheLivingYellowsByLevel) {
  struct Case {
    const char* what;
    std::vector<int> levels;  // the levels bought, in turn, with the creatures watching
    float health, speed, lifespan;
  };
  auto times = [](std::vector<int> levels, float share) {
    float f = 1;
    for (int l : levels) f *= 1 + share * 0.13f * static_cast<float>(l);
    return f;
  };
  const std::vector<Case> cases = {
      {"level 1", {1}, times({1}, 1), times({1}, 0.8f), times({1}, 0.6f)},
      {"levels 1 to 3 in turn", {1, 2, 3}, times({1, 2, 3}, 1), times({1, 2, 3}, 0.8f),
       times({1, 2, 3}, 0.6f)},
      {"levels 1 to 10 in turn", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       times({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1), times({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.8f),
       times({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.6f)},
  };
  constexpr float kShortLife = 6;  // seconds, so that the death comes within the test
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWorld(11);
    PopulationSkillTree& yellow = trees->Of(CreatureType::Yellow);
    // What the node needs first, before anyone watches: those skills have
    // effects of their own.
    OpenPrerequisites(yellow, "evolutionary_adaptation");
    CreatureManager::Instance()->SpawnInitialCreatures(0, 5, 5, 4);
    Frames(1);
    const std::vector<Creature*> yellows = Living(CreatureType::Yellow);
    const std::vector<Creature*> greens = Living(CreatureType::Green);
    ASSERT_EQ(yellows.size(), 5u);
    ASSERT_FALSE(greens.empty());
    Settle(yellows);
    std::vector<float> healthBefore(yellows.size());
    for (Creature* y : yellows) y->SetLifespan(kShortLife);
    const std::vector<float> paceBefore = MeasuredSpeeds(yellows, 0.5);
    for (size_t i = 0; i < yellows.size(); ++i) healthBefore[i] = yellows[i]->health;
    const float greenHealth = greens[0]->health;
    const float greenPace = greens[0]->moveSpeed;
    for (int level : c.levels) Raise(yellow, "evolutionary_adaptation", level);
    EXPECT_EQ(greens[0]->health, greenHealth) << "another species' skill";
    EXPECT_EQ(greens[0]->moveSpeed, greenPace);
    for (size_t i = 0; i < yellows.size(); ++i)
      EXPECT_NEAR(yellows[i]->health, healthBefore[i] * c.health, 1e-4f * healthBefore[i] * c.health)
          << i;
    Settle(yellows);
    const std::vector<float> paceAfter = MeasuredSpeeds(yellows, 0.5);
    for (size_t i = 0; i < yellows.size(); ++i)
      EXPECT_NEAR(paceAfter[i], paceBefore[i] * c.speed, 1e-3f * paceBefore[i] * c.speed) << i;
    // A yellow hatched now gets none of it.
    Creature* late = GeometryCreator::CreateCreature(CreatureType::Yellow, {0, 0, 0})
                         ->GetComponent<Creature>();
    EXPECT_EQ(late->health, GameConfig::Instance().baseHealth);
    EXPECT_EQ(late->moveSpeed, late->GetBaseSpeed());
    EXPECT_EQ(late->Lifespan(), GameConfig::Instance().creatureLifespan);
    // The watched ones die of age at the longer life, not at the short one.
    auto liveUntil = [&](double age) {
      while (Time::timeAsDouble() - yellows[0]->BirthTime() < age) {
        for (Creature* y : yellows) y->hunger = 0;
        Frames(1);
      }
    };
    const double longer = kShortLife * c.lifespan;
    liveUntil(kShortLife + 0.1);
    for (Creature* y : yellows) EXPECT_FALSE(y->isDead()) << "past the life it had before";
    liveUntil(longer - 0.05);
    for (Creature* y : yellows) EXPECT_FALSE(y->isDead()) << "just before its longer life ends";
    liveUntil(longer + 0.05);
    for (Creature* y : yellows) EXPECT_TRUE(y->isDead()) << "its longer life has ended";
  }
}

}  // namespace
}  // namespace vd
