// DNAManager: the DNA of the world being played and the attribute levels it
// buys, on one object "DNAManager" that outlives a visit.
//
// Income: once a second of scaled game time (so 2x earns twice as fast and a
// stopped clock earns nothing) every living creature of the registry adds
// dnaPerSecondPerCreature. Prices: the next level of an attribute costs
// upgradeCosts[level]; a level runs 0..kMaxLevel and a maxed attribute shows
// kMaxedPriceShown. A purchase is whole or nothing: the DNA is taken, the
// level raised and the world written in one call, and a refused one changes
// nothing. A write that fails is left to the world manager's retry; the DNA
// is never taken again for it.
//
// Other parts credit DNA through AddDNA; the labels follow at once. The world lifecycle hands a world's values over with
// SetDNAData (all four levels, the reproduction level with them) and reads
// them back through GetAllLevels when it saves.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/singleton.h"
#include "simulation/simulation_services.h"
#include "worlds/save_data.h"

namespace vd {

class GameObject;
class Text;

class DNAManager : public Manager<DNAManager>, public AttributeLevelSource {
 public:
  using AttributeBoost = AttributeBoostLevels;
  static constexpr int kAttributeCount = 4;
  static constexpr std::array<int, 10> upgradeCosts{10, 25, 50, 100, 200, 400, 800, 1600, 3200, 6400};
  static constexpr int kMaxLevel = static_cast<int>(upgradeCosts.size());
  static constexpr int kMaxedPriceShown = 9999;

  float currentDNA = 0;
  float dnaPerSecondPerCreature = 0.1f;
  // Game time of the last SetDNAData: the balance belongs to the world being
  // played only from then on (the manager outlives a visit).
  double valuesSetAt = -std::numeric_limits<double>::infinity();
  Ref<Text> dnaText;               // the HUD's label; may be gone
  Ref<GameObject> attributePanel;  // built by the screens on first use
  Ref<Text> panelDNADisplayText;

  float GetCurrentDNA() const { return currentDNA; }
  // Takes `amount` when it is held (exactly enough will do); false, with
  // nothing changed, otherwise.
  bool SpendDNA(float amount);
  // Credits `amount` (rewards, bonuses), held within the world's maximum,
  // and shows the new balance at once.
  void AddDNA(float amount);
  // A world's balance and levels, applied at once to the living creatures.
  void SetDNAData(float dna, const PerSpecies<SpeciesLevels>& levels);
  PerSpecies<SpeciesLevels> GetAllLevels() const;
  // Attack, life and speed of red, green and yellow, in that order.
  std::array<int, 9> GetAllAttributeLevels() const;

  AttributeBoostLevels GetAttributeBoost(CreatureType type) const override;
  // Index 0 speed, 1 life, 2 attack, 3 reproduction; any other reads 0.
  int GetLevel(CreatureType type, int attributeIndex) const;
  // "速度", "生命", "攻击", "繁殖"; "未知" for any other index.
  static std::string_view AttributeName(int attributeIndex);
  // The price on a button at `level`: the next level's, 9999 once maxed.
  static int PriceShown(int level);

  // One press of an attribute button. True when the level was bought.
  bool UpgradeAttribute(CreatureType type, int attributeIndex);
  // Every creature's move speed from its species' speed level.
  void ApplyAttributeBoosts();

  void UpdateDNAUI();
  void SetDNATextReference(Text* label);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  AttributeBoost* BoostOf(CreatureType type);
  Routine CollectDNA();
  Routine DelayedUpdateDNAUI();
  void CollectOnce();

  PerSpecies<AttributeBoost> boosts_{};
};

}  // namespace vd
