// Picking a creature under a finger or the pointer.
//
// Each creature's hit shape is a circle of its sprite's radius (half the
// sprite's width at the creature's scale), widened by a fingertip's reach:
// kFingertipPixels reference pixels (1080 high) turned into world units at
// the current zoom, so a finger finds a creature as easily zoomed out as
// zoomed in. A pick takes, among the living creatures whose widened circle
// holds the point, the one whose centre is nearest (ties to the first
// listed), through the creature snapshot's grid: a pick costs the few
// cells around the point, not a pass over every creature. Every pick of the
// game (the selector, the info panel, the touch handler) goes through here,
// so they always agree on the creature.
#pragma once

#include "platform/math.h"

namespace vd {

class Camera;
class Creature;

namespace CreaturePicker {

inline constexpr float kFingertipPixels = 40;
// A bound of every creature's sprite radius, for the grid's search limit.
inline constexpr float kLargestSpriteRadius = 2;

float SpriteRadius(const Creature& creature);
// World units a fingertip covers at the camera's zoom.
float FingertipReach(const Camera& camera);
// The creature under `worldPoint` with this reach, or null.
Creature* PickAt(Vector2 worldPoint, float reach);
// The creature under screen point `screen` (pixels) as the camera shows it.
Creature* PickAtScreen(const Camera& camera, Vector2 screen);
// The same answer by a pass over every creature of the scene (for checks).
Creature* PickByScan(Vector2 worldPoint, float reach);

}  // namespace CreaturePicker
}  // namespace vd
