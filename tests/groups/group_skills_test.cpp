// The skill effects that reach the groups of the living: herd_mentality and
// swarm_intelligence give groups and strengthen cohesion and alignment,
// vigilance_network widens what a herd watches, pack_hunting speeds up packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "group_fixture.h"
#include "progression/population_skill_manager.h"
#include "progression/species_skill_trees.h"

namespace vd {
namespace {

class GroupSkills : public test::GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    manager = GameObject::Create("PopulationSkillManager")->AddComponent<PopulationSkillManager>();
  }
  // The tree as a saved record with `id` at `level` loads it (and applies it).
  void Load(CreatureType type, const char* id, int level) {
    SkillTreeSaveData r;
    r.creatureType = type;
    r.unlockedSkillsList = {{id, true}};
    r.skillLevelsList = {{id, level}};
    manager->GetSkillTree(type)->LoadSaveData(r);
  }
  PopulationSkillManager* manager = nullptr;
};

TEST_F(GroupSkills, GroupSkillsGiveTheLivingGroupsAndRaiseTheirWeightsUpTo1) {
  struct Case {
    CreatureType type;
    const char* skill;
    const char* behavior;
    int level;
    float factor;
  };
  for (const Case& c : {Case{CreatureType::Green, "herd_mentality", "cohesion", 5, 1.2f},
                        Case{CreatureType::Yellow, "swarm_intelligence", "alignment", 4, 1.2f}}) {
    SCOPED_TRACE(c.skill);
    Creature* old = Frozen(c.type, {0, 0, 0});
    ASSERT_EQ(old->groupTuning(), nullptr);
    ASSERT_TRUE(manager->GetSkillTree(c.type)->UnlockSkill(c.skill));
    ASSERT_NE(old->groupTuning(), nullptr) << "the living get a group at the unlock";
    Creature* young = Frozen(c.type, {3, 0, 0});
    ASSERT_NE(young->groupTuning(), nullptr) << "and those born after it";
    Frames(1);  // the species behaviours register theirs
    old->groupTuning()->SetBehaviorWeight(c.behavior, 0.9f);
    young->groupTuning()->SetBehaviorWeight(c.behavior, 0.5f);
    Load(c.type, c.skill, c.level);
    EXPECT_FLOAT_EQ(*old->groupTuning()->BehaviorWeight(c.behavior), 1) << "0.9 x 1.2 stops at 1";
    EXPECT_FLOAT_EQ(*young->groupTuning()->BehaviorWeight(c.behavior), 0.5f * c.factor);
  }
}

TEST_F(GroupSkills, VigilanceNetworkWidensTheHerdsWatchAndPackHuntingSpeedsUpPacks) {
  Creature* before = Frozen(CreatureType::Green, {0, 0, 0});
  manager->GetSkillTree(CreatureType::Green)->UnlockSkill("herd_mentality");
  Creature* watcher = Frozen(CreatureType::Green, {1, 0, 0});
  Load(CreatureType::Green, "vigilance_network", 5);
  // The record names only vigilance_network: herd_mentality is locked again,
  // but the groups it gave stay.
  for (Creature* c : {before, watcher})
    EXPECT_FLOAT_EQ(CoordinatorOf(c)->detectionRadius, 21);  // 15 + 15 x 0.08 x 5
  // A predator 13 and 14 away, beyond the old 10, is now in sight; one 18
  // away is listed but farther than a herd watches.
  Creature* predator = Frozen(CreatureType::Red, {14, 0, 0});
  Creature* distant = Frozen(CreatureType::Red, {-18, 0, 0});
  Frames(1);
  RefreshAllNext();
  Frames(1);
  for (Creature* c : {before, watcher}) {
    EXPECT_EQ(BehaviorOf<GreenGroupBehavior>(c)->GetNearbyPredators(),
              std::vector<Creature*>{predator});
    const std::vector<Creature*> listed = CoordinatorOf(c)->GetNearbyCreatures();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), distant), 1);
  }

  // Pack hunting: speed from the base speed, by the group up to five.
  std::vector<Creature*> pack;
  ASSERT_TRUE(manager->GetSkillTree(CreatureType::Red)->UnlockSkill("pack_hunting"));
  for (int i = 0; i < 7; ++i) pack.push_back(Frozen(CreatureType::Red, {-20, 20 + static_cast<float>(i), 0}));
  Creature* alone = Frozen(CreatureType::Red, {20, 20, 0});
  Frames(1);
  RefreshAllNext();
  Frames(1);
  ASSERT_EQ(StateOf(pack[0])->GetGroupSize(), 7);
  ASSERT_TRUE(manager->GetSkillTree(CreatureType::Red)->UpgradeSkill("pack_hunting"));
  EXPECT_FLOAT_EQ(pack[0]->moveSpeed, 1 * (1 + 0.1f * 5)) << "level 2, five counted";
  EXPECT_FLOAT_EQ(alone->moveSpeed, 1) << "a group of one is no pack";
}

}  // namespace
}  // namespace vd
