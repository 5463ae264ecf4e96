// GameEventSystem: the event table, the clock of starts and ends, and the
// evolution bonus.
#include "progression/game_event_system.h"

#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "progression/dna_manager.h"
#include "simulation/creature_manager.h"
#include "worlds/world_services.h"

namespace vd {

std::vector<GameEventSystem::GameEvent> GameEventSystem::EventTable() {
  // Seven events; migration has no event of its own.
  return {
      {"食物丰收", "果树产量翻倍！", EventType::FoodAbundance, 30, 2},
      {"干旱来袭", "食物变得稀少...", EventType::Drought, 25, 0.3f},
      {"疾病爆发", "生物健康下降更快！", EventType::Disease, 20, 1.5f},
      {"繁殖季节", "所有生物繁殖率提升！", EventType::BabyBoom, 35, 2},
      {"狩猎本能", "红色生物变得更加凶猛！", EventType::Predation, 25, 1.8f},
      {"进化加速", "DNA产量翻倍！", EventType::Evolution, 40, 2},
      {"和谐时期", "所有生物饥饿速度减半", EventType::Harmony, 30, 0.5f},
  };
}

void GameEventSystem::Awake() {
  possibleEvents = EventTable();
  Service<EcoEventSource>::Provide(this, this);
}

void GameEventSystem::OnDestroy() {
  Service<EcoEventSource>::Withdraw(this);
}

void GameEventSystem::Start() {
  nextEventTime = DrawNextEventTime();
}

double GameEventSystem::DrawNextEventTime() const {
  return Time::timeAsDouble() + static_cast<double>(Random::Range(minEventInterval, maxEventInterval));
}

void GameEventSystem::Update() {
  if (currentEvent) {
    eventTimer -= Time::deltaTime();
    if (eventTimer <= 0) EndCurrentEvent();
  }
  // A stopped clock starts nothing, even when the start is overdue.
  if (!currentEvent && Time::deltaTime() > 0 && Time::timeAsDouble() >= nextEventTime)
    TriggerRandomEvent();
}

void GameEventSystem::TriggerRandomEvent() {
  if (possibleEvents.empty()) return;
  const int index = Random::Range(0, static_cast<int>(possibleEvents.size()));
  StartEvent(possibleEvents[static_cast<size_t>(index)]);
  nextEventTime = DrawNextEventTime();
}

void GameEventSystem::StartEvent(const GameEvent& e) {
  if (currentEvent) EndCurrentEvent();
  currentEvent = e;
  eventTimer = e.duration;
  ++eventsStarted_;
  ApplyEventEffects(e);
  Log::Info("事件开始: {0} - {1}", e.name, e.description);
  if (EcosystemMarks* marks = Service<EcosystemMarks>::Get())
    marks->AddMark(HistoryMarkKind::EventStarted, e.name);
}

void GameEventSystem::ApplyEventEffects(const GameEvent& e) {
  // Every other effect is read where it acts (trees, hunger, health,
  // breeding, predators' speed) for as long as the event is current.
  if (e.type == EventType::Evolution && DNAManager::Instance())
    StartCoroutine(EvolutionBonus(e.duration, eventsStarted_));
}

void GameEventSystem::EndCurrentEvent() {
  if (!currentEvent) return;
  Log::Info("事件结束: {0}", currentEvent->name);
  if (EcosystemMarks* marks = Service<EcosystemMarks>::Get())
    marks->AddMark(HistoryMarkKind::EventEnded, currentEvent->name);
  currentEvent.reset();
  eventTimer = 0;
}

std::optional<float> GameEventSystem::ActiveEffectStrength(EcoEventType type) const {
  if (currentEvent && currentEvent->type == type) return currentEvent->effectStrength;
  return std::nullopt;
}

Routine GameEventSystem::EvolutionBonus(float duration, uint64_t forEvent) {
  float elapsed = 0;
  auto stillOn = [&] {
    return currentEvent && currentEvent->type == EventType::Evolution &&
           eventsStarted_ == forEvent;
  };
  while (elapsed < duration && stillOn()) {
    co_await WaitSeconds(1);
    elapsed += 1;
    // A newer event (even another evolution) has its own bonus.
    if (eventsStarted_ != forEvent) co_return;
    DNAManager* dna = DNAManager::Instance();
    if (!dna) continue;
    const CreatureManager* registry = CreatureManager::Instance();
    const int n = registry ? registry->GetTotalCreatureCount() : 0;
    dna->AddDNA(dna->dnaPerSecondPerCreature * static_cast<float>(n));
  }
}

}  // namespace vd
