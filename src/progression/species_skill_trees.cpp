// The node tables of the three trees and their effect routines.
#include "progression/species_skill_trees.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "simulation/creature.h"
#include "simulation/simulation_services.h"

namespace vd {
namespace {

// Group hunting counts at most this many members.
constexpr int kPackHuntingGroupCap = 5;

// A number that grows with the skill's level: base + perLevel x level.
struct PerLevel {
  float base = 0;
  float perLevel = 0;
  // With {15, 1.2} level 5 gives 15 + 6 = 21. A negative perLevel makes a value that falls: {1,
  // -0.05} gives 0.5 at level 10.
  constexpr float At(float level) const { return base + perLevel * level; }
};

// What a row's log line fills its {0} with: the amount (the strength, or
// the level's value where the skill sets none) or a hundred times it.
enum class Shown { Nothing, Amount, Percent };

// One skill's effect routine, as a row of its tree's table. The routine
// sets the strength (where the row names one), writes the log line (where
// there is one), then changes every living creature of the species (where
// the row does so). A change reads the strength, or the level's value when
// the skill sets no strength.
template <typename Tree>
struct SkillEffect {
  // Has to match the id given to AddSkill in the tree's node table letter for letter; a row that
  // matches no node is never applied.
  std::string_view skillId;
  // Pointer to the tree's member that keeps the strength. Null means the skill stores nothing and
  // its amount comes from valueAt.
  float Tree::*strength = nullptr;
  PerLevel strengthAt{};
  const char* log = nullptr;
  Shown shown = Shown::Nothing;
  PerLevel valueAt{};  // where the skill sets no strength
  // A plain function pointer, so a row's lambda can capture nothing; what it needs arrives as the
  // creature and the amount.
  void (*change)(Creature& c, float amount) = nullptr;
};

// Reaches the creatures that exist at the time of the call. One born later is not touched until an
// effect with a change runs again.
template <typename F>
void ForEachCreature(CreatureType type, F&& f) {
  for (Creature* c : FindObjectsOfType<Creature>())
    if (c->creatureType == type) f(*c);
}

// Looks the skill up by id in its tree's table and runs that row. The strength is computed afresh
// from the level and overwrites the old one, so applying the same level twice leaves the same
// strength; what `change` does to a creature may build on its present values.
template <typename Tree, size_t N>
void ApplyEffectRow(Tree& tree, const SkillEffect<Tree> (&table)[N], const SkillNode& skill,
                    int level) {
  const auto row =
      std::find_if(std::begin(table), std::end(table),
                   [&](const SkillEffect<Tree>& e) { return e.skillId == skill.skillId; });
  // A skill without a row has no effect and is no error.
  if (row == std::end(table)) return;
  const float L = static_cast<float>(level);
  float amount = row->valueAt.At(L);
  // The stored strength and the amount used below are the same number. For coordinated_attack at
  // level 3 both become 0.3, while keen_senses, which names no strength, keeps 1.3 from valueAt.
  if (row->strength) amount = tree.*row->strength = row->strengthAt.At(L);
  // Asked first so that no text is formatted when the info level is not wanted.
  if (row->log && Log::Wants(LogLevel::Info)) {
    switch (row->shown) {
      case Shown::Nothing:
        // Written as it stands, without formatting; a row shown as Nothing must have no {0} in its
        // text.
        Log::Write(LogLevel::Info, row->log);
        break;
      case Shown::Percent:
        // Strengths are fractions and the text carries its own % sign, so 0.3 is shown as about
        // 30.
        Log::Write(LogLevel::Info, fmt::format(fmt::runtime(row->log), 100 * amount));
        break;
      case Shown::Amount:
        Log::Write(LogLevel::Info, fmt::format(fmt::runtime(row->log), amount));
        break;
    }
  }
  // Last, after the strength is stored. Rows without a change end here, with only a stored
  // strength, a log line or both.
  if (row->change) ForEachCreature(tree.creatureType, [&](Creature& c) { row->change(c, amount); });
}

// A creature that has no group coordinator gets one with its species'
// group behaviour, where the group layer exists; then its behaviour `name`,
// when registered, has its weight multiplied by `factor` (kept within 0..1).
void EnsureGroupAndScale(Creature& c, std::string_view name, float factor) {
  // Has to come before groupTuning(), which may still give null afterwards; such a creature is
  // left as it is.
  c.InstallGroupBehavior();
  GroupTuning* tuning = c.groupTuning();
  if (!tuning) return;
  // No weight means the behaviour is not registered, and nothing is set. The factor multiplies the
  // weight held now: 0.5 with factor 1.2 becomes 0.6.
  if (std::optional<float> w = tuning->BehaviorWeight(name))
    tuning->SetBehaviorWeight(name, *w * factor);
}

using Red = RedPopulationSkillTree;
using Green = GreenPopulationSkillTree;
using Yellow = YellowPopulationSkillTree;

// Rows are found by id, so their order is free. Only pack_hunting and apex_predator change living
// creatures; the others store a strength, write a log line or do both.
constexpr SkillEffect<Red> kRedEffects[] = {
    {.skillId = "pack_hunting",
     .strength = &Red::packHuntingBonus,
     .strengthAt = {0, 0.05f},
     .change =
         [](Creature& c, float bonus) {
           GroupSteering* g = c.groupSteering();
           // A lone creature gets no pack bonus, and its speed is not touched here.
           if (!g || g->GroupSize() <= 1) return;
           // The bonus counts once per member, up to the cap. At level 4 (0.2) a group of 3 gives
           // 1 + 0.2 x 3 = 1.6, and a group of 8 counts as 5 and gives 2.
           c.SetSpeedOverBase(
               1 + bonus * static_cast<float>(std::min(g->GroupSize(), kPackHuntingGroupCap)));
         }},
    {.skillId = "keen_senses",
     .log = "红色生物探测范围提升到 {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.1f}},
    {.skillId = "hunting_formation",
     .strength = &Red::huntingFormationEfficiency,
     .strengthAt = {0, 0.08f},
     .log = "启用狩猎阵型行为"},
    {.skillId = "stalking",
     .log = "红色生物潜行速度提升到 {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.07f}},
    {.skillId = "coordinated_attack",
     .strength = &Red::coordinatedAttackDamage,
     .strengthAt = {0, 0.1f},
     .log = "协同攻击伤害加成: +{0}%",
     .shown = Shown::Percent},
    {.skillId = "blood_frenzy",
     .log = "血性狂暴持续时间: {0}秒",
     .shown = Shown::Amount,
     .valueAt = {5, 0.5f}},
    {.skillId = "territorial_dominance",
     .strength = &Red::territorialDominanceRange,
     .strengthAt = {20, 3},
     .log = "领地范围: {0}",
     .shown = Shown::Amount},
    {.skillId = "pack_leader",
     .log = "领袖加成: {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.04f}},
    {.skillId = "apex_predator",
     .strength = &Red::apexPredatorBonus,
     .strengthAt = {0, 0.15f},
     .log = "顶级掠食者全属性加成: +{0}%",
     .shown = Shown::Percent,
     .change =
         [](Creature& c, float bonus) {
           // Raises the health held at this moment, not a maximum. At level 2 the bonus is 0.3, so
           // a creature with health 50 goes to 65 and its speed is scaled by 1.3.
           c.health *= 1 + bonus;
           c.ScaleSpeed(1 + bonus);
         }},
};

// Three rows reach the creatures: herd_mentality, vigilance_network and symbiotic_harmony. The
// alert range starts at 15 and grows by 8% of that a level, 1.2, reaching 27 at level 10.
constexpr SkillEffect<Green> kGreenEffects[] = {
    {.skillId = "efficient_grazing",
     .strength = &Green::foragingEfficiency,
     .strengthAt = {0, 0.06f},
     .log = "觅食效率提升: +{0}%",
     .shown = Shown::Percent},
    {.skillId = "herd_mentality",
     .log = "群体保护效果: {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.04f},
     .change = [](Creature& c, float factor) { EnsureGroupAndScale(c, "cohesion", factor); }},
    {.skillId = "vigilance_network",
     .strength = &Green::alertSystemRange,
     .strengthAt = {15, 15 * 0.08f},
     .log = "警戒范围: {0}",
     .shown = Shown::Amount,
     .change =
         [](Creature& c, float range) {
           // Hands over the whole range, not a factor. Unlike EnsureGroupAndScale it installs no
           // group behaviour, so a creature without tuning is passed over.
           if (GroupTuning* tuning = c.groupTuning()) tuning->SetDetectionRadius(range);
         }},
    {.skillId = "digestive_adaptation",
     .log = "饥饿速度降低到: {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, -0.05f}},
    {.skillId = "stampede",
     .strength = &Green::escapeSpeed,
     .strengthAt = {0, 0.1f},
     .log = "逃跑速度加成: +{0}%",
     .shown = Shown::Percent},
    {.skillId = "regeneration",
     .strength = &Green::regenerationRate,
     .strengthAt = {0, 0.03f},
     .log = "生命恢复速度: +{0}%",
     .shown = Shown::Percent},
    {.skillId = "migration_instinct",
     .log = "迁徙效率: {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.05f}},
    {.skillId = "social_structure",
     .log = "社会协作效果: {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.04f}},
    {.skillId = "symbiotic_harmony",
     .strength = &Green::symbiosis,
     .strengthAt = {0, 0.12f},
     .log = "共生和谐加成: +{0}%",
     .shown = Shown::Percent,
     .change =
         [](Creature& c, float symbiosis) {
           // Health takes the full strength, lifespan half of it: at level 5 the strength is 0.6,
           // health is multiplied by 1.6 and lifespan by 1.3.
           c.health *= 1 + symbiosis;
           c.SetLifespan(c.Lifespan() * (1 + 0.5f * symbiosis));
         }},
};

// environmental_memory is the one row here whose value is already in percent (10 a level, 40 at
// level 4). It is shown as Amount for that reason; Percent would multiply it by a hundred again.
constexpr SkillEffect<Yellow> kYellowEffects[] = {
    {.skillId = "opportunistic_feeding",
     .strength = &Yellow::scavengingEfficiency,
     .strengthAt = {0, 0.07f},
     .log = "觅食范围提升: +{0}%",
     .shown = Shown::Percent},
    {.skillId = "swarm_intelligence",
     .log = "集群智能效率: {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.05f},
     .change = [](Creature& c, float factor) { EnsureGroupAndScale(c, "alignment", factor); }},
    {.skillId = "adaptive_metabolism",
     .strength = &Yellow::adaptability,
     .strengthAt = {0, 0.06f},
     .log = "环境适应能力: +{0}%",
     .shown = Shown::Percent,
     .change = [](Creature& c, float adaptability) { c.health *= 1 + 0.5f * adaptability; }},
    {.skillId = "collective_foraging",
     .log = "集体觅食效率: {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.08f}},
    {.skillId = "environmental_memory",
     .log = "环境记忆准确度: +{0}%",
     .shown = Shown::Amount,
     .valueAt = {0, 10}},
    {.skillId = "resource_optimization",
     .strength = &Yellow::resourceSharing,
     .strengthAt = {0, 0.05f},
     .log = "资源利用率: +{0}%",
     .shown = Shown::Percent},
    {.skillId = "collective_decision",
     .strength = &Yellow::collectiveIntelligence,
     .strengthAt = {0, 0.04f},
     .log = "集体智能水平: +{0}%",
     .shown = Shown::Percent},
    {.skillId = "symbiotic_network",
     .log = "共生效益: {0}x",
     .shown = Shown::Amount,
     .valueAt = {1, 0.03f}},
    {.skillId = "evolutionary_adaptation",
     .strength = &Yellow::evolutionaryLeap,
     .strengthAt = {0, 0.13f},
     .log = "进化适应加成: +{0}%",
     .shown = Shown::Percent,
     .change =
         [](Creature& c, float leap) {
           // One strength with three weights: full for health, 0.8 for speed, 0.6 for lifespan. At
           // level 10 it is 1.3, which gives factors of 2.3, 2.04 and 1.78.
           c.health *= 1 + leap;
           c.ScaleSpeed(1 + 0.8f * leap);
           c.SetLifespan(c.Lifespan() * (1 + 0.6f * leap));
         }},
};

}  // namespace

// ---------------------------------------------------------------- red

void RedPopulationSkillTree::InitializeSkillTree() {
  // ApplyEffectRow picks the creatures to change by this field, so it must name the species whose
  // effect table the tree uses.
  creatureType = CreatureType::Red;
  treeName = "掠食者进化";
  AddSkill("pack_hunting", "群体狩猎", "红色生物学会成群狩猎，提高狩猎成功率。每级+5%群体狩猎效率", 1, 10);
  AddSkill("keen_senses", "敏锐感知", "增强感知能力，扩大猎物探测范围。每级+10%探测范围", 1, 10);
  AddSkill("hunting_formation", "狩猎阵型", "形成有效的狩猎阵型，包围猎物。每级+8%包围成功率", 2, 100)
      .AddPrerequisite("pack_hunting", 3);
  AddSkill("stalking", "潜行追踪", "学会潜行接近猎物。每级+7%潜行速度", 2, 100)
      .AddPrerequisite("keen_senses", 3);
  // Held by reference because AddPrerequisite returns nothing and cannot be chained for a second
  // prerequisite. The nodes sit in a vector that can move as it grows, so a node is finished
  // before the next AddSkill.
  SkillNode& coordinated = AddSkill("coordinated_attack", "协同攻击",
                                    "多个红色生物同时攻击时造成额外伤害。每级+10%协同伤害", 3, 1000);
  // A node has a single required level, so both calls pass the same 7; with different numbers the
  // later call would decide for both.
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
  // Both branches must be at level 10, the default maximum. Followed down, that asks for
  // hunting_formation at 8 (for pack_leader; coordinated_attack needs only 7), pack_hunting at 7,
  // stalking at 5 and keen_senses at 3.
  SkillNode& apex = AddSkill("apex_predator", "顶级掠食者",
                             "成为生态系统的顶级掠食者，全方位提升。每级+15%全属性加成", 5, 100000);
  apex.AddPrerequisite("territorial_dominance", 10);
  apex.AddPrerequisite("pack_leader", 10);
}

// The row's member pointers belong to the red tree, so tree and table must be of the same type; a
// table of another species would not compile.
void RedPopulationSkillTree::ApplySkillEffect(const SkillNode& skill, int level) {
  ApplyEffectRow(*this, kRedEffects, skill, level);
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
  // Needs herd_mentality at 7 although vigilance_network opens at 3 of it, so the first-layer
  // skill has to be raised further before this one unlocks.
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
  // The way here needs vigilance_network at 8 for social_structure, and through stampede and
  // regeneration also herd_mentality at 7, digestive_adaptation at 5 and efficient_grazing at 3.
  SkillNode& harmony = AddSkill("symbiotic_harmony", "共生和谐",
                                "与环境达成完美共生，大幅提升生存能力。每级+12%全面生存加成", 5, 100000);
  harmony.AddPrerequisite("migration_instinct", 10);
  harmony.AddPrerequisite("social_structure", 10);
}

void GreenPopulationSkillTree::ApplySkillEffect(const SkillNode& skill, int level) {
  ApplyEffectRow(*this, kGreenEffects, skill, level);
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
  // Joins the two first-layer lines: adaptive_metabolism comes from opportunistic_feeding, while
  // swarm_intelligence is asked for directly, both at 7.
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
  // Through its two prerequisites this needs collective_foraging at 8 (symbiotic_network asks for
  // more than the 5 of resource_optimization), adaptive_metabolism and swarm_intelligence at 7,
  // and opportunistic_feeding at 3.
  SkillNode& leap = AddSkill("evolutionary_adaptation", "进化适应",
                             "快速适应环境变化，获得全面优势。每级+13%适应性加成", 5, 100000);
  leap.AddPrerequisite("collective_decision", 10);
  leap.AddPrerequisite("symbiotic_network", 10);
}

void YellowPopulationSkillTree::ApplySkillEffect(const SkillNode& skill, int level) {
  ApplyEffectRow(*this, kYellowEffects, skill, level);
}

}  // namespace vd
