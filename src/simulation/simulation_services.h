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
#include "simulation/life_events.h"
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
  // The component the current provider is tied to (none without one).
  static Handle Owner() {
    const ServiceSlot& slot = Slot();
    return ObjectTable::Resolve(slot.owner) ? slot.owner : Handle{};
  }
  // The provider and, in `owner`, the component it is tied to.
  static I* Get(Handle* owner) {
    const ServiceSlot& slot = Slot();
    if (!ObjectTable::Resolve(slot.owner)) return nullptr;
    *owner = slot.owner;
    return static_cast<I*>(slot.impl);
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
  // A counter that moves on (never back) with every change of any tree's
  // unlock state, living as long as the source; null: the source does not
  // follow its changes, and every question goes to it.
  virtual const uint64_t* UnlockStateCounter() const { return nullptr; }
};

// The unlock question that the creature and group rules ask every frame:
// the current skill source's answer (locked without one). A source that
// follows its changes is asked once per skill and count of changes; the
// answers are the simulation context's.
inline bool SkillUnlockedNow(CreatureType type, std::string_view skillId) {
  SkillAnswers& memo = SimulationContext::Current().skillAnswers;
  // The rules ask with the constant texts of their tables.
  // The counter is read only once its source is known to live.
  if (memo.counter && Service<SkillTreeSource>::Owner() == memo.source &&
      *memo.counter == memo.version)
    for (const SkillAnswers::Answer& a : memo.answers)
      if (a.type == type && a.askedAs == skillId.data() && a.skillId.size() == skillId.size())
        return a.unlocked;
  Handle source;
  const SkillTreeSource* skills = Service<SkillTreeSource>::Get(&source);
  if (!skills) return false;
  const uint64_t* counter = skills->UnlockStateCounter();
  if (!counter) return skills->IsSkillUnlocked(type, skillId);
  if (memo.source != source || memo.counter != counter || memo.version != *counter) {
    memo.source = source;
    memo.counter = counter;
    memo.version = *counter;
    memo.answers.clear();
  }
  for (const SkillAnswers::Answer& a : memo.answers)
    if (a.type == type && a.skillId == skillId) return a.unlocked;
  const bool unlocked = skills->IsSkillUnlocked(type, skillId);
  memo.answers.push_back({type, std::string(skillId), skillId.data(), unlocked});
  return unlocked;
}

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
  // Whether the screen is up now (what it covers, such as the balance
  // gauge, stands aside while it is).
  virtual bool IsGameOverShowing() const { return false; }
};

// The in-world HUD's way out of the world: normal time, the world saved and
// torn down, the main screens back. Provided by whatever holds the HUD; the
// game-over screen's return button skips it when nothing does.
class WorldExitSource {
 public:
  virtual ~WorldExitSource() = default;
  virtual void ExitWorld() = 0;
};

// A creature's group coordinator, as the skill effects tune it.
class GroupTuning {
 public:
  virtual ~GroupTuning() = default;
  // The weight of the behaviour registered under `name`; nullopt when there
  // is none (yet: the species behaviour registers its own on its first frame).
  virtual std::optional<float> BehaviorWeight(std::string_view name) const = 0;
  // Stores `weight` clamped to [0, 1]; false when there is no such behaviour.
  virtual bool SetBehaviorWeight(std::string_view name, float weight) = 0;
  // The radius of the coordinator's nearby list.
  virtual void SetDetectionRadius(float radius) = 0;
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
  // The three that movement reads, in one question.
  struct SteeringState {
    Vector3 influence;
    GroupState state = GroupState::Wandering;
    int groupSize = 0;
  };
  virtual SteeringState SteeringNow() const {
    return {TotalGroupInfluence(), CurrentGroupState(), GroupSize()};
  }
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
    GroupTuning* tuning = nullptr;
    // What SteeringNow answers, kept current in one place by the
    // coordinator while it exists; movement reads it there when given.
    const GroupSteering::SteeringState* steeringNow = nullptr;
  };
  virtual Installed Install(Creature& creature) = 0;
};

// The game's audible moments. The simulation and the progression announce
// them through SoundCueListener and never reach the mixer; whoever plays
// them picks the sound and how many a second are heard.
enum class SoundCue {
  Bite,        // a bite that did not kill
  Kill,        // a bite that killed its prey
  EggLaid,
  EggHatched,
  FruitEaten,
  Purchase,    // something bought with DNA
  ButtonPress,
  GameOver,    // the last creature died
};
inline constexpr int kSoundCueCount = 8;

class SoundCueListener {
 public:
  virtual ~SoundCueListener() = default;
  // `where`: the moment's place in the world, or none for the screens' moments.
  virtual void OnSoundCue(SoundCue cue, std::optional<Vector3> where) = 0;
};

// Announces a moment to the listener, if there is one.
inline void AnnounceSound(SoundCue cue, std::optional<Vector3> where = std::nullopt) {
  if (SoundCueListener* l = Service<SoundCueListener>::Get()) l->OnSoundCue(cue, where);
}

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
