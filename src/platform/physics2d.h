// 2D colliders and overlap queries (no dynamics: the game moves objects
// itself and only asks what lies under a point or inside a circle).
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace vd {

class Collider2D : public Component {
 public:
  Vector2 offset;
  // A trigger reports overlaps but is not meant to block.
  bool isTrigger = false;
  void OnEnable() override;
  void OnDisable() override;
  // World-space tests, honouring the transform's position and lossy scale.
  virtual bool OverlapsPoint(Vector2 p) const = 0;
  virtual bool OverlapsCircle(Vector2 c, float r) const = 0;

  static const std::vector<Collider2D*>& All();

 private:
  uint32_t listPos_ = 0;
  bool listed_ = false;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  bool OverlapsPoint(Vector2 p) const override;
  bool OverlapsCircle(Vector2 c, float r) const override;
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size{1, 1};
  bool OverlapsPoint(Vector2 p) const override;
  bool OverlapsCircle(Vector2 c, float r) const override;
};

class Physics2D {
 public:
  // The collider under the point (the most recently enabled one when several
  // overlap), or null.
  static Collider2D* OverlapPoint(Vector2 p);
  static void OverlapPointAll(Vector2 p, std::vector<Collider2D*>& out);
  static void OverlapCircleAll(Vector2 center, float radius, std::vector<Collider2D*>& out);
};

}  // namespace vd
