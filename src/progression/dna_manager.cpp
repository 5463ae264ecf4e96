// DNAManager: income, purchases, the DNA texts and the hand-over with the
// world record.
#include "progression/dna_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui/text.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/game_config.h"
#include "simulation/species.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"
#include "worlds/world_services.h"

namespace vd {
namespace {

// The collection tick, in scaled seconds.
constexpr float kCollectInterval = 1;
// Looking for the HUD's label after a restore: every 0.1 s, 20 times.
constexpr float kLabelRetryInterval = 0.1f;
constexpr int kLabelRetries = 20;

// Positions match the cases of Field: entry 0 is speed, as case 0 is speedBoost. Reorder one
// without the other and the log and history marks name the wrong attribute.
constexpr std::array<std::string_view, DNAManager::kAttributeCount> kAttributeNames = {
    "速度", "生命", "攻击", "繁殖"};

// The one place where an attribute index becomes a field. It returns a pointer so that GetLevel
// can read and UpgradeAttribute can write through the same mapping; an unknown index gives null,
// which both callers check.
int* Field(AttributeBoostLevels& b, int index) {
  switch (index) {
    case 0: return &b.speedBoost;
    case 1: return &b.healthBoost;
    case 2: return &b.damageBoost;
    case 3: return &b.reproductionBoost;
    default: return nullptr;
  }
}

}  // namespace

void DNAManager::Awake() {
  Service<AttributeLevelSource>::Provide(this, this);
}

void DNAManager::OnDestroy() {
  Service<AttributeLevelSource>::Withdraw(this);
}

void DNAManager::Start() {
  // A label that was set before Start is kept; the search by name runs only when there is none.
  if (!dnaText.Get())
    if (GameObject* label = GameObject::Find("DNAText"))
      if (Text* t = label->GetComponent<Text>()) {
        dnaText = t;
        Log::Info("DNAManager: 主动找到并设置DNA文本引用");
        UpdateDNAUI();
      }
  StartCoroutine(CollectDNA());
}

// ---------------------------------------------------------------- levels

DNAManager::AttributeBoost* DNAManager::BoostOf(CreatureType type) {
  // Null for a value that is no species, so boosts_ is never indexed with one.
  return IsSpecies(type) ? &OfSpecies(boosts_, type) : nullptr;
}

AttributeBoostLevels DNAManager::GetAttributeBoost(CreatureType type) const {
  return IsSpecies(type) ? OfSpecies(boosts_, type) : AttributeBoost{};
}

int DNAManager::GetLevel(CreatureType type, int attributeIndex) const {
  // A local copy, because Field takes a non-const reference and this method is const. The pointer
  // below points into it and is read before the copy goes away.
  AttributeBoost b = GetAttributeBoost(type);
  const int* f = Field(b, attributeIndex);
  return f ? *f : 0;
}

std::string_view DNAManager::AttributeName(int attributeIndex) {
  if (attributeIndex < 0 || attributeIndex >= kAttributeCount) return "未知";
  return kAttributeNames[static_cast<size_t>(attributeIndex)];
}

int DNAManager::PriceShown(int level) {
  // Keeps the index inside upgradeCosts: level 9 shows the last price, 6400, and level 10 is
  // already maxed.
  if (level < 0 || level >= kMaxLevel) return kMaxedPriceShown;
  return upgradeCosts[static_cast<size_t>(level)];
}

void DNAManager::SetDNAData(float dna, const PerSpecies<SpeciesLevels>& levels) {
  currentDNA = dna;
  valuesSetAt = Time::timeAsDouble();
  for (CreatureType s : kAllCreatureTypes) {
    const SpeciesLevels& l = OfSpecies(levels, s);
    AttributeBoost& b = OfSpecies(boosts_, s);
    // The record's names differ from the fields here: attack goes to damageBoost and defense to
    // healthBoost. GetAllLevels makes the reverse mapping, so change the two together.
    b.damageBoost = l.attackLevel;
    b.healthBoost = l.defenseLevel;
    b.speedBoost = l.speedLevel;
    b.reproductionBoost = l.reproductionLevel;
  }
  UpdateDNAUI();
  ApplyAttributeBoosts();
  Log::Info("SetDNAData: 已应用属性加成到现有生物");
  if (!dnaText.Get()) StartCoroutine(DelayedUpdateDNAUI());
}

PerSpecies<SpeciesLevels> DNAManager::GetAllLevels() const {
  PerSpecies<SpeciesLevels> out{};
  for (CreatureType s : kAllCreatureTypes) {
    const AttributeBoost& b = OfSpecies(boosts_, s);
    // Filled by position, so the order here has to follow the member order of SpeciesLevels.
    OfSpecies(out, s) = {b.damageBoost, b.healthBoost, b.speedBoost, b.reproductionBoost};
  }
  return out;
}

std::array<int, 9> DNAManager::GetAllAttributeLevels() const {
  // Nine slots hold three species with three levels each, reproduction left out. Another species
  // or level needs a larger array, since the index is not checked.
  std::array<int, 9> out{};
  size_t i = 0;
  for (CreatureType s : kAllCreatureTypes) {
    const AttributeBoost& b = OfSpecies(boosts_, s);
    out[i++] = b.damageBoost;
    out[i++] = b.healthBoost;
    out[i++] = b.speedBoost;
  }
  return out;
}

// ---------------------------------------------------------------- spending

bool DNAManager::SpendDNA(float amount) {
  // Written as a negated comparison so that a NaN amount is refused too.
  if (!(amount <= currentDNA)) return false;
  currentDNA -= amount;
  UpdateDNAUI();
  return true;
}

void DNAManager::AddDNA(float amount) {
  if (!(amount > 0)) return;
  // The record counts the full amount, even when the balance below stops at its maximum.
  if (PlayerRecords* records = SaveManager::Records()) records->dnaEarned += amount;
  currentDNA = std::min(currentDNA + amount, kMaxWorldDna);
  UpdateDNAUI();
}

bool DNAManager::UpgradeAttribute(CreatureType type, int attributeIndex) {
  // Every refusal comes before the first change, so an early return leaves balance and level as
  // they were.
  AttributeBoost* boost = BoostOf(type);
  int* level = boost ? Field(*boost, attributeIndex) : nullptr;
  if (!level) return false;
  const int current = *level;
  if (current >= kMaxLevel) {
    Log::Info("属性已达到最大等级");
    return false;
  }
  // The check above bounds the index from the top and max bounds it from below. At level 3 the
  // price is upgradeCosts[3], 100 DNA, and leads to level 4.
  const int cost = upgradeCosts[static_cast<size_t>(std::max(current, 0))];
  if (currentDNA < static_cast<float>(cost)) {
    Log::Info("DNA不足，需要{0}，当前{1:.1f}", cost, currentDNA);
    return false;
  }
  currentDNA -= static_cast<float>(cost);
  *level = current + 1;
  AnnounceSound(SoundCue::Purchase);
  UpdateDNAUI();
  ApplyAttributeBoosts();
  Log::Info("{0}生物的{1}升级到{2}级，消耗{3}DNA", ToString(type),
            AttributeName(attributeIndex), current + 1, cost);
  if (EcosystemMarks* marks = Service<EcosystemMarks>::Get())
    marks->AddMark(HistoryMarkKind::LevelBought,
                   fmt::format("{0}生物 {1} {2}级", Species(type).displayName,
                               AttributeName(attributeIndex), current + 1));
  // The purchase is on disk before the press returns; a failed write is
  // retried by the world manager from the record, which already holds it.
  if (WorldManager* worlds = WorldManager::Instance()) worlds->SaveCurrentWorld();
  return true;
}

void DNAManager::ApplyAttributeBoosts() {
  // Only speed is pushed into the creatures; the other levels are just held here and handed out by
  // GetAttributeBoost.
  for (Creature* c : FindObjectsOfType<Creature>()) {
    const int level = GetAttributeBoost(c->creatureType).speedBoost;
    c->ApplySpeedBoost(level);
    Log::Info("DNAManager: 重新计算生物属性 - {0} 速度: {1} (等级: {2})",
              ToString(c->creatureType), c->moveSpeed, level);
  }
}

// ---------------------------------------------------------------- texts

void DNAManager::UpdateDNAUI() {
  if (Text* t = dnaText.Get()) {
    std::string s = fmt::format("DNA: {0:.1f}", currentDNA);
    // Assigned only when the shown string differs: going from 12.31 to 12.34 leaves "12.3"
    // untouched.
    if (t->text != s) t->text = std::move(s);
  }
  if (Text* t = panelDNADisplayText.Get()) {
    std::string s = fmt::format("当前DNA: {0:.1f}", currentDNA);
    if (t->text != s) t->text = std::move(s);
  }
}

void DNAManager::SetDNATextReference(Text* label) {
  dnaText = label;
  Log::Info("DNAManager: 接收到DNA文本引用，立即更新显示");
  UpdateDNAUI();
}

void DNAManager::CollectOnce() {
  CreatureManager* registry = CreatureManager::Instance();
  if (!registry) return;
  const int n = registry->GetTotalCreatureCount();
  // With 30 creatures at the default 0.1, one tick brings 3 DNA.
  const float amount = dnaPerSecondPerCreature * static_cast<float>(n);
  currentDNA += amount;
  if (PlayerRecords* records = SaveManager::Records(); records && amount > 0)
    records->dnaEarned += amount;
  UpdateDNAUI();
  if (amount > 0) Log::Info("DNA收集: +{0:.1f} (来自{1}个生物)", amount, n);
}

Routine DNAManager::CollectDNA() {
  for (;;) {
    // Waits before collecting, so the first income comes a full interval after Start.
    co_await WaitSeconds(kCollectInterval);
    CollectOnce();
  }
}

Routine DNAManager::DelayedUpdateDNAUI() {
  // The label is checked before each wait, so the loop ends early once one is set, and after 20
  // waits of 0.1 s, about 2 s, at the latest.
  for (int i = 0; i < kLabelRetries && !dnaText.Get(); ++i) co_await WaitSeconds(kLabelRetryInterval);
  // Still no label: give up quietly. One that arrives later through SetDNATextReference is filled
  // there.
  if (!dnaText.Get()) co_return;
  UpdateDNAUI();
  Log::Info("延迟更新DNA显示: {0:.1f}", currentDNA);
}

}  // namespace vd
