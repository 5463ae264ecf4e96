/*
 * Keeps the enabled colliders in one list in the engine context and answers point and circle
 * queries by testing each in turn. Shapes are computed from the transform at query time, so
 * nothing has to be updated when an object moves.
 */
#include "platform/physics2d.h"

#include <cmath>

#include "platform/engine_context_internal.h"
#include "platform/game_object.h"

namespace vd {
namespace {
std::vector<Collider2D*>& List() { return engine_detail::Ctx().colliders; }

// The offset lives in the object's own frame: it scales and turns with it.
Vector2 Center(const Collider2D& c) {
  const Transform& t = c.gameObject()->transform();
  Vector3 s = t.lossyScale();
  Vector2 off{c.offset.x * s.x, c.offset.y * s.y};
  float rot = t.rotation() * Mathf::Deg2Rad;
  if (rot != 0 && (off.x != 0 || off.y != 0)) {
    float cs = std::cos(rot), sn = std::sin(rot);
    // An offset of (1, 0) at scale 2 becomes (2, 0), and a 90 degree turn takes it to about (0,
    // 2).
    off = {off.x * cs - off.y * sn, off.x * sn + off.y * cs};
  }
  return t.position().xy() + off;
}
float MaxScale(const Collider2D& c) {
  Vector3 s = c.gameObject()->transform().lossyScale();
  // A circle stays a circle under uneven scale by taking the larger axis: radius 0.5 at scale (2,
  // -3) becomes 1.5.
  return std::max(std::fabs(s.x), std::fabs(s.y));
}
}  // namespace

const std::vector<Collider2D*>& Collider2D::All() { return List(); }

void Collider2D::OnEnable() {
  if (listed_) return;
  listPos_ = static_cast<uint32_t>(List().size());
  List().push_back(this);
  listed_ = true;
}

void Collider2D::OnDisable() {
  if (!listed_) return;
  // Keep enable order: the most recently enabled collider wins OverlapPoint.
  auto& l = List();
  l.erase(l.begin() + listPos_);
  // Everything behind the gap moved down by one, and a stale listPos_ would later erase the wrong
  // collider.
  for (size_t i = listPos_; i < l.size(); ++i) l[i]->listPos_ = static_cast<uint32_t>(i);
  listed_ = false;
}

bool CircleCollider2D::OverlapsPoint(Vector2 p) const {
  float r = radius * MaxScale(*this);
  return (p - Center(*this)).sqrMagnitude() <= r * r;
}

bool CircleCollider2D::OverlapsCircle(Vector2 c, float r) const {
  float rr = radius * MaxScale(*this) + r;
  return (c - Center(*this)).sqrMagnitude() <= rr * rr;
}

namespace {
// The point in the box's own (unrotated, unscaled-centred) frame.
Vector2 ToBoxFrame(const BoxCollider2D& b, Vector2 p, Vector2& half) {
  Vector3 s = b.gameObject()->transform().lossyScale();
  half = {std::fabs(b.size.x * s.x) * 0.5f, std::fabs(b.size.y * s.y) * 0.5f};
  Vector2 d = p - Center(b);
  // Turning the point by the negative angle lets the box be tested as if it were axis-aligned.
  float rot = -b.gameObject()->transform().rotation() * Mathf::Deg2Rad;
  if (rot != 0) {
    float c = std::cos(rot), sn = std::sin(rot);
    d = {d.x * c - d.y * sn, d.x * sn + d.y * c};
  }
  return d;
}
}  // namespace

bool BoxCollider2D::OverlapsPoint(Vector2 p) const {
  Vector2 half;
  Vector2 d = ToBoxFrame(*this, p, half);
  return std::fabs(d.x) <= half.x && std::fabs(d.y) <= half.y;
}

bool BoxCollider2D::OverlapsCircle(Vector2 c, float r) const {
  Vector2 half;
  Vector2 d = ToBoxFrame(*this, c, half);
  // The closest point of the box to the circle's centre. With half (1, 1) and d (3, 0.5) it is (1,
  // 0.5), two units away. A centre inside the box is its own nearest point, at distance 0.
  Vector2 nearest{Mathf::Clamp(d.x, -half.x, half.x), Mathf::Clamp(d.y, -half.y, half.y)};
  return (d - nearest).sqrMagnitude() <= r * r;
}

Collider2D* Physics2D::OverlapPoint(Vector2 p) {
  auto& l = List();
  for (size_t i = l.size(); i-- > 0;)
    if (l[i]->OverlapsPoint(p)) return l[i];
  return nullptr;
}

// Appends in enable order and does not clear out, so a reused vector keeps its earlier hits.
void Physics2D::OverlapPointAll(Vector2 p, std::vector<Collider2D*>& out) {
  for (Collider2D* c : List())
    if (c->OverlapsPoint(p)) out.push_back(c);
}

void Physics2D::OverlapCircleAll(Vector2 center, float radius, std::vector<Collider2D*>& out) {
  for (Collider2D* c : List())
    if (c->OverlapsCircle(center, radius)) out.push_back(c);
}

}  // namespace vd
