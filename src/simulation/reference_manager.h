// ReferenceManager: a cache of the lookups of the long-lived managers.
//
// ReferenceManager::Get<T>() answers null while no ReferenceManager exists
// (start-up creates it); otherwise it returns the cached manager of type T,
// searching the scene again when the cached one is none or destroyed. The
// cache is per type and belongs to the live ReferenceManager: a new one
// starts empty. Managers of higher layers are looked up the same way, by
// their own type, so this layer never names them.
#pragma once

#include "platform/engine.h"
#include "platform/singleton.h"

namespace vd {

class CreatureManager;

class ReferenceManager : public Manager<ReferenceManager> {
 public:
  template <typename T>
  static T* Get() {
    ReferenceManager* self = Instance();
    if (!self || self->destroyPending()) return nullptr;
    Slot<T>& slot = SlotOf<T>();
    if (slot.owner != self->handle() || !slot.cached.Get() || slot.cached->destroyPending()) {
      slot.owner = self->handle();
      slot.cached = FindObjectOfType<T>();
    }
    return slot.cached.Get();
  }

  static CreatureManager* GetCreatureManager();

 private:
  template <typename T>
  struct Slot {
    Handle owner;
    Ref<T> cached;
  };
  template <typename T>
  static Slot<T>& SlotOf() {
    static Slot<T> slot;
    return slot;
  }
};

}  // namespace vd
