// The manager convention: one instance per manager type, reachable through
// Instance(), found or created by type on an object named after the class.
//
// By default the first instance wins and a later duplicate destroys its own
// object. A manager that passes NewestWins = true replaces the old instance
// instead (the old object is destroyed). Each engine context has its own
// instance of every manager type.
#pragma once

#include "platform/engine.h"
#include "platform/type_name.h"

namespace vd {

namespace engine_detail {
// A number for one more manager type: its place in the context's instances.
size_t NewManagerSlot();
// The current context's place for the instance of the manager type with
// that number, made on first use.
Handle& ManagerInstance(size_t slot);
}  // namespace engine_detail

template <typename T, bool NewestWins = false>
class Manager : public Component {
 public:
  static T* Instance() {
    const std::vector<Handle>& managers = engine_detail::Core().managers;
    const size_t slot = Slot();
    return slot < managers.size() ? static_cast<T*>(ObjectTable::Resolve(managers[slot]))
                                  : nullptr;
  }

  static T* GetOrCreate() {
    if (T* i = Instance()) return i;
    if (T* found = FindObjectOfType<T>()) {
      engine_detail::ManagerInstance(Slot()) = found->handle();
      return found;
    }
    GameObject* go = GameObject::Create(TypeName<T>());
    return go->template AddComponent<T>();
  }

  bool ClaimInstance() override {
    T* current = Instance();
    T* self = static_cast<T*>(this);
    if (current && current != self && !current->destroyPending()) {
      if constexpr (!NewestWins) {
        Destroy(gameObject());
        return false;
      } else {
        Destroy(current->gameObject());
      }
    }
    engine_detail::ManagerInstance(Slot()) = self->handle();
    return true;
  }

 private:
  static size_t Slot() {
    static const size_t slot = engine_detail::NewManagerSlot();
    return slot;
  }
};

}  // namespace vd
