/*
 * Picks the main camera by tag and converts between screen pixels and world units, with both
 * conversions taking their scale from UnitsPerPixel so that each undoes the other.
 */
#include "platform/camera.h"

#include "platform/engine.h"
#include "platform/engine_context_internal.h"
#include "platform/game_object.h"
#include "platform/screen.h"

namespace vd {

Camera* Camera::main() {
  // Asked several times a frame: reuse the buffer instead of allocating.
  std::vector<GameObject*>& tagged = engine_detail::Ctx().cameraScratch;
  tagged.clear();
  GameObject::FindGameObjectsWithTag("MainCamera", tagged);
  for (GameObject* go : tagged)
    if (auto* c = go->GetComponent<Camera>(); c && c->enabled()) return c;
  return nullptr;
}

float Camera::aspect() const { return Screen::aspect(); }

// With orthographicSize 5 on a screen 1000 pixels high, this gives 10 / 1000 = 0.01 units per
// pixel.
float Camera::UnitsPerPixel() const {
  return 2.0f * orthographicSize / static_cast<float>(Screen::height());
}

// The screen centre maps to the camera's own x and y. Only the camera's position is used, so
// rotation has no effect.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Vector3 cam = gameObject()->transform().position();
  float upp = UnitsPerPixel();
  float x = (screen.x - Screen::width() * 0.5f) * upp;
  float y = (screen.y - Screen::height() * 0.5f) * upp;
  return {cam.x + x, cam.y + y, cam.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 cam = gameObject()->transform().position();
  float ppu = 1.0f / UnitsPerPixel();
  return {(world.x - cam.x) * ppu + Screen::width() * 0.5f,
          (world.y - cam.y) * ppu + Screen::height() * 0.5f, world.z - cam.z};
}

}  // namespace vd
