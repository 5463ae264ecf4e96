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
class Transform;

// Keeps a copy of some transforms' positions and is told of every write of
// them (see Transform::SetTracking).
class PositionTracker {
 public:
  // `t`, marked by this tracker, was just written; it stands where it now is.
  virtual void Moved(const Transform& t) = 0;
  // The object of `t`, marked by this tracker, was destroyed: from now on its
  // handle resolves to nothing. Told at the end-of-frame flush, while `t`
  // still exists; nothing is told of it afterwards.
  virtual void Gone(const Transform& t) { (void)t; }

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
  // stand still. The destruction of a marked object is told too (Gone),
  // when its handle stops resolving. A tracker unmarks what it marked before
  // it goes away.
  void SetTracking(PositionTracker* tracker, int32_t place) {
    tracker_ = tracker;
    trackedPlace_ = place;
  }
  PositionTracker* tracker() const { return tracker_; }
  int32_t trackedPlace() const { return trackedPlace_; }
  // Checked builds (without NDEBUG) count, in the engine context, every
  // write of a marked transform where the field is written, apart from the
  // call that tells the tracker, so a tracker can check that it was told of
  // every write (always 0 in release builds); ToldMoves counts the calls that
  // told it. Both are the engine context's and start again with it.
  static uint64_t CountedMoves() { return engine_detail::Core().countedMoves; }
  static uint64_t ToldMoves() { return engine_detail::Core().toldMoves; }

 private:
  friend class GameObject;
  friend class Engine;
  void CountMove() {
#ifndef NDEBUG
    if (tracker_) ++engine_detail::Core().countedMoves;
#endif
  }
  void TellTracker() {
    if (!tracker_) return;
#ifndef NDEBUG
    ++engine_detail::Core().toldMoves;
#endif
    tracker_->Moved(*this);
  }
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

}  // namespace vd
