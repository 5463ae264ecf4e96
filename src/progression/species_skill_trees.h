// The three species' skill trees: their node tables and effect routines.
//
// An effect routine runs at unlock (level 1), at every level-up (the new
// level) and for each unlocked skill of a loaded record. It first sets its
// strength where it has one, then changes the living creatures of its
// species where the skill does so, acting on the values they hold at that
// moment: a creature alive through several level-ups receives each in turn,
// one born later none. Each tree's routines are the rows of its effect table
// (species_skill_trees.cpp), one row per skill, read by one routine.
#pragma once

#include "progression/population_skill_tree.h"

namespace vd {

class RedPopulationSkillTree : public PopulationSkillTree {
 public:
  float packHuntingBonus = 0;
  float huntingFormationEfficiency = 0;
  float coordinatedAttackDamage = 0;
  float territorialDominanceRange = 0;
  float apexPredatorBonus = 0;

 protected:
  void InitializeSkillTree() override;
  void ApplySkillEffect(const SkillNode& skill, int level) override;
};

class GreenPopulationSkillTree : public PopulationSkillTree {
 public:
  float foragingEfficiency = 0;
  float alertSystemRange = 0;
  float escapeSpeed = 0;
  float regenerationRate = 0;
  float symbiosis = 0;

 protected:
  void InitializeSkillTree() override;
  void ApplySkillEffect(const SkillNode& skill, int level) override;
};

class YellowPopulationSkillTree : public PopulationSkillTree {
 public:
  float scavengingEfficiency = 0;
  float adaptability = 0;
  float collectiveIntelligence = 0;
  float resourceSharing = 0;
  float evolutionaryLeap = 0;

 protected:
  void InitializeSkillTree() override;
  void ApplySkillEffect(const SkillNode& skill, int level) override;
};

}  // namespace vd
