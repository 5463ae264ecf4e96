// Transform: space conversions, reparenting and sibling order.
#include "platform/transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/engine.h"

namespace vd {

namespace {
Vector3 Rotate(Vector3 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * Mathf::Deg2Rad;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

// Scales, rotates, shifts, then hands the result up the parents. With scale 2, rotation 90 and
// position (5, 0), the point (1, 0) becomes (2, 0), (0, 2) and then (5, 2).
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = Rotate(Vector3::Scale(local, localScale_), localRotation_) + localPosition_;
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse: the parents' inverses from the root down, then shift, rotation
// and scale.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = Rotate(p - localPosition_, -localRotation_);
  // A zero scale cannot be undone; that axis gives 0 instead of a division by zero.
  auto inv = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
  return {p.x * inv(localScale_.x), p.y * inv(localScale_.y), p.z * inv(localScale_.z)};
}

void Transform::SetPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  // The tracker is told last, so it reads the new position.
  CountMove();
  TellTracker();
}

float Transform::rotation() const {
  return parent_ ? parent_->rotation() + localRotation_ : localRotation_;
}

void Transform::SetRotation(float degrees) {
  localRotation_ = parent_ ? degrees - parent_->rotation() : degrees;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf also counts the transform itself. A cycle would leave every walk up the parents
  // without an end.
  assert(!(parent && parent->IsChildOf(this)) && "SetParent would make a cycle");
  // World values must be read before parent_ changes; afterwards they would be worked out through
  // the new parent.
  Vector3 worldPos = position();
  float worldRot = rotation();
  Vector3 worldScale = lossyScale();
  // A transform is listed either with its parent or among the engine's roots, so it leaves one
  // list before it joins the end of the other.
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  } else {
    Engine::RemoveRoot(owner_);
  }
  parent_ = parent;
  CountMove();
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    Engine::AddRoot(owner_);
  }
  if (worldPositionStays) {
    // Written here, not through SetPosition: the new parent is one write,
    // counted above and told once below.
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    SetRotation(worldRot);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 6 under a parent of scale 2 gives local 3. A parent scale of 0 leaves the world
    // value undivided.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  TellTracker();
  Engine::SetActiveRecursive(owner_, parent_ ? parent_->gameObject()->activeInHierarchy() : true);
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    const auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
  }
  // Roots hold the places of roots destroyed during a flush until it ends.
  const auto& r = Engine::roots();
  // k counts live roots only: in [A, null, B], B has index 1.
  for (size_t i = 0, k = 0; i < r.size(); ++i) {
    if (!r[i]) continue;
    if (r[i] == owner_) return static_cast<int>(k);
    ++k;
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;  // root order is creation order
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  // Clamped after the removal, so the index counts the remaining siblings: moving A to 3 in [A, B,
  // C] clamps to 2 and gives [B, C, A].
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// Each part is looked up among the direct children of the transform found before it. The first
// match is taken with no going back, even if a later sibling of that name has the rest of the
// path. An empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->owner_->name() == part && !c->owner_->destroyPending()) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// True for the transform itself as well; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

}  // namespace vd
