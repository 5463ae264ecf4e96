// ReferenceManager: a cache of the lookups of the long-lived managers.
//
// ReferenceManager::Get<T>() answers null while no ReferenceManager exists
// (start-up creates it); otherwise it returns the cached manager of type T,
// searching the scene again when the cached one is none or destroyed. The
// cache is per type and belongs to the live ReferenceManager: a new one
// starts empty. Managers of higher layers are looked up the same way, by
// their own type, so this layer never names them. The cached entries are
// kept in the simulation context, one slot per type.
#pragma once

#include "platform/engine.h"
#include "platform/singleton.h"
#include "simulation/simulation_context.h"

namespace vd {

class CreatureManager;

class ReferenceManager : public Manager<ReferenceManager> {
 public:
  template <typename T>
  static T* Get() {
    ReferenceManager* self = Instance();
    if (!self || self->destroyPending()) return nullptr;
    ReferenceSlot& slot = SimulationContext::Current().references[ReferenceIds::Of<T>()];
    T* cached = static_cast<T*>(ObjectTable::Resolve(slot.cached));
    if (slot.registry != self->handle() || !cached || cached->destroyPending()) {
      slot.registry = self->handle();
      cached = FindObjectOfType<T>();
      slot.cached = cached ? cached->handle() : Handle{};
    }
    return cached;
  }

  static CreatureManager* GetCreatureManager();
};

}  // namespace vd
