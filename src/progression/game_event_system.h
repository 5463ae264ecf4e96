// GameEventSystem: the random ecological events of a running world, on the
// visit's object "GameEventSystem".
//
// One event at most is active. The first may start 30 to 90 seconds of game
// time after the system's first frame; each start draws the next start time
// 30 to 90 seconds on from itself, and an event that falls due while another
// is active starts on the first frame after that one ends. All of it runs on
// the scaled clock: a paused world starts and ends nothing, 4x runs it four
// times as fast.
//
// What an event does is asked at the moment it matters, through
// EcoEventSource: a tree grows fruit in half the time during a harvest,
// predators run faster during a hunting season, starving creatures lose
// health faster during an epidemic, hunger rises more slowly in harmony,
// breeding is likelier in a breeding season. Nothing is written into the
// trees or the creatures, so nothing has to be taken back at the end: a tree
// planted or a creature born during an event has exactly the effect the
// others have while it lasts and none after. The evolution event runs a
// routine that adds one more DNA collection each second while it lasts. A
// drought is announced and shown, and changes nothing.
//
// The system holds no screen: the HUD's event overlay watches `eventsStarted`
// for the banner and reads the active event for its status bar. A newer
// system replaces an older one; an event active when the world is left is
// simply dropped with the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/singleton.h"
#include "simulation/game_enums.h"
#include "simulation/simulation_services.h"

namespace vd {

class GameEventSystem : public Manager<GameEventSystem, /*NewestWins=*/true>,
                        public EcoEventSource {
 public:
  using EventType = EcoEventType;

  struct GameEvent {
    std::string name;
    std::string description;
    EventType type = EventType::FoodAbundance;
    float duration = 0;  // seconds of game time
    float effectStrength = 1;
  };

  // The event table, in order; built on creation.
  std::vector<GameEvent> possibleEvents;
  std::optional<GameEvent> currentEvent;
  float eventTimer = 0;       // seconds left of the active event
  double nextEventTime = 0;   // game time from which the next event may start
  float minEventInterval = 30;
  float maxEventInterval = 90;

  static std::vector<GameEvent> EventTable();

  const GameEvent* GetCurrentEvent() const { return currentEvent ? &*currentEvent : nullptr; }
  float GetEventTimeRemaining() const { return eventTimer; }
  // How many events have started since the system was made; a new banner is
  // due whenever it grows (the same event can be drawn twice in a row).
  uint64_t eventsStarted() const { return eventsStarted_; }

  // A uniformly drawn event of the table, and the next start drawn from now.
  void TriggerRandomEvent();
  // Starts `e` at once, ending the active one first.
  void StartEvent(const GameEvent& e);
  void EndCurrentEvent();

  std::optional<float> ActiveEffectStrength(EcoEventType type) const override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ApplyEventEffects(const GameEvent& e);
  double DrawNextEventTime() const;
  // One extra collection a second while the evolution event it was started
  // for lasts (not a later one of the same type).
  Routine EvolutionBonus(float duration, uint64_t forEvent);

  uint64_t eventsStarted_ = 0;
};

}  // namespace vd
