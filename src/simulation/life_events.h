// LifeEvents: the one channel on which a creature's life is told. The
// creature (and the egg) tell each moment once, as it happens; the channel
// hands it, inside the same call, to every listener in one fixed order:
//
//   1. the food-chain tally (FoodChainStats' running totals)
//   2. the sound (the moment's SoundCue, announced to the SoundCueListener)
//   3. the group layer (CreatureGoneListener)
//   4. the missions (BreedingListener)
//   5. the chronicle: the world's history, causes of death and the story of
//      the creature the camera follows (ChronicleListener)
//
// The first two are the simulation's own and always listen; the others are
// services the higher layers provide (Service<I>::Provide), so they come and
// go with their components and are cleared by the context reset like every
// other provider. A new listener is one more interface derived from
// LifeEventListener, added to the list in life_events.cpp; the creature's
// code does not change.
//
// Listening only: a listener must not change the world, draw a random
// number or ask the cached snapshots, and it must not depend on another
// listener having heard the moment first. Telling allocates nothing.
#pragma once

#include <cstdint>

namespace vd {

class Creature;
class GameObject;

// How a creature's life ended.
enum class DeathCause : int32_t { Hunger = 0, OldAge = 1, Hunted = 2, Other = 3 };

// The moments of a creature's life; a listener overrides those it hears.
class LifeEventListener {
 public:
  virtual ~LifeEventListener() = default;
  // `creature` has been initialised and registered (at the start of a world
  // or out of an egg).
  virtual void OnBorn(const Creature& /*creature*/) {}
  // `egg` has just hatched into `hatchling`, which has been initialised.
  virtual void OnEggHatched(const GameObject& /*egg*/, const Creature& /*hatchling*/) {}
  // `egg` has just been laid by `parent`.
  virtual void OnEggLaid(const Creature& /*parent*/, const GameObject& /*egg*/) {}
  // `hunter` has bitten `prey`, whose health is now lower (and may be 0).
  virtual void OnBite(const Creature& /*hunter*/, const Creature& /*prey*/) {}
  // That bite killed `prey`; its death follows.
  virtual void OnKill(const Creature& /*hunter*/, const Creature& /*prey*/) {}
  // `prey` got far enough from a living `hunter` to stop fleeing.
  virtual void OnEscaped(const Creature& /*prey*/, const Creature& /*hunter*/) {}
  virtual void OnFruitEaten(const Creature& /*eater*/) {}
  // Before the egg goes back to the pool.
  virtual void OnEggEaten(const Creature& /*eater*/, const GameObject& /*egg*/) {}
  // `creature` leaves the world: at its death, before the object goes to
  // the pool, or a living creature destroyed outright (a world cleared).
  virtual void OnCreatureGone(Creature& /*creature*/) {}
  // After the creature has left the registry (so its species' count no
  // longer holds it); `killer` is the hunter for DeathCause::Hunted.
  virtual void OnCreatureDied(const Creature& /*creature*/, DeathCause /*cause*/,
                              const Creature* /*killer*/) {}
};

// The group layer: told of every creature that leaves the world, so that no
// group rule reads it again.
class CreatureGoneListener : public LifeEventListener {
 public:
  void OnCreatureGone(Creature& creature) override = 0;
};

// The missions: told once for every egg a creature lays.
class BreedingListener : public LifeEventListener {
 public:
  virtual void OnCreatureBred() = 0;
  void OnEggLaid(const Creature&, const GameObject&) final { OnCreatureBred(); }
};

// The world's chronicle.
class ChronicleListener : public LifeEventListener {};

class LifeEvents {
 public:
  static void Born(const Creature& creature);
  static void EggHatched(const GameObject& egg, const Creature& hatchling);
  static void EggLaid(const Creature& parent, const GameObject& egg);
  static void Bite(const Creature& hunter, const Creature& prey);
  static void Kill(const Creature& hunter, const Creature& prey);
  static void Escaped(const Creature& prey, const Creature& hunter);
  static void FruitEaten(const Creature& eater);
  static void EggEaten(const Creature& eater, const GameObject& egg);
  static void CreatureGone(Creature& creature);
  static void CreatureDied(const Creature& creature, DeathCause cause, const Creature* killer);
};

}  // namespace vd
