// PopulationSkillManager: purchases, and the trees to and from the record.
#include "progression/population_skill_manager.h"

#include <fmt/format.h>

#include "platform/game_object.h"
#include "platform/log.h"
#include "simulation/species.h"
#include "worlds/world_manager.h"
#include "worlds/world_services.h"

namespace vd {
namespace {

struct TreeLog {
  const char* loaded;
  const char* empty;
};
// Indexed by SpeciesIndex, so the rows have to stay in that order: red, green, yellow.
constexpr TreeLog kTreeLogs[] = {
    {"加载红色技能树: 已解锁技能数={0}", "红色技能树数据为空"},
    {"加载绿色技能树: 已解锁技能数={0}", "绿色技能树数据为空"},
    {"加载黄色技能树: 已解锁技能数={0}", "黄色技能树数据为空"},
};

}  // namespace

// The trees are made and put on the common counter before the service is offered, so whoever asks
// finds a tree for each species. Loading comes last because it fills trees that must already
// exist.
void PopulationSkillManager::Awake() {
  for (CreatureType s : kAllCreatureTypes) {
    OfSpecies(trees_, s) = PopulationSkillTree::Create(s);
    OfSpecies(trees_, s)->ShareUnlockStateVersion(&unlockStateVersion_);
  }
  Service<SkillTreeSource>::Provide(this, this);
  Log::Info("种群技能树系统初始化完成");
  LoadSkillTreeData();
}

void PopulationSkillManager::OnDestroy() {
  Service<SkillTreeSource>::Withdraw(this);
  // Only the registered manager writes; one that is not the instance would put its own trees over
  // the record.
  if (Instance() == this) SaveSkillTreeData();
}

// Null for a value that is no species, and for each species until Awake has made its tree.
PopulationSkillTree* PopulationSkillManager::GetSkillTree(CreatureType type) const {
  return IsSpecies(type) ? OfSpecies(trees_, type).get() : nullptr;
}

// Common end of both purchase calls, run with the tree's answer. The level is read after the
// purchase, so raising a skill from 3 marks it in the history as level 4; a refused purchase
// leaves no sound, mark or save.
bool PopulationSkillManager::AfterPurchase(bool bought, CreatureType type,
                                           const std::string& skillId) {
  if (!bought) return false;
  AnnounceSound(SoundCue::Purchase);
  if (EcosystemMarks* marks = Service<EcosystemMarks>::Get()) {
    const SkillNode* node = GetSkillInfo(type, skillId);
    marks->AddMark(HistoryMarkKind::SkillBought,
                   fmt::format("{0}生物 {1} {2}级", Species(type).displayName,
                               node ? node->skillName : skillId, GetSkillLevel(type, skillId)));
  }
  SaveSkillTreeData();
  if (GameObject::Find("SkillTreeUGUI")) Log::Info("技能 {0} 已更新", skillId);
  return true;
}

// Goes to the trees directly and so skips AfterPurchase: no sound, history mark or save per step.
// Awake must have run, since the tree pointer is used unchecked.
void PopulationSkillManager::RaiseEverySkill() {
  for (CreatureType type : kAllCreatureTypes) {
    PopulationSkillTree& tree = *GetSkillTree(type);
    // Rounds repeat until one changes nothing, so a skill listed ahead of its prerequisite still
    // gets its turn.
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& [id, node] : tree.GetAllSkills()) {
        if (!tree.IsSkillUnlocked(id)) changed |= tree.UnlockSkill(id);
        while (tree.IsSkillUnlocked(id) && tree.UpgradeSkill(id)) changed = true;
      }
    }
  }
}

bool PopulationSkillManager::TryUnlockSkill(CreatureType type, const std::string& skillId) {
  PopulationSkillTree* tree = GetSkillTree(type);
  if (!tree) {
    Log::Error("未找到{0}的技能树!", ToString(type));
    return false;
  }
  return AfterPurchase(tree->UnlockSkill(skillId), type, skillId);
}

bool PopulationSkillManager::TryUpgradeSkill(CreatureType type, const std::string& skillId) {
  PopulationSkillTree* tree = GetSkillTree(type);
  if (!tree) {
    Log::Error("未找到{0}的技能树!", ToString(type));
    return false;
  }
  return AfterPurchase(tree->UpgradeSkill(skillId), type, skillId);
}

const SkillNode* PopulationSkillManager::GetSkillInfo(CreatureType type,
                                                      const std::string& skillId) const {
  PopulationSkillTree* tree = GetSkillTree(type);
  return tree ? tree->GetSkill(skillId) : nullptr;
}

int PopulationSkillManager::GetSkillLevel(CreatureType type, const std::string& skillId) const {
  PopulationSkillTree* tree = GetSkillTree(type);
  return tree ? tree->GetSkillLevel(skillId) : 0;
}

bool PopulationSkillManager::IsSkillUnlocked(CreatureType type, std::string_view skillId) const {
  PopulationSkillTree* tree = GetSkillTree(type);
  return tree && tree->IsSkillUnlocked(std::string(skillId));
}

// A locked skill counts as level 0, which is under the maximum, so it too gets a price; a caller
// that needs to know whether raising is possible must ask IsSkillUnlocked as well.
float PopulationSkillManager::GetUpgradeCost(CreatureType type, const std::string& skillId) const {
  PopulationSkillTree* tree = GetSkillTree(type);
  const SkillNode* node = tree ? tree->GetSkill(skillId) : nullptr;
  if (!node) return -1;
  int level = tree->GetSkillLevel(skillId);
  if (level >= node->maxLevel) return -1;
  return PopulationSkillTree::GetUpgradeCost(*node, level);
}

void PopulationSkillManager::SaveSkillTreeData() {
  WorldManager* worlds = WorldManager::Instance();
  WorldSaveData* w = worlds ? worlds->GetCurrentWorld() : nullptr;
  if (!w) return;
  for (CreatureType s : kAllCreatureTypes)
    if (PopulationSkillTree* t = GetSkillTree(s)) w->SkillTree(s) = t->GetSaveData();
  worlds->SaveCurrentWorld();
}

void PopulationSkillManager::LoadSkillTreeData() {
  WorldManager* worlds = WorldManager::Instance();
  WorldSaveData* w = worlds ? worlds->GetCurrentWorld() : nullptr;
  if (!w) {
    Log::Warning("LoadSkillTreeData: 当前世界为空");
    return;
  }
  Log::Info("开始加载技能树数据，世界ID: {0}", w->worldId);
  for (CreatureType s : kAllCreatureTypes) {
    const TreeLog& text = kTreeLogs[SpeciesIndex(s)];
    const std::optional<SkillTreeSaveData>& record = w->SkillTree(s);
    if (record) {
      // The pattern comes from a table at run time, hence fmt::runtime; the finished text goes in
      // as an argument so the logger does not read it as a pattern.
      Log::Info("{0}", fmt::format(fmt::runtime(text.loaded), record->unlockedSkillsList.size()));
      GetSkillTree(s)->LoadSaveData(record);
    } else {
      Log::Info("{0}", text.empty);
    }
  }
  Log::Info("技能树数据加载完成");
}

}  // namespace vd
