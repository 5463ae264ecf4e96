// GameObject and its Transform.
//
// An object has a name, a tag ("Untagged" by default), its own active flag
// and an effective one (active only when it and all its parents are), a
// transform in a parent/child hierarchy, and components. Rotation is about z
// in degrees. Objects are created with GameObject::Create and destroyed with
// Destroy() (engine.h), which takes effect at the end of the frame; raw
// pointers are good for the current frame only, keep Ref<GameObject> across
// frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace vd {

class Transform;

// Keeps a copy of some transforms' positions and is told of every write of
// them (see Transform::SetTracking).
class PositionTracker {
 public:
  // `t`, marked by this tracker, was just written; it stands where it now is.
  virtual void Moved(const Transform& t) = 0;

 protected:
  ~PositionTracker() = default;
};

class Transform {
 public:
  GameObject* gameObject() const { return owner_; }

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    CountMove();
    TellTracker();
  }
  float localRotation() const { return localRotation_; }  // degrees about z
  void SetLocalRotation(float degrees) { localRotation_ = degrees; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }

  // Roots (every creature, egg and tree) answer without leaving the header:
  // this is the hottest read of the simulation.
  Vector3 position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
  void SetPosition(Vector3 p);
  float rotation() const;
  void SetRotation(float degrees);
  Vector3 lossyScale() const;

  // Parent space <-> world space for points.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  Transform* parent() const { return parent_; }
  // Keeps the world position when worldPositionStays, else the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // Finds a descendant by name or by a path "A/B/C", inactive ones included.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;

  // Whoever keeps a copy of this transform's position (the game's tracked
  // snapshots) marks it with itself and the place it keeps the copy at.
  // Every write of a marked transform's position (a set position, a set
  // local position, a new parent) tells the tracker inside the write, so a
  // copy cannot fall behind: there is no other road to the position. A
  // parent's moves are not told: marked transforms hang from parents that
  // stand still. A tracker unmarks what it marked before it goes away.
  void SetTracking(PositionTracker* tracker, int32_t place) {
    tracker_ = tracker;
    trackedPlace_ = place;
  }
  PositionTracker* tracker() const { return tracker_; }
  int32_t trackedPlace() const { return trackedPlace_; }
  // Checked builds (without NDEBUG) count every write of a marked
  // transform where the field is written, apart from the call that tells
  // the tracker, so a tracker can check that it was told of every write
  // (always 0 in release builds).
  static uint64_t CountedMoves() { return countedMoves_; }

 private:
  friend class GameObject;
  friend class Engine;
  void CountMove() {
#ifndef NDEBUG
    if (tracker_) ++countedMoves_;
#endif
  }
  void TellTracker() {
    if (tracker_) tracker_->Moved(*this);
  }
  static inline uint64_t countedMoves_ = 0;
  // What a position read needs comes first, on one cache line with the
  // owner's flags (see GameObject).
  Transform* parent_ = nullptr;
  Vector3 localPosition_;
  float localRotation_ = 0;
  Vector3 localScale_{1, 1, 1};
  int32_t trackedPlace_ = -1;
  PositionTracker* tracker_ = nullptr;
  GameObject* owner_ = nullptr;
  std::vector<Transform*> children_;
};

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
