// The main camera's creation and a world's starting view.
#include "simulation/world_camera.h"

#include "platform/audio.h"
#include "platform/game_object.h"

namespace vd::WorldCamera {

Camera* CreateMain() {
  GameObject* go = GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  go->transform().SetPosition({0, 0, kDepth});
  go->AddComponent<AudioListener>();
  return go->AddComponent<Camera>();
}

Camera& GetOrCreateMain() {
  if (Camera* cam = Camera::main()) return *cam;
  return *CreateMain();
}

// Works on a camera that was moved, rotated or zoomed, since each of those values is overwritten.
// The size is half the view's height, so 15 shows 30 world units from bottom to top.
void SetStartView(Camera& camera) {
  Transform& t = camera.transform();
  t.SetRotation(0);
  t.SetPosition({0, 0, kDepth});
  camera.orthographic = true;
  camera.orthographicSize = kStartSize;
}

}  // namespace vd::WorldCamera
