// Picking a creature under a finger or the pointer.
//
// A pick takes, among the living creatures whose centre lies within the pick
// radius of the point (planar distance), the nearest (ties to the first in
// the creature snapshot), through the snapshot's grid: a pick costs the few
// cells around the point, not a pass over every creature. The radius is
// 1 world unit, or a fingertip's reach when that is wider: kFingertipPixels
// reference pixels (1080 high) in world units at the current zoom, which
// passes 1 unit above an orthographic size of 13.5, where a creature is a
// few pixels across and a unit is less than a finger. Every pick of the game
// (the selector, the touch handler's long press and tap) goes through here,
// so they always agree on the creature.
#pragma once

#include "platform/math.h"

namespace vd {

class Camera;
class Creature;

namespace CreaturePicker {

inline constexpr float kPickRadius = 1;
inline constexpr float kFingertipPixels = 40;

// World units a fingertip covers at the camera's zoom.
float FingertipReach(const Camera& camera);
// The larger of kPickRadius and the fingertip's reach.
float PickRadius(const Camera& camera);
// The creature nearest `worldPoint` within `radius`, or null.
Creature* PickAt(Vector2 worldPoint, float radius);
// The creature under screen point `screen` (pixels) as the camera shows it.
Creature* PickAtScreen(const Camera& camera, Vector2 screen);
// The same answer by a pass over every creature of the scene (for checks).
Creature* PickByScan(Vector2 worldPoint, float radius);

}  // namespace CreaturePicker
}  // namespace vd
