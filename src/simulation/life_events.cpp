/*
 * Passes the simulation's life events on to their listeners, synchronously and in a fixed order. A
 * LifeEvents function wraps the matching listener method in a lambda, and TellAll runs it on the
 * food-chain totals, then the sounds, then those of the service listeners that are provided.
 * Nothing is queued: the caller goes on once the last listener has returned, so the objects it
 * passes must stay valid until then.
 */
#include "simulation/life_events.h"

#include "platform/game_object.h"
#include "simulation/creature.h"
#include "simulation/food_chain_stats.h"
#include "simulation/simulation_services.h"

namespace vd {
namespace {

// The running totals of the food chain.
class FoodChainTally final : public LifeEventListener {
 public:
  void OnEggHatched(const GameObject&, const Creature&) override {
    FoodChainStats::Counts().eggsHatched++;
  }
  void OnEggLaid(const Creature&, const GameObject&) override {
    FoodChainStats::Counts().eggsLaid++;
  }
  // Counts a bite whatever health it leaves, unlike LifeSounds, which stays silent for a lethal
  // one.
  void OnBite(const Creature&, const Creature&) override { FoodChainStats::Counts().bites++; }
  void OnKill(const Creature&, const Creature&) override { FoodChainStats::Counts().kills++; }
  void OnFruitEaten(const Creature&) override { FoodChainStats::Counts().fruitsEaten++; }
  void OnEggEaten(const Creature&, const GameObject&) override {
    FoodChainStats::Counts().eggsEaten++;
  }
};

// The audible moments, where they happen. A bite that kills is heard as the
// kill alone.
class LifeSounds final : public LifeEventListener {
 public:
  void OnEggHatched(const GameObject& egg, const Creature&) override {
    AnnounceSound(SoundCue::EggHatched, egg.transform().position());
  }
  void OnEggLaid(const Creature& parent, const GameObject&) override {
    AnnounceSound(SoundCue::EggLaid, parent.transform().position());
  }
  void OnBite(const Creature&, const Creature& prey) override {
    // Health is read when the event is told, so the damage must already be taken off: a prey left
    // with 10 is heard, one at 0 is not.
    if (prey.health > 0) AnnounceSound(SoundCue::Bite, prey.transform().position());
  }
  void OnKill(const Creature&, const Creature& prey) override {
    AnnounceSound(SoundCue::Kill, prey.transform().position());
  }
  void OnFruitEaten(const Creature& eater) override {
    AnnounceSound(SoundCue::FruitEaten, eater.transform().position());
  }
};

// The listeners the higher layers provide, in the order they hear.
template <typename... Listeners>
struct ProvidedListeners {
  // The comma fold runs left to right, so the order of the template arguments is the order of
  // hearing.
  template <typename F>
  static void Tell(F& tell) {
    (TellOne<Listeners>(tell), ...);
  }
  template <typename I, typename F>
  static void TellOne(F& tell) {
    // Looked up anew at every telling; a listener nobody provides is skipped.
    if (I* listener = Service<I>::Get()) tell(*listener);
  }
};
using Provided = ProvidedListeners<CreatureGoneListener, BreedingListener, ChronicleListener>;

// Every listener in the channel's order. The simulation's own two hold no
// state, so each telling makes them afresh.
template <typename F>
void TellAll(F&& tell) {
  // The totals go first, so a provided listener that reads FoodChainStats during a kill finds that
  // kill already counted.
  FoodChainTally tally;
  tell(tally);
  LifeSounds sounds;
  tell(sounds);
  Provided::Tell(tell);
}

}  // namespace

void LifeEvents::Born(const Creature& creature) {
  TellAll([&](LifeEventListener& l) { l.OnBorn(creature); });
}

// Egg::Hatch calls this before returning the egg to the pool, so listeners still see the egg where
// it hatched.
void LifeEvents::EggHatched(const GameObject& egg, const Creature& hatchling) {
  TellAll([&](LifeEventListener& l) { l.OnEggHatched(egg, hatchling); });
}

void LifeEvents::EggLaid(const Creature& parent, const GameObject& egg) {
  TellAll([&](LifeEventListener& l) { l.OnEggLaid(parent, egg); });
}

void LifeEvents::Bite(const Creature& hunter, const Creature& prey) {
  TellAll([&](LifeEventListener& l) { l.OnBite(hunter, prey); });
}

void LifeEvents::Kill(const Creature& hunter, const Creature& prey) {
  TellAll([&](LifeEventListener& l) { l.OnKill(hunter, prey); });
}

void LifeEvents::Escaped(const Creature& prey, const Creature& hunter) {
  TellAll([&](LifeEventListener& l) { l.OnEscaped(prey, hunter); });
}

void LifeEvents::FruitEaten(const Creature& eater) {
  TellAll([&](LifeEventListener& l) { l.OnFruitEaten(eater); });
}

void LifeEvents::EggEaten(const Creature& eater, const GameObject& egg) {
  TellAll([&](LifeEventListener& l) { l.OnEggEaten(eater, egg); });
}

// The one event that hands out a mutable creature: a change made by one listener is seen by those
// after it.
void LifeEvents::CreatureGone(Creature& creature) {
  TellAll([&](LifeEventListener& l) { l.OnCreatureGone(creature); });
}

void LifeEvents::CreatureDied(const Creature& creature, DeathCause cause, const Creature* killer) {
  TellAll([&](LifeEventListener& l) { l.OnCreatureDied(creature, cause, killer); });
}

}  // namespace vd
