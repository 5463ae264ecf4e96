/*
 * Finds the creature nearest to a point among those whose circle, widened by the reach, holds it.
 * A screen pick turns the pixel into a world point and the zoom into a reach, then asks the object
 * cache's search. The full scan applies the same tests without the cache.
 */
#include "interaction/creature_picker.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/screen.h"
#include "simulation/creature.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"

namespace vd::CreaturePicker {
namespace {

// The creature sprite's half width in world units at scale 1.
constexpr float kSpriteHalfWidth = 0.5f * GeometryCreator::kCreatureTextureSize / GeometryCreator::kPixelsPerUnit;

bool Pickable(const Creature& c) {
  return !c.isDead() && c.health > 0 && c.gameObject()->activeInHierarchy() &&
         !c.gameObject()->destroyPending();
}

float DistanceTo(const Creature& c, Vector2 p) {
  const Vector3 at = c.transform().position();
  return Vector2::Distance({at.x, at.y}, p);
}

}  // namespace

float SpriteRadius(const Creature& creature) {
  return kSpriteHalfWidth * std::fabs(creature.transform().lossyScale().x);
}

float FingertipReach(const Camera& camera) {
  // The view is 2 * orthographicSize units high. At size 5.4 that is 10.8 units over 1080
  // reference pixels, so 40 pixels reach 0.4 units.
  return kFingertipPixels * 2 * camera.orthographicSize / static_cast<float>(Screen::kReferenceHeight);
}

Creature* PickAt(Vector2 p, float reach) {
  // The creatures' own snapshot, made the way their searches make it.
  ObjectCache* cache = ObjectCache::GetOrCreate();
  // The limit must cover the widest circle the predicate can accept; a smaller one would hide
  // large creatures touched near their edge.
  const int i = cache->FindNearestCreature(
      {p.x, p.y, 0}, reach + kLargestSpriteRadius, [p, reach](const Creature& c) {
        return Pickable(c) && DistanceTo(c, p) <= SpriteRadius(c) + reach;
      });
  if (i < 0) return nullptr;
  return cache->GetCreatures()[static_cast<size_t>(i)].Get();
}

Creature* PickAtScreen(const Camera& camera, Vector2 screen) {
  const Vector3 w =
      camera.ScreenToWorldPoint({screen.x, screen.y, -camera.transform().position().z});
  return PickAt({w.x, w.y}, FingertipReach(camera));
}

Creature* PickByScan(Vector2 p, float reach) {
  Creature* best = nullptr;
  float bestD = 0;
  for (Creature* c : FindObjectsOfType<Creature>()) {
    if (!Pickable(*c)) continue;
    const float d = DistanceTo(*c, p);
    if (d > SpriteRadius(*c) + reach) continue;
    // Strictly nearer, so on a tie the creature listed first stays.
    if (!best || d < bestD) {
      best = c;
      bestD = d;
    }
  }
  return best;
}

}  // namespace vd::CreaturePicker
