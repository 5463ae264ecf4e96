// GameObject: a named, tagged node of the hierarchy that owns components.
//
// An object has a name, a tag ("Untagged" by default), its own active flag
// and an effective one (active only when it and all its parents are), a
// transform in a parent/child hierarchy, and components. Rotation is about z
// in degrees. Objects are created with GameObject::Create and destroyed with
// Destroy() (engine.h), which takes effect at the end of the frame; raw
// pointers are good for the current frame only, keep Ref<GameObject> across
// frames.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/component.h"
#include "platform/transform.h"

namespace vd {

class GameObject final : public Object {
 public:
  static GameObject* Create(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args);
  template <typename T>
  T* GetComponent() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Active objects only, through the engine's indexes.
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  // Appends the active objects with this tag; cost is the size of the answer.
  static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  static size_t CountWithTag(std::string_view tag);

  bool persistent() const { return persistent_; }

 private:
  friend class Engine;
  friend class Transform;
  explicit GameObject(std::string name);
  void AttachComponent(std::unique_ptr<Component> c, const std::type_info& type,
                       size_t footprint, bool wantsUpdate, bool wantsLateUpdate);

  // Hot fields first: every frame reads the flags, the transform and the
  // components of every creature; the names are for lookups.
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  bool indexed_ = false;
  uint32_t tagIndexPos_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  uint32_t nameIndexPos_ = 0;
  uint32_t rootPos_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";
};

namespace detail {
template <typename T>
constexpr bool OverridesUpdate() {
  if constexpr (requires { &T::Update; })
    return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  else
    return true;
}
template <typename T>
constexpr bool OverridesAnticipateUpdate() {
  return !std::is_same_v<decltype(&T::AnticipateUpdate), void (Component::*)() const>;
}
template <typename T>
constexpr bool OverridesFixedUpdate() {
  if constexpr (requires { &T::FixedUpdate; })
    return !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
  else
    return true;
}
template <typename T>
constexpr bool OverridesLateUpdate() {
  if constexpr (requires { &T::LateUpdate; })
    return !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
  else
    return true;
}
}  // namespace detail

template <typename T, typename... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = owned.get();
  AttachComponent(std::move(owned), typeid(T), sizeof(T), detail::OverridesUpdate<T>(),
                  detail::OverridesLateUpdate<T>());
  raw->wantsAnticipate_ = detail::OverridesAnticipateUpdate<T>();
  raw->wantsFixedUpdate_ = detail::OverridesFixedUpdate<T>();
  return raw;
}

template <typename T>
T* GameObject::GetComponent() const {
  for (auto& c : components_) {
    if (c->destroyPending()) continue;
    if constexpr (std::is_final_v<T>) {
      // Nothing derives from T: only its exact type matches. The game is
      // one statically linked program, so each type has exactly one
      // type_info object and its address identifies it; the name compare of
      // operator== would run on every component that is not a T.
      if (c->type_ == &typeid(T)) return static_cast<T*>(c.get());
    } else if (auto* p = dynamic_cast<T*>(c.get())) {
      return p;
    }
  }
  return nullptr;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* p = GetComponent<T>()) return p;
  for (Transform* child : transform_.children_) {
    if (auto* p = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return p;
  }
  return nullptr;
}

template <typename T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto& c : components_) {
    if (c->destroyPending()) continue;
    if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
  }
  for (Transform* child : transform_.children_)
    child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <typename T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

inline Transform& Component::transform() const { return gameObject_->transform(); }

}  // namespace vd
