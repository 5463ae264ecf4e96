// The questions the simulation asks of the game's higher layers, as small
// interfaces this layer owns.
//
// The simulation never includes the worlds, group or progression code. Each
// of those registers itself here when it comes to life:
//   Service<CurrentWorldSource>::Provide(this, this);   // e.g. in Awake
// A provider is tied to its component: once that component is destroyed,
// Get() answers null, so a missing collaborator is always "absent", never a
// dangling pointer. Every caller treats null as "that part of the game does
// not exist" and skips its factor, exactly as when the manager is missing.
// The providers are kept in the simulation context, one slot per interface.
#pragma once

#include <optional>
#include <string_view>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "simulation/game_enums.h"
#include "simulation/simulation_context.h"

namespace vd {

class Creature;

template <typename I>
class Service {
 public:
  static void Provide(Component* owner, I* impl) {
    ServiceSlot& slot = Slot();
    slot.owner = owner ? owner->handle() : Handle{};
    slot.impl = owner ? impl : nullptr;
  }
  // Only the current provider can withdraw itself.
  static void Withdraw(const Component* owner) {
    ServiceSlot& slot = Slot();
    if (owner && slot.owner == owner->handle()) slot = {};
  }
  static I* Get() {
    const ServiceSlot& slot = Slot();
    return ObjectTable::Resolve(slot.owner) ? static_cast<I*>(slot.impl) : nullptr;
  }

 private:
  static ServiceSlot& Slot() { return SimulationContext::Current().services[ServiceIds::Of<I>()]; }
};

// The world being played (the world lifecycle).
class CurrentWorldSource {
 public:
  virtual ~CurrentWorldSource() = default;
  // Full width and height of the current world; nullopt when none is current.
  virtual std::optional<Vector2> CurrentWorldSize() const = 0;
  // Sets the current world's extinct flag; false when no world is current.
  virtual bool MarkCurrentWorldExtinct() = 0;
  // Whether a world is being played (not only current, as on the main
  // screens after one was left).
  virtual bool IsWorldRunning() const = 0;
};

// Per-species attribute levels bought with DNA.
struct AttributeBoostLevels {
  int speedBoost = 0;
  int healthBoost = 0;
  int damageBoost = 0;
  int reproductionBoost = 0;
};

class AttributeLevelSource {
 public:
  virtual ~AttributeLevelSource() = default;
  virtual AttributeBoostLevels GetAttributeBoost(CreatureType type) const = 0;
};

// Population skill trees. A missing tree counts as every skill locked.
class SkillTreeSource {
 public:
  virtual ~SkillTreeSource() = default;
  virtual bool IsSkillUnlocked(CreatureType type, std::string_view skillId) const = 0;
};

// The random event system: the strength of the active event of that type,
// nullopt when another event or none is active.
class EcoEventSource {
 public:
  virtual ~EcoEventSource() = default;
  virtual std::optional<float> ActiveEffectStrength(EcoEventType type) const = 0;
};

// The world shop: whether its breeding boost is running.
class BreedingBoostSource {
 public:
  virtual ~BreedingBoostSource() = default;
  virtual bool IsBreedingBoostActive() const = 0;
};

// The missions: told once for every egg a creature lays.
class BreedingListener {
 public:
  virtual ~BreedingListener() = default;
  virtual void OnCreatureBred() = 0;
};

// The simulation speed controller.
class SimulationSpeedSource {
 public:
  virtual ~SimulationSpeedSource() = default;
  // Stops the simulation on the system's behalf (game over).
  virtual void PauseForSystem() = 0;
};

// The game-over screen, shown when the last creature has died. Provided by
// whatever owns the screen; without one the game still ends (extinct mark,
// pause), but nothing is shown.
class GameOverScreenSource {
 public:
  virtual ~GameOverScreenSource() = default;
  virtual void ShowGameOver() = 0;
};

// The in-world HUD's way out of the world: normal time, the world saved and
// torn down, the main screens back. Provided by whatever holds the HUD; the
// game-over screen's return button skips it when nothing does.
class WorldExitSource {
 public:
  virtual ~WorldExitSource() = default;
  virtual void ExitWorld() = 0;
};

// One creature's group behaviour, as movement sees it.
class GroupSteering {
 public:
  virtual ~GroupSteering() = default;
  // The combined steering vector as of the coordinator's latest update.
  virtual Vector3 TotalGroupInfluence() const = 0;
  // The state of the creature's group state manager (Wandering without one).
  virtual GroupState CurrentGroupState() const = 0;
  virtual void SetGroupState(GroupState state) = 0;
  // Members of the creature's group, itself included.
  virtual int GroupSize() const = 0;
};

// A creature's group coordinator, as combat sees it: the creature reports
// bites and flight steps to the members of its species within `radius`.
class GroupSignalSender {
 public:
  virtual ~GroupSignalSender() = default;
  virtual void SendGroupSignal(GroupSignalType signalType, Vector3 signalSource, float radius) = 0;
};

// Adds the group coordinator and the species' group behaviour to a creature's
// object and returns the coordinator (a component) with its steering and signal
// views. Provided by the group layer; without a provider creatures go without.
class GroupBehaviorInstaller {
 public:
  virtual ~GroupBehaviorInstaller() = default;
  struct Installed {
    Component* coordinator = nullptr;
    GroupSteering* steering = nullptr;
    GroupSignalSender* signals = nullptr;
  };
  virtual Installed Install(Creature& creature) = 0;
};

namespace WorldArea {
// Half width and height of the current world, or `fallbackHalf` on both axes
// when no world is current.
inline Vector2 HalfExtents(float fallbackHalf) {
  if (auto* w = Service<CurrentWorldSource>::Get())
    if (auto size = w->CurrentWorldSize()) return {size->x / 2, size->y / 2};
  return {fallbackHalf, fallbackHalf};
}
}  // namespace WorldArea

}  // namespace vd
