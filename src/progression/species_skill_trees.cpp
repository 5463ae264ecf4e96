// The node tables of the three trees and their effect routines.
#include "progression/species_skill_trees.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/engine.h"
#include "platform/log.h"
#include "simulation/creature.h"
#include "simulation/simulation_services.h"

namespace vd {
namespace {

// Group hunting counts at most this many members.
constexpr int kPackHuntingGroupCap = 5;

template <typename F>
void ForEachCreature(CreatureType type, F&& f) {
  for (Creature* c : FindObjectsOfType<Creature>())
    if (c->creatureType == type) f(*c);
}

// A creature that has no group coordinator gets one with its species'
// group behaviour, where the group layer exists; then its behaviour `name`,
// when registered, has its weight multiplied by `factor` (kept within 0..1).
void EnsureGroupAndScale(Creature& c, std::string_view name, float factor) {
  c.InstallGroupBehavior();
  GroupTuning* tuning = c.groupTuning();
  if (!tuning) return;
  if (std::optional<float> w = tuning->BehaviorWeight(name))
    tuning->SetBehaviorWeight(name, *w * factor);
}

}  // namespace

// ---------------------------------------------------------------- red

void RedPopulationSkillTree::InitializeSkillTree() {
  creatureType = CreatureType::Red;
  treeName = "掠食者进化";
  AddSkill("pack_hunting", "群体狩猎", "红色生物学会成群狩猎，提高狩猎成功率。每级+5%群体狩猎效率", 1, 10);
  AddSkill("keen_senses", "敏锐感知", "增强感知能力，扩大猎物探测范围。每级+10%探测范围", 1, 10);
  AddSkill("hunting_formation", "狩猎阵型", "形成有效的狩猎阵型，包围猎物。每级+8%包围成功率", 2, 100)
      .AddPrerequisite("pack_hunting", 3);
  AddSkill("stalking", "潜行追踪", "学会潜行接近猎物。每级+7%潜行速度", 2, 100)
      .AddPrerequisite("keen_senses", 3);
  SkillNode& coordinated = AddSkill("coordinated_attack", "协同攻击",
                                    "多个红色生物同时攻击时造成额外伤害。每级+10%协同伤害", 3, 1000);
  coordinated.AddPrerequisite("hunting_formation", 7);
  coordinated.AddPrerequisite("pack_hunting", 7);
  AddSkill("blood_frenzy", "血性狂暴", "击杀猎物后进入狂暴状态。每级+5%狂暴持续时间", 3, 1000)
      .AddPrerequisite("stalking", 5);
  SkillNode& territory = AddSkill("territorial_dominance", "领地支配",
                                  "建立领地意识，在领地内获得战斗加成。每级+3%领地范围", 4, 10000);
  territory.AddPrerequisite("coordinated_attack", 5);
  territory.AddPrerequisite("blood_frenzy", 5);
  AddSkill("pack_leader", "群体领袖", "出现领袖个体，提升整个群体的能力。每级+4%领导力效果", 4, 10000)
      .AddPrerequisite("hunting_formation", 8);
  SkillNode& apex = AddSkill("apex_predator", "顶级掠食者",
                             "成为生态系统的顶级掠食者，全方位提升。每级+15%全属性加成", 5, 100000);
  apex.AddPrerequisite("territorial_dominance", 10);
  apex.AddPrerequisite("pack_leader", 10);
}

void RedPopulationSkillTree::ApplySkillEffect(const SkillNode& skill, int level) {
  const float L = static_cast<float>(level);
  const std::string& id = skill.skillId;
  if (id == "pack_hunting") {
    packHuntingBonus = 0.05f * L;
    ForEachCreature(creatureType, [&](Creature& c) {
      GroupSteering* g = c.groupSteering();
      if (!g || g->GroupSize() <= 1) return;
      c.SetSpeedOverBase(1 + packHuntingBonus * static_cast<float>(std::min(g->GroupSize(),
                                                                             kPackHuntingGroupCap)));
    });
  } else if (id == "keen_senses") {
    Log::Info("红色生物探测范围提升到 {0}x", 1 + 0.1f * L);
  } else if (id == "hunting_formation") {
    huntingFormationEfficiency = 0.08f * L;
    Log::Info("启用狩猎阵型行为");
  } else if (id == "stalking") {
    Log::Info("红色生物潜行速度提升到 {0}x", 1 + 0.07f * L);
  } else if (id == "coordinated_attack") {
    coordinatedAttackDamage = 0.1f * L;
    Log::Info("协同攻击伤害加成: +{0}%", 100 * coordinatedAttackDamage);
  } else if (id == "blood_frenzy") {
    Log::Info("血性狂暴持续时间: {0}秒", 5 + 0.5f * L);
  } else if (id == "territorial_dominance") {
    territorialDominanceRange = 20 + 3 * L;
    Log::Info("领地范围: {0}", territorialDominanceRange);
  } else if (id == "pack_leader") {
    Log::Info("领袖加成: {0}x", 1 + 0.04f * L);
  } else if (id == "apex_predator") {
    apexPredatorBonus = 0.15f * L;
    Log::Info("顶级掠食者全属性加成: +{0}%", 100 * apexPredatorBonus);
    ForEachCreature(creatureType, [&](Creature& c) {
      c.health *= 1 + apexPredatorBonus;
      c.ScaleSpeed(1 + apexPredatorBonus);
    });
  }
}

// ---------------------------------------------------------------- green

void GreenPopulationSkillTree::InitializeSkillTree() {
  creatureType = CreatureType::Green;
  treeName = "草食者进化";
  AddSkill("efficient_grazing", "高效觅食", "提高从果实中获得的营养。每级+6%饱食度恢复", 1, 10);
  AddSkill("herd_mentality", "群居本能", "发展群居习性，群体中更安全。每级+4%群体保护效果", 1, 10);
  AddSkill("vigilance_network", "警戒网络", "建立群体警戒系统，及早发现威胁。每级+8%警戒范围", 2, 100)
      .AddPrerequisite("herd_mentality", 3);
  AddSkill("digestive_adaptation", "消化适应", "适应各种食物，减少饥饿速度。每级-5%饥饿增长速度", 2, 100)
      .AddPrerequisite("efficient_grazing", 3);
  SkillNode& stampede =
      AddSkill("stampede", "集体奔逃", "危险时触发集体奔逃。每级+10%逃跑速度", 3, 1000);
  stampede.AddPrerequisite("vigilance_network", 7);
  stampede.AddPrerequisite("herd_mentality", 7);
  AddSkill("regeneration", "自然恢复", "增强生命恢复能力。每级+3%生命恢复速度", 3, 1000)
      .AddPrerequisite("digestive_adaptation", 5);
  SkillNode& migration = AddSkill("migration_instinct", "迁徙本能",
                                  "发展迁徙行为，寻找更好的觅食地。每级+5%移动效率", 4, 10000);
  migration.AddPrerequisite("stampede", 5);
  migration.AddPrerequisite("regeneration", 5);
  AddSkill("social_structure", "社会结构", "形成复杂的社会结构，提高生存率。每级+4%群体协作效果", 4, 10000)
      .AddPrerequisite("vigilance_network", 8);
  SkillNode& harmony = AddSkill("symbiotic_harmony", "共生和谐",
                                "与环境达成完美共生，大幅提升生存能力。每级+12%全面生存加成", 5, 100000);
  harmony.AddPrerequisite("migration_instinct", 10);
  harmony.AddPrerequisite("social_structure", 10);
}

void GreenPopulationSkillTree::ApplySkillEffect(const SkillNode& skill, int level) {
  const float L = static_cast<float>(level);
  const std::string& id = skill.skillId;
  if (id == "efficient_grazing") {
    foragingEfficiency = 0.06f * L;
    Log::Info("觅食效率提升: +{0}%", 100 * foragingEfficiency);
  } else if (id == "herd_mentality") {
    const float factor = 1 + 0.04f * L;
    Log::Info("群体保护效果: {0}x", factor);
    ForEachCreature(creatureType,
                    [&](Creature& c) { EnsureGroupAndScale(c, "cohesion", factor); });
  } else if (id == "vigilance_network") {
    alertSystemRange = 15 + 15 * 0.08f * L;
    Log::Info("警戒范围: {0}", alertSystemRange);
    ForEachCreature(creatureType, [&](Creature& c) {
      if (GroupTuning* tuning = c.groupTuning()) tuning->SetDetectionRadius(alertSystemRange);
    });
  } else if (id == "digestive_adaptation") {
    Log::Info("饥饿速度降低到: {0}x", 1 - 0.05f * L);
  } else if (id == "stampede") {
    escapeSpeed = 0.1f * L;
    Log::Info("逃跑速度加成: +{0}%", 100 * escapeSpeed);
  } else if (id == "regeneration") {
    regenerationRate = 0.03f * L;
    Log::Info("生命恢复速度: +{0}%", 100 * regenerationRate);
  } else if (id == "migration_instinct") {
    Log::Info("迁徙效率: {0}x", 1 + 0.05f * L);
  } else if (id == "social_structure") {
    Log::Info("社会协作效果: {0}x", 1 + 0.04f * L);
  } else if (id == "symbiotic_harmony") {
    symbiosis = 0.12f * L;
    Log::Info("共生和谐加成: +{0}%", 100 * symbiosis);
    ForEachCreature(creatureType, [&](Creature& c) {
      c.health *= 1 + symbiosis;
      c.SetLifespan(c.Lifespan() * (1 + 0.5f * symbiosis));
    });
  }
}

// ---------------------------------------------------------------- yellow

void YellowPopulationSkillTree::InitializeSkillTree() {
  creatureType = CreatureType::Yellow;
  treeName = "适应者进化";
  AddSkill("opportunistic_feeding", "机会觅食", "提高发现和利用各种食物的能力。每级+7%觅食范围", 1, 10);
  AddSkill("swarm_intelligence", "集群智能", "发展基础的集体智能。每级+5%信息共享效率", 1, 10);
  AddSkill("adaptive_metabolism", "适应性代谢", "根据环境调整代谢速度。每级+6%环境适应能力", 2, 100)
      .AddPrerequisite("opportunistic_feeding", 3);
  AddSkill("collective_foraging", "集体觅食", "协作寻找食物来源。每级+8%集体觅食效率", 2, 100)
      .AddPrerequisite("swarm_intelligence", 3);
  SkillNode& memory = AddSkill("environmental_memory", "环境记忆",
                               "记住食物位置和危险区域。每级+10%记忆准确度", 3, 1000);
  memory.AddPrerequisite("adaptive_metabolism", 7);
  memory.AddPrerequisite("swarm_intelligence", 7);
  AddSkill("resource_optimization", "资源优化", "最大化利用所有可用资源。每级+5%资源利用率", 3, 1000)
      .AddPrerequisite("collective_foraging", 5);
  SkillNode& decision = AddSkill("collective_decision", "集体决策",
                                 "群体共同做出最优决策。每级+4%决策准确性", 4, 10000);
  decision.AddPrerequisite("environmental_memory", 5);
  decision.AddPrerequisite("resource_optimization", 5);
  AddSkill("symbiotic_network", "共生网络", "与其他物种建立互利关系。每级+3%共生效益", 4, 10000)
      .AddPrerequisite("collective_foraging", 8);
  SkillNode& leap = AddSkill("evolutionary_adaptation", "进化适应",
                             "快速适应环境变化，获得全面优势。每级+13%适应性加成", 5, 100000);
  leap.AddPrerequisite("collective_decision", 10);
  leap.AddPrerequisite("symbiotic_network", 10);
}

void YellowPopulationSkillTree::ApplySkillEffect(const SkillNode& skill, int level) {
  const float L = static_cast<float>(level);
  const std::string& id = skill.skillId;
  if (id == "opportunistic_feeding") {
    scavengingEfficiency = 0.07f * L;
    Log::Info("觅食范围提升: +{0}%", 100 * scavengingEfficiency);
  } else if (id == "swarm_intelligence") {
    const float factor = 1 + 0.05f * L;
    Log::Info("集群智能效率: {0}x", factor);
    ForEachCreature(creatureType,
                    [&](Creature& c) { EnsureGroupAndScale(c, "alignment", factor); });
  } else if (id == "adaptive_metabolism") {
    adaptability = 0.06f * L;
    Log::Info("环境适应能力: +{0}%", 100 * adaptability);
    ForEachCreature(creatureType, [&](Creature& c) { c.health *= 1 + 0.5f * adaptability; });
  } else if (id == "collective_foraging") {
    Log::Info("集体觅食效率: {0}x", 1 + 0.08f * L);
  } else if (id == "environmental_memory") {
    Log::Info("环境记忆准确度: +{0}%", 10 * L);
  } else if (id == "resource_optimization") {
    resourceSharing = 0.05f * L;
    Log::Info("资源利用率: +{0}%", 100 * resourceSharing);
  } else if (id == "collective_decision") {
    collectiveIntelligence = 0.04f * L;
    Log::Info("集体智能水平: +{0}%", 100 * collectiveIntelligence);
  } else if (id == "symbiotic_network") {
    Log::Info("共生效益: {0}x", 1 + 0.03f * L);
  } else if (id == "evolutionary_adaptation") {
    evolutionaryLeap = 0.13f * L;
    Log::Info("进化适应加成: +{0}%", 100 * evolutionaryLeap);
    ForEachCreature(creatureType, [&](Creature& c) {
      c.health *= 1 + evolutionaryLeap;
      c.ScaleSpeed(1 + 0.8f * evolutionaryLeap);
      c.SetLifespan(c.Lifespan() * (1 + 0.6f * evolutionaryLeap));
    });
  }
}

}  // namespace vd
