/*
 * Finds the creature nearest a point, either through the cache's search or by a full scan. Both
 * ways share Pickable and the planar squared distance, so a change to either rule reaches both.
 */
#include "interaction/creature_picker.h"

#include <algorithm>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/screen.h"
#include "simulation/creature.h"
#include "simulation/object_cache.h"

namespace vd::CreaturePicker {
namespace {

// A creature whose destruction is pending still exists until the frame ends, so it is refused
// explicitly.
bool Pickable(const Creature& c) {
  return !c.isDead() && c.health > 0 && c.gameObject()->activeInHierarchy() &&
         !c.gameObject()->destroyPending();
}

float SquaredDistanceTo(const Creature& c, Vector2 p) {
  const Vector3 at = c.transform().position();
  const float dx = at.x - p.x, dy = at.y - p.y;
  return dx * dx + dy * dy;
}

}  // namespace

// At size 5 the reach is 40 * 2 * 5 / 1080, about 0.37 units, so PickRadius stays at 1; at size 20
// it is about 1.48 and takes over.
float FingertipReach(const Camera& camera) {
  return kFingertipPixels * 2 * camera.orthographicSize / static_cast<float>(Screen::kReferenceHeight);
}

float PickRadius(const Camera& camera) { return std::max(kPickRadius, FingertipReach(camera)); }

Creature* PickAt(Vector2 p, float radius) {
  // The creatures' own snapshot, made the way their searches make it.
  ObjectCache* cache = ObjectCache::GetOrCreate();
  const float r2 = radius * radius;
  const int i = cache->FindNearestCreature({p.x, p.y, 0}, radius, [p, r2](const Creature& c) {
    return Pickable(c) && SquaredDistanceTo(c, p) <= r2;
  });
  if (i < 0) return nullptr;
  return cache->GetCreatures()[static_cast<size_t>(i)].Get();
}

Creature* PickAtScreen(const Camera& camera, Vector2 screen) {
  const Vector3 w =
      camera.ScreenToWorldPoint({screen.x, screen.y, -camera.transform().position().z});
  return PickAt({w.x, w.y}, PickRadius(camera));
}

Creature* PickByScan(Vector2 p, float radius) {
  Creature* best = nullptr;
  float bestD = 0;
  const float r2 = radius * radius;
  for (Creature* c : FindObjectsOfType<Creature>()) {
    if (!Pickable(*c)) continue;
    const float d = SquaredDistanceTo(*c, p);
    if (d > r2) continue;
    // The strict comparison leaves a tie with the creature met first.
    if (!best || d < bestD) {
      best = c;
      bestD = d;
    }
  }
  return best;
}

}  // namespace vd::CreaturePicker
