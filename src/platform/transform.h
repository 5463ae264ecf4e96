// Transform: where an object is and where it hangs in the hierarchy.
//
// Every GameObject owns exactly one (GameObject::transform()). Positions are
// parent space (local*) or world space; rotation is about z in degrees. A
// transform without a parent is a root; roots keep their creation order,
// children keep the order of their parent's list. The children list holds
// only live objects: a destroyed object leaves its parent at the flush.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine_context.h"
#include "platform/math.h"

namespace vd {

class GameObject;

class Transform {
 public:
  GameObject* gameObject() const { return owner_; }

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    CountMove();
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

  // Counted transforms add one to the engine context's count on every write of
  // their position (a set position, a set local position, a new parent), so
  // whoever keeps copies of their positions can tell whether every write
  // since was reported to it. A parent's moves are not counted: counted
  // transforms are meant to be roots.
  void SetMovesCounted(bool counted) { movesCounted_ = counted; }
  static uint64_t CountedMoves() { return engine_detail::Core().countedMoves; }

 private:
  friend class GameObject;
  friend class Engine;
  void CountMove() {
    if (movesCounted_) ++engine_detail::Core().countedMoves;
  }
  // What a position read needs comes first, on one cache line with the
  // owner's flags (see GameObject).
  Transform* parent_ = nullptr;
  Vector3 localPosition_;
  float localRotation_ = 0;
  Vector3 localScale_{1, 1, 1};
  bool movesCounted_ = false;
  GameObject* owner_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace vd
