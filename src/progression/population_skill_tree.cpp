// PopulationSkillTree: the unlock rule, prices, purchases and the record.
#include "progression/population_skill_tree.h"

#include <array>

#include "platform/log.h"
#include "progression/dna_manager.h"
#include "progression/species_skill_trees.h"

namespace vd {
namespace {

// The price of each level-up step, by layer 1..5.
constexpr std::array<float, 5> kLayerStep = {50, 250, 1000, 4000, 15000};
// Weight of the unlock price inside every level-up price, so an expensive skill stays expensive to
// raise even from level 1.
constexpr float kUpgradeBaseFactor = 10;

// The DNA check and charge; without a DNA manager both pass.
bool CanPay(float price) {
  DNAManager* dna = DNAManager::Instance();
  // A balance equal to the price is enough.
  return !dna || dna->currentDNA >= price;
}
void Pay(float price) {
  if (DNAManager* dna = DNAManager::Instance()) dna->SpendDNA(price);
}

}  // namespace

SkillNode::SkillNode(std::string id, std::string name, std::string desc, int layer_, float cost)
    : skillId(std::move(id)),
      skillName(std::move(name)),
      description(std::move(desc)),
      layer(layer_),
      maxLevel(PopulationSkillTree::kMaxLevel),
      baseDNACost(cost) {}

void SkillNode::AddPrerequisite(std::string id, int requiredLevel) {
  prerequisites.push_back(std::move(id));
  // Overwrites the level asked of earlier prerequisites too, so a node with two of them passes the
  // same level twice, as coordinated_attack does with 7 and 7.
  requiredPrerequisiteLevel = requiredLevel;
}

SkillNode& PopulationSkillTree::AddSkill(std::string id, std::string name, std::string desc,
                                          int layer, float cost) {
  // The copy is taken before id is moved into the node, because all three maps still need the key.
  std::string key = id;
  skills_.Set(key, SkillNode(std::move(id), std::move(name), std::move(desc), layer, cost));
  unlockedSkills_.Set(key, false);
  skillLevels_.Set(key, 0);
  // The reference points into the vector behind skills_, and the next AddSkill may reallocate it.
  // Callers therefore add a node's prerequisites before they add another skill.
  return *skills_.Find(key);
}

std::unique_ptr<PopulationSkillTree> PopulationSkillTree::Create(CreatureType type) {
  std::unique_ptr<PopulationSkillTree> t;
  switch (type) {
    case CreatureType::Red: t = std::make_unique<RedPopulationSkillTree>(); break;
    case CreatureType::Green: t = std::make_unique<GreenPopulationSkillTree>(); break;
    case CreatureType::Yellow: t = std::make_unique<YellowPopulationSkillTree>(); break;
    default: return nullptr;
  }
  // Called on the finished object because a base constructor could not reach the species'
  // override.
  t->InitializeSkillTree();
  return t;
}

int PopulationSkillTree::GetSkillLevel(const std::string& id) const {
  const int* l = skillLevels_.Find(id);
  return l ? *l : 0;
}

bool PopulationSkillTree::IsSkillUnlocked(const std::string& id) const {
  const bool* u = unlockedSkills_.Find(id);
  return u && *u;
}

float PopulationSkillTree::GetUpgradeCost(const SkillNode& skill, int currentLevel) {
  // The range test guards the array index; a layer outside 1..5 has no step and costs only the
  // base part. Layer 2 with base cost 100 at level 3 gives 250 x 3 + 10 x 100 = 1750.
  float step = skill.layer >= 1 && skill.layer <= 5 ? kLayerStep[static_cast<size_t>(skill.layer - 1)]
                                                    : 0;
  return step * static_cast<float>(currentLevel) + kUpgradeBaseFactor * skill.baseDNACost;
}

bool PopulationSkillTree::CanUnlockSkill(const std::string& id) const {
  const SkillNode* node = skills_.Find(id);
  if (!node || IsSkillUnlocked(id)) return false;
  // The flag and the level are tested separately because they live in two maps that a load fills
  // independently. A node without prerequisites passes straight to the price test.
  for (const std::string& p : node->prerequisites)
    if (!IsSkillUnlocked(p) || GetSkillLevel(p) < node->requiredPrerequisiteLevel) return false;
  return CanPay(node->baseDNACost);
}

bool PopulationSkillTree::UnlockSkill(const std::string& id) {
  if (!CanUnlockSkill(id)) return false;
  // CanUnlockSkill has already found the node, so the pointer is not null here.
  const SkillNode& node = *skills_.Find(id);
  Pay(node.baseDNACost);
  unlockedSkills_.Set(id, true);
  skillLevels_.Set(id, 1);
  ++*unlockStateVersion_;  // before the effect, which may ask
  ApplySkillEffect(node, 1);
  Log::Info("{0}种群解锁技能: {1} (花费 {2} DNA)", ToString(creatureType), node.skillName,
            node.baseDNACost);
  return true;
}

bool PopulationSkillTree::UpgradeSkill(const std::string& id) {
  const SkillNode* node = skills_.Find(id);
  if (!node || !IsSkillUnlocked(id)) return false;
  const int level = GetSkillLevel(id);
  if (level >= node->maxLevel) return false;
  // Priced from the level being left: a layer 1 skill with base cost 10 goes from 1 to 2 for 50 x
  // 1 + 10 x 10 = 150.
  const float price = GetUpgradeCost(*node, level);
  if (!CanPay(price)) return false;
  Pay(price);
  skillLevels_.Set(id, level + 1);
  ++*unlockStateVersion_;
  ApplySkillEffect(*node, level + 1);
  Log::Info("{0}种群升级技能: {1} 到等级 {2} (花费 {3} DNA)", ToString(creatureType),
            node->skillName, level + 1, price);
  return true;
}

SkillTreeSaveData PopulationSkillTree::GetSaveData() const {
  SkillTreeSaveData r;
  r.creatureType = creatureType;
  for (const auto& [id, unlocked] : unlockedSkills_) r.unlockedSkillsList.push_back({id, unlocked});
  for (const auto& [id, level] : skillLevels_) r.skillLevelsList.push_back({id, level});
  return r;
}

void PopulationSkillTree::LoadSaveData(const std::optional<SkillTreeSaveData>& record) {
  if (!record || record->creatureType != creatureType) return;
  // The record replaces the state rather than merging with it. A node it does not list ends up
  // without an entry, which reads as locked at level 0.
  unlockedSkills_.Clear();
  for (const auto& u : record->unlockedSkillsList) unlockedSkills_.Set(u.skillId, u.unlocked);
  skillLevels_.Clear();
  for (const auto& l : record->skillLevelsList) skillLevels_.Set(l.skillId, l.level);
  ++*unlockStateVersion_;
  // Both maps must be full by now, since the effect takes its level from skillLevels_. Each
  // skill's effect runs once at its saved level, not once for each level gained.
  for (const auto& [id, unlocked] : unlockedSkills_)
    if (unlocked)
      if (const SkillNode* node = skills_.Find(id)) ApplySkillEffect(*node, GetSkillLevel(id));
}

}  // namespace vd
