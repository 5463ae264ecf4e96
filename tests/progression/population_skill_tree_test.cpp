// The skill trees: prices, the unlock rule, purchases through the manager
// with the trees written to the world file, the load, and the effects on
// the living creatures.
#include "progression/population_skill_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage.h"
#include "progression/dna_manager.h"
#include "progression/species_skill_trees.h"
#include "simulation/creature.h"
#include "test_support.h"

namespace vd {
namespace {

// The price table runs on plain nodes with no tree or engine. Each row holds a layer, its base
// price, the unlock price, the upgrade prices at levels 1 and 9, and the total for taking the
// skill from locked to level 10. For layer 1 the total is 10 to unlock plus nine upgrades
// averaging (150 + 550) / 2 = 350, so 10 + 3150 = 3160.
TEST(SkillPrices, UnlockAndUpgradeByLayer) {
  struct Case {
    int layer;
    float base, unlock, first, last, whole;
  };
  for (const Case& c : {Case{1, 10, 10, 150, 550, 3160}, Case{2, 100, 100, 1250, 3250, 20350},
                        Case{3, 1000, 1000, 11000, 19000, 136000},
                        Case{4, 10000, 10000, 104000, 136000, 1090000},
                        Case{5, 100000, 100000, 1015000, 1135000, 9775000}}) {
    SCOPED_TRACE(c.layer);
    SkillNode n("x", "x", "x", c.layer, c.base);
    EXPECT_EQ(n.baseDNACost, c.unlock);
    EXPECT_EQ(PopulationSkillTree::GetUpgradeCost(n, 1), c.first);
    EXPECT_EQ(PopulationSkillTree::GetUpgradeCost(n, 9), c.last);
    double whole = n.baseDNACost;
    // The level passed in is the one being left, so levels 1 to 9 make nine upgrades and end at
    // level 10, the cap. Going on to l = 10 would count a purchase that UpgradeSkill refuses.
    for (int l = 1; l < 10; ++l) whole += PopulationSkillTree::GetUpgradeCost(n, l);
    EXPECT_EQ(whole, c.whole);
  }
  for (CreatureType s : kAllCreatureTypes) {
    auto tree = PopulationSkillTree::Create(s);
    double all = 0;
    for (const auto& [id, n] : tree->GetAllSkills()) {
      all += n.baseDNACost;
      for (int l = 1; l < 10; ++l) all += PopulationSkillTree::GetUpgradeCost(n, l);
    }
    // With the layer totals above, 2 x 3160 + 2 x 20350 + 2 x 136000 + 2 x 1090000 + 9775000 =
    // 12274020. The sum is the same for every species, so a price or layer changed in one tree
    // fails here under that species' name.
    EXPECT_EQ(all, 12274020) << ToString(s);
    EXPECT_EQ(tree->GetAllSkills().size(), 9u);
  }
}

class SkillTreeTest : public test::EngineTest {
 protected:
  // Raises a skill to `level` with no DNA manager (nothing charged).
  static void Raise(PopulationSkillTree& t, const std::string& id, int level) {
    // Unlocking puts a skill at level 1, and the loop buys the rest. The prerequisites must
    // already be met, and a level at or below the current one changes nothing. A failed ASSERT
    // returns from this helper only: it stops the loop from spinning on a refused upgrade, but the
    // calling test carries on.
    if (!t.IsSkillUnlocked(id)) {
      ASSERT_TRUE(t.UnlockSkill(id)) << id;
    }
    while (t.GetSkillLevel(id) < level) ASSERT_TRUE(t.UpgradeSkill(id)) << id;
  }
};

// Each refusal is paired with the raise that lifts it. hunting_formation opens when pack_hunting
// goes from 2 to 3. For coordinated_attack, pack_hunting at 7 is not enough while
// hunting_formation stands at 5; raising the latter to 7 opens it.
TEST_F(SkillTreeTest, PrerequisitesMustAllReachTheirLevel) {
  auto red = PopulationSkillTree::Create(CreatureType::Red);
  EXPECT_FALSE(red->CanUnlockSkill("hunting_formation"));
  Raise(*red, "pack_hunting", 2);
  EXPECT_FALSE(red->CanUnlockSkill("hunting_formation"));
  Raise(*red, "pack_hunting", 3);
  EXPECT_TRUE(red->CanUnlockSkill("hunting_formation"));
  Raise(*red, "hunting_formation", 5);
  Raise(*red, "pack_hunting", 7);
  EXPECT_FALSE(red->CanUnlockSkill("coordinated_attack")) << "hunting_formation at 5";
  Raise(*red, "hunting_formation", 7);
  EXPECT_TRUE(red->CanUnlockSkill("coordinated_attack"));
  EXPECT_FALSE(red->CanUnlockSkill("pack_hunting")) << "already unlocked";
  EXPECT_FALSE(red->CanUnlockSkill("no_such_skill"));
  Raise(*red, "pack_hunting", 10);
  EXPECT_FALSE(red->UpgradeSkill("pack_hunting"));
  EXPECT_FALSE(red->UpgradeSkill("stalking")) << "locked";
}

// Once a DNA manager exists, the same calls that were free in Raise are charged to its balance.
TEST_F(SkillTreeTest, DnaIsCheckedAndTakenExactly) {
  DNAManager* dna = DNAManager::GetOrCreate();
  auto green = PopulationSkillTree::Create(CreatureType::Green);
  dna->currentDNA = 9.9f;
  EXPECT_FALSE(green->UnlockSkill("herd_mentality"));
  EXPECT_FALSE(green->IsSkillUnlocked("herd_mentality"));
  dna->currentDNA = 10;
  EXPECT_TRUE(green->UnlockSkill("herd_mentality"));
  // A balance equal to the price is enough and leaves zero, so the upgrade that follows has
  // nothing to draw on.
  EXPECT_EQ(dna->currentDNA, 0);
  EXPECT_FALSE(green->UpgradeSkill("herd_mentality"));
  // 150 is the layer 1 price for leaving level 1.
  dna->currentDNA = 150;
  EXPECT_TRUE(green->UpgradeSkill("herd_mentality"));
  EXPECT_EQ(dna->currentDNA, 0);
  EXPECT_EQ(green->GetSkillLevel("herd_mentality"), 2);
}

TEST_F(SkillTreeTest, TheRecordRoundTripsKeepsUnknownIdsAndIgnoresAnotherSpecies) {
  auto yellow = PopulationSkillTree::Create(CreatureType::Yellow);
  Raise(*yellow, "swarm_intelligence", 4);
  SkillTreeSaveData r = yellow->GetSaveData();
  // The record lists locked skills too, in a fixed order shared by both lists, which is why index
  // 1 below finds the level of swarm_intelligence.
  ASSERT_EQ(r.unlockedSkillsList.size(), 9u);
  EXPECT_EQ(r.unlockedSkillsList[0].skillId, "opportunistic_feeding");
  EXPECT_FALSE(r.unlockedSkillsList[0].unlocked);
  EXPECT_EQ(r.skillLevelsList[1].level, 4);
  // An id the tree doesn't know has to survive load and save in its place, because the whole
  // record is compared further down.
  r.unlockedSkillsList.push_back({"未来技能", true});
  r.skillLevelsList.push_back({"未来技能", 3});
  auto loaded = PopulationSkillTree::Create(CreatureType::Yellow);
  loaded->LoadSaveData(r);
  EXPECT_EQ(loaded->GetSkillLevel("swarm_intelligence"), 4);
  EXPECT_EQ(loaded->GetSaveData(), r);
  auto red = PopulationSkillTree::Create(CreatureType::Red);
  red->LoadSaveData(r);
  EXPECT_FALSE(red->IsSkillUnlocked("swarm_intelligence"));
  SkillTreeSaveData empty;
  // The species must match, or the load would be ignored as it was for red. A matching empty
  // record replaces the tree's state: skills are locked again, and the next save is empty rather
  // than nine locked entries.
  empty.creatureType = CreatureType::Yellow;
  loaded->LoadSaveData(empty);
  EXPECT_FALSE(loaded->IsSkillUnlocked("swarm_intelligence"));
  EXPECT_TRUE(loaded->GetSaveData().unlockedSkillsList.empty());
}

// The creatures are spawned with known stats before any tree loads, since the load itself applies
// the effects to those alive. No frame runs in between, so nothing else moves the numbers.
TEST_F(SkillTreeTest, MultiplyingEffectsActOnTheLivingEachLevelInTurn) {
  auto spawn = [](CreatureType t) {
    GameObject* go = GameObject::Create("C");
    Creature* c = go->AddComponent<Creature>();
    c->creatureType = t;
    c->health = 100;
    c->moveSpeed = 2;
    c->SetLifespan(300);
    return c;
  };
  Creature* red = spawn(CreatureType::Red);
  Creature* green = spawn(CreatureType::Green);
  Creature* yellow = spawn(CreatureType::Yellow);
  struct Case {
    CreatureType type;
    std::string record;  // the one skill unlocked, at level 5, with everything before it
    Creature* creature;
    float health, speed, lifespan;
  };
  // apex_predator adds 15% a level, so level 5 gives x1.75: health 100 becomes 175 and speed 2
  // becomes 3.5, while lifespan stays at 300.
  const Case cases[] = {
      {CreatureType::Red, "apex_predator", red, 175, 3.5f, 300},
      {CreatureType::Green, "symbiotic_harmony", green, 160, 2, 390},
      {CreatureType::Yellow, "adaptive_metabolism", yellow, 115, 2, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    SkillTreeSaveData r;
    r.creatureType = c.type;
    // Only this skill is in the record, so no other effect multiplies the stats.
    r.unlockedSkillsList = {{c.record, true}};
    r.skillLevelsList = {{c.record, 5}};
    auto tree = PopulationSkillTree::Create(c.type);
    tree->LoadSaveData(r);
    EXPECT_NEAR(c.creature->health, c.health, 1e-3);
    EXPECT_NEAR(c.creature->moveSpeed, c.speed, 1e-4);
    EXPECT_NEAR(c.creature->Lifespan(), c.lifespan, 1e-3);
  }
  EXPECT_NEAR(red->health, 175, 1e-3) << "other species' skills leave it alone";
}

// Every skill of every tree writes its own line when it applies, with the
// level's value in it; pack_hunting alone writes none.
TEST_F(SkillTreeTest, EveryEffectWritesItsLineWithTheLevelsValue) {
  struct Case {
    CreatureType type;
    const char* skill;
    int level;
    const char* line;  // none when null
  };
  using enum CreatureType;
  const Case cases[] = {
      {Red, "pack_hunting", 2, nullptr},
      {Red, "keen_senses", 2, "红色生物探测范围提升到 1.2x"},
      {Red, "hunting_formation", 2, "启用狩猎阵型行为"},
      {Red, "stalking", 2, "红色生物潜行速度提升到 1.14x"},
      {Red, "coordinated_attack", 2, "协同攻击伤害加成: +20%"},
      {Red, "blood_frenzy", 2, "血性狂暴持续时间: 6秒"},
      {Red, "territorial_dominance", 2, "领地范围: 26"},
      {Red, "pack_leader", 2, "领袖加成: 1.08x"},
      {Red, "apex_predator", 3, "顶级掠食者全属性加成: +45%"},
      {Green, "efficient_grazing", 2, "觅食效率提升: +12%"},
      {Green, "herd_mentality", 2, "群体保护效果: 1.08x"},
      {Green, "vigilance_network", 2, "警戒范围: 17.4"},
      {Green, "digestive_adaptation", 2, "饥饿速度降低到: 0.9x"},
      {Green, "stampede", 2, "逃跑速度加成: +20%"},
      {Green, "regeneration", 2, "生命恢复速度: +6%"},
      {Green, "migration_instinct", 2, "迁徙效率: 1.1x"},
      {Green, "social_structure", 2, "社会协作效果: 1.08x"},
      {Green, "symbiotic_harmony", 2, "共生和谐加成: +24%"},
      {Yellow, "opportunistic_feeding", 2, "觅食范围提升: +14%"},
      {Yellow, "swarm_intelligence", 2, "集群智能效率: 1.1x"},
      {Yellow, "adaptive_metabolism", 2, "环境适应能力: +12%"},
      {Yellow, "collective_foraging", 2, "集体觅食效率: 1.16x"},
      {Yellow, "environmental_memory", 2, "环境记忆准确度: +20%"},
      {Yellow, "resource_optimization", 2, "资源利用率: +10%"},
      {Yellow, "collective_decision", 2, "集体智能水平: +8%"},
      {Yellow, "symbiotic_network", 2, "共生效益: 1.06x"},
      {Yellow, "evolutionary_adaptation", 2, "进化适应加成: +26%"},
  };
  for (CreatureType type : kAllCreatureTypes) {
    auto tree = PopulationSkillTree::Create(type);
    size_t checked = 0;
    for (const Case& c : cases) {
      if (c.type != type) continue;
      SCOPED_TRACE(c.skill);
      // Loading accepts unknown ids, so a misspelt one would simply log nothing, which for
      // pack_hunting is also the expected result. This check rules that out.
      ASSERT_NE(tree->GetSkill(c.skill), nullptr);
      SkillTreeSaveData r;
      r.creatureType = type;
      r.unlockedSkillsList = {{c.skill, true}};
      r.skillLevelsList = {{c.skill, c.level}};
      // The capture opens after the tree is created, so it holds just what the load writes.
      LogCapture log;
      tree->LoadSaveData(r);
      std::vector<std::string> lines;
      for (const LogCapture::Line& l : log.lines()) lines.push_back(l.text);
      // Whole lists are compared, so an extra or repeated line fails as well as a missing one. The
      // null case is split off because a std::string can't be built from a null pointer.
      EXPECT_EQ(lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
      ++checked;
    }
    EXPECT_EQ(checked, tree->GetAllSkills().size()) << ToString(type) << ": every skill has a case";
  }
}

}  // namespace
}  // namespace vd
