// WorldShopManager: the in-world shop "世界商店", on the visit's
// "WorldShopManager" object (the newest instance wins; leaving the world
// takes it, a running breeding boost with it).
//
// Four items, each paid for by a rewarded video (AdManager):
//   生物奖励  the allocation panel: up to 50 new creatures shared among the
//             species by three sliders, made at random places in the world
//   DNA包     1000 DNA to the world being played (the DNA the player spends
//             in it), written with the world at once
//   食物包    50 "BonusFruit" pieces, tagged "Fruit", scattered at least one
//             unit inside the world's edge
//   繁殖加速  creatures breed twice as readily for 1800 s of game time (the
//             boost's own rules are BreedingBoost's)
// Each item's reward is granted once, only for a completed video, only while
// this shop (so this world visit) still exists: a callback that arrives after
// the player left reaches nobody. A video that is skipped, fails or never
// loads grants nothing, and a toast says why. While a request is on its way
// the item buttons take no other.
//
// Both panels are built on first use on the HUD canvas "GameCanvas"; without
// it nothing is built. Every message is a toast, the shop's own in green.
#pragma once

#include <array>
#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/singleton.h"
#include "platform/ui/ui_types.h"
#include "simulation/breeding_boost.h"

namespace vd {

class GameObject;
class Slider;
class Text;

class WorldShopManager : public Manager<WorldShopManager, true>, public BreedingBoost {
 public:
  static constexpr int kCreatureReward = 50;
  static constexpr int kDnaReward = 1000;
  static constexpr int kFoodReward = 50;
  static constexpr float kBoostDuration = 1800;
  static constexpr float kFoodEdgeMargin = 1;
  static constexpr float kCreatureEdgeMargin = 1.5f;

  enum class Item { Creatures, Dna, Food, BreedingBoost };
  struct ItemInfo {
    Item item;
    const char* title;
    const char* description;
    Color buttonColor;
  };
  static constexpr std::array<ItemInfo, 4> kItems{{
      {Item::Creatures, "生物奖励", "观看广告获得50个生物", {0.2f, 0.6f, 0.9f, 1}},
      {Item::Dna, "DNA包", "观看广告获得1000DNA", {0.9f, 0.2f, 0.6f, 1}},
      {Item::Food, "食物包", "观看广告投放50个食物", {0.7f, 0.5f, 0.2f, 1}},
      {Item::BreedingBoost, "繁殖加速", "观看广告加速30分钟", {0.8f, 0.3f, 0.8f, 1}},
  }};

  Ref<GameObject> shopPanel;
  Ref<GameObject> creatureAllocationPanel;
  bool isPanelOpen = false;
  int redCount = 0, greenCount = 0, yellowCount = 0;
  Ref<Text> redCountText, greenCountText, yellowCountText, totalCountText;
  Ref<Slider> redSlider, greenSlider, yellowSlider;

  void ToggleShopPanel();

  // An item's "观看广告" button.
  void BuyItem(Item item);
  bool requestInFlight() const { return requestInFlight_; }
  // The reward for a completed video; nothing for one that was not.
  void OnAdResult(Item item, bool rewarded);

  // Pieces placed; 0 without a creature registry or a current world.
  int SpawnRandomFood(int count);
  void StartBreedingBoost(float duration);
  // A slider moved to `value`; the total is kept within 50.
  void OnSliderChanged(int speciesIndex, float value);
  void OnConfirmAllocation();
  void ShowAllocationPanel();
  void HideAllocationPanel();
  int TotalAllocated() const { return redCount + greenCount + yellowCount; }

  void Awake() override;
  void OnDestroy() override;

 private:
  void CreateShopPanel();
  void CreateAllocationPanel();
  void RefreshAllocationLabels();
  void OnBreedingBoostEnded() override;
  // The item's mark on the world's history ("食物包", "生物奖励 红3 绿40 黄7").
  static void MarkPurchase(Item item, const std::string& detail);
  int& CountOf(int speciesIndex);
  Ref<Slider>& SliderOf(int speciesIndex);

  bool requestInFlight_ = false;
};

}  // namespace vd
