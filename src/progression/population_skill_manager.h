// PopulationSkillManager: the three skill trees of the world being played,
// on the visit's object "PopulationSkillManager".
//
// Made when a world starts (the trees all locked), it loads the trees from
// the current world's record at once and writes them back to the record and
// the world file after every purchase and when it goes with the world. A
// world that never had a purchase has no tree records. It answers the
// creature and group rules' unlock questions (SkillTreeSource).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/singleton.h"
#include "progression/population_skill_tree.h"
#include "simulation/simulation_services.h"
#include "worlds/save_data.h"

namespace vd {

class PopulationSkillManager : public Manager<PopulationSkillManager>, public SkillTreeSource {
 public:
  PopulationSkillTree* GetSkillTree(CreatureType type) const;
  bool TryUnlockSkill(CreatureType type, const std::string& skillId);
  bool TryUpgradeSkill(CreatureType type, const std::string& skillId);
  const SkillNode* GetSkillInfo(CreatureType type, const std::string& skillId) const;
  int GetSkillLevel(CreatureType type, const std::string& skillId) const;
  bool IsSkillUnlocked(CreatureType type, std::string_view skillId) const override;
  // Counted by the three trees together.
  const uint64_t* UnlockStateCounter() const override { return &unlockStateVersion_; }
  // -1 without the tree or the skill, or at the maximum level.
  float GetUpgradeCost(CreatureType type, const std::string& skillId) const;

  // Every skill of every tree to its last level, in as many rounds as the
  // prerequisites need, with nothing charged (the benchmarks' busiest world).
  void RaiseEverySkill();

  void SaveSkillTreeData();
  void LoadSkillTreeData();

  void Awake() override;
  void OnDestroy() override;

 private:
  bool AfterPurchase(bool bought, CreatureType type, const std::string& skillId);
  PerSpecies<std::unique_ptr<PopulationSkillTree>> trees_;
  uint64_t unlockStateVersion_ = 1;
};

}  // namespace vd
