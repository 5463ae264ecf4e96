// PopulationSkillTree: one species' nine skills in five layers, their unlock
// state and levels, and the effect each has on that species.
//
// A skill is locked (level 0) or unlocked at 1..maxLevel; there is no way
// back. Unlocking costs baseDNACost; raising level L to L + 1 costs
// step(layer) x L + 10 x baseDNACost. DNA is checked and taken from the DNA
// manager that exists at that moment; without one the price test passes and
// nothing is charged. Every prerequisite of a node must be unlocked at
// requiredPrerequisiteLevel or more.
//
// The unlock and level maps keep the order their entries arrived in: the
// node-table order for a fresh tree, the record's order after a load. Ids the
// node table does not know stay in the maps (and in the next record) and do
// nothing. The effect strengths live only in memory; a load rebuilds them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simulation/game_enums.h"
#include "worlds/save_data.h"

namespace vd {

struct SkillNode {
  std::string skillId;
  std::string skillName;
  std::string description;
  int layer = 1;
  int maxLevel = 10;
  float baseDNACost = 0;
  std::vector<std::string> prerequisites;
  int requiredPrerequisiteLevel = 1;

  SkillNode() = default;
  SkillNode(std::string id, std::string name, std::string desc, int layer, float cost);
  // One level for every prerequisite: the last one added decides it.
  void AddPrerequisite(std::string id, int requiredLevel);
};

// A map that keeps insertion order; a repeated key overwrites in place.
template <typename T>
class OrderedMap {
 public:
  T* Find(const std::string& key) {
    for (auto& [k, v] : entries_)
      if (k == key) return &v;
    return nullptr;
  }
  const T* Find(const std::string& key) const { return const_cast<OrderedMap*>(this)->Find(key); }
  void Set(const std::string& key, T value) {
    if (T* v = Find(key))
      *v = std::move(value);
    else
      entries_.emplace_back(key, std::move(value));
  }
  void Clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<std::pair<std::string, T>> entries_;
};

class PopulationSkillTree {
 public:
  static constexpr int kMaxLevel = 10;

  virtual ~PopulationSkillTree() = default;

  CreatureType creatureType = CreatureType::Red;
  std::string treeName;

  bool CanUnlockSkill(const std::string& id) const;
  bool UnlockSkill(const std::string& id);
  bool UpgradeSkill(const std::string& id);
  static float GetUpgradeCost(const SkillNode& skill, int currentLevel);
  const SkillNode* GetSkill(const std::string& id) const { return skills_.Find(id); }
  int GetSkillLevel(const std::string& id) const;
  bool IsSkillUnlocked(const std::string& id) const;
  const OrderedMap<SkillNode>& GetAllSkills() const { return skills_; }
  // Moves on with every unlock, level-up and load, before its effect runs;
  // a tree may count on a counter it shares with others (the manager's).
  uint64_t unlockStateVersion() const { return *unlockStateVersion_; }
  void ShareUnlockStateVersion(uint64_t* counter) { unlockStateVersion_ = counter; }
  SkillTreeSaveData GetSaveData() const;
  void LoadSaveData(const std::optional<SkillTreeSaveData>& record);

  // The tree of `type` with its node table, all locked.
  static std::unique_ptr<PopulationSkillTree> Create(CreatureType type);

 protected:
  virtual void InitializeSkillTree() = 0;
  virtual void ApplySkillEffect(const SkillNode& skill, int level) = 0;
  SkillNode& AddSkill(std::string id, std::string name, std::string desc, int layer, float cost);

 private:
  OrderedMap<SkillNode> skills_;
  OrderedMap<bool> unlockedSkills_;
  OrderedMap<int> skillLevels_;
  uint64_t ownVersion_ = 0;
  uint64_t* unlockStateVersion_ = &ownVersion_;
};

}  // namespace vd
