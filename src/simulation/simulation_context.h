// SimulationContext: every piece of the game's process-wide state, in one
// place, with one reset.
//
// The layers above the simulation (start-up, screens) keep theirs here too,
// each as a record of its own type that the context makes on first use
// (ContextState<T>()) and drops with the reset; the context never names them.
//
// The objects of a world belong to the scene; what the game keeps beside
// them for the whole process lives here and nowhere else: the search state
// every ObjectCache shares, the creature tally, the food-chain totals, the
// start settings of a world, the providers of the cross-layer services, the
// reference registry's cache and the factories' shared sprites. The engine
// keeps its own state (objects, scenes, clock, input, routines) in its own
// context.
//
// One context is current at a time; the process starts with one of its own,
// and code reaches the current one through SimulationContext::Current().
// ResetAllState() is the one reset: it ends every object of the engine and
// then puts the current context back to its defaults. Every test fixture
// calls it before and after a test, and every benchmark run before it
// starts. A context describes the objects that were alive while it was
// current (stamps, handles, tallies), so another one may be made current
// only while no object of the simulation exists.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "simulation/food_chain_stats.h"
#include "simulation/game_settings.h"
#include "simulation/geometry_creator.h"

namespace vd {

// SearchMode::Reference makes the creatures answer every search by the plain
// scans (ObjectCache).
enum class SearchMode { Fast, Reference };

// What every ObjectCache of the process shares (object_cache.h).
struct SearchState {
  SearchMode mode = SearchMode::Fast;
};

// The creature tally as of its last sync (creature_tally.h).
struct CreatureTallyState {
  Handle cache;
  uint64_t cacheVersion = 0;
  uint64_t epoch = 0;  // grows with every sync that rebuilt
  std::array<std::vector<int>, kAllCreatureTypes.size()> species;
};

// The skill answers remembered for one skill source at one count of its
// unlock changes (simulation_services.h, SkillUnlockedNow).
struct SkillAnswers {
  struct Answer {
    CreatureType type;
    std::string skillId;
    const char* askedAs;  // the text the question came with, compared first
    bool unlocked;
  };
  Handle source;
  const uint64_t* counter = nullptr;  // the source's, read only while it lives
  uint64_t version = 0;
  std::vector<Answer> answers;
};

// A Service<I> provider: the component it is tied to and its interface.
struct ServiceSlot {
  Handle owner;
  void* impl = nullptr;
};

// A ReferenceManager entry: the registry that found it and the manager found.
struct ReferenceSlot {
  Handle registry;
  Handle cached;
};

// Small dense numbers for the types of one family (services, references),
// given out on first use and fixed for the life of the process: they name
// slots of every context alike, so they are no state of any of them.
template <typename Family, size_t Capacity>
class TypeSlots {
 public:
  template <typename T>
  static size_t Of() {
    static const size_t id = Next();
    return id;
  }

 private:
  static size_t Next() {
    assert(count_ < Capacity && "more slot types than the context holds: raise its capacity");
    return count_++;
  }
  static inline size_t count_ = 0;
};

struct SimulationContext {
  static constexpr size_t kServiceSlots = 32;
  static constexpr size_t kReferenceSlots = 32;
  static constexpr size_t kExtensionSlots = 16;

  SearchState search;
  CreatureTallyState tally;
  FoodChainCounts foodChain;
  GameSettings settings;
  SkillAnswers skillAnswers;
  std::array<ServiceSlot, kServiceSlots> services{};
  std::array<ReferenceSlot, kReferenceSlots> references{};
  // The higher layers' records, by type (ContextState).
  std::array<std::shared_ptr<void>, kExtensionSlots> extensions{};
  std::vector<GeometryCreator::SharedSpriteEntry> sharedSprites;

  static SimulationContext& Current() { return *current_; }
  // Makes `context` current (null: the process's own one) and returns the one
  // it replaces. The caller keeps `context` alive while it is current.
  static SimulationContext* MakeCurrent(SimulationContext* context);

 private:
  static SimulationContext* current_;  // never null
};

using ServiceIds = TypeSlots<ServiceSlot, SimulationContext::kServiceSlots>;
using ReferenceIds = TypeSlots<ReferenceSlot, SimulationContext::kReferenceSlots>;
struct ExtensionFamily;
using ExtensionIds = TypeSlots<ExtensionFamily, SimulationContext::kExtensionSlots>;

// The current context's record of type T, default-made on first use.
template <typename T>
T& ContextState() {
  std::shared_ptr<void>& slot = SimulationContext::Current().extensions[ExtensionIds::Of<T>()];
  if (!slot) slot = std::make_shared<T>();
  return *static_cast<T*>(slot.get());
}

// Puts the current context back to its defaults. Objects still alive keep
// pointing at state that is gone: call it through ResetAllState().
void ResetSimulationContext();

// Resets the current engine context (ResetEngineContext: every object and
// routine ends, the display closes, everything else the engine keeps goes
// back to its start), then the current simulation context: the process as it
// started, save for files on disk and the identity of the current contexts.
void ResetAllState();

}  // namespace vd
