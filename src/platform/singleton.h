// The manager convention: one instance per manager type, reachable through
// Instance(), found or created by type on an object named after the class.
//
// By default the first instance wins and a later duplicate destroys its own
// object. A manager that passes NewestWins = true replaces the old instance
// instead (the old object is destroyed).
#pragma once

#include "platform/engine.h"
#include "platform/type_name.h"

namespace vd {

template <typename T, bool NewestWins = false>
class Manager : public Component {
 public:
  static T* Instance() { return instance_.Get(); }

  static T* GetOrCreate() {
    if (T* i = Instance()) return i;
    if (T* found = FindObjectOfType<T>()) {
      instance_ = found;
      return found;
    }
    GameObject* go = GameObject::Create(TypeName<T>());
    return go->template AddComponent<T>();
  }

  bool ClaimInstance() override {
    T* current = instance_.Get();
    T* self = static_cast<T*>(this);
    if (current && current != self && !current->destroyPending()) {
      if constexpr (!NewestWins) {
        Destroy(gameObject());
        return false;
      } else {
        Destroy(current->gameObject());
      }
    }
    instance_ = self;
    return true;
  }

 private:
  static inline Ref<T> instance_;
};

}  // namespace vd
