// The main camera as the game sets it up, in one place for the world start,
// the creature registry and the app's scenes.
//
// There is one main camera: an object "Main Camera" tagged "MainCamera"
// (what Camera::main() looks for), with an audio listener. It looks at the
// world plane from depth -10; a world starts with it at the centre, without
// rotation, orthographic, half its view 15 world units high.
#pragma once

#include "platform/camera.h"

namespace vd {
namespace WorldCamera {

inline constexpr float kDepth = -10;
inline constexpr float kStartSize = 15;

// A new main camera at (0, 0, kDepth).
Camera* CreateMain();
// The main camera, created when there is none.
Camera& GetOrCreateMain();
// The view every world starts from.
void SetStartView(Camera& camera);

}  // namespace WorldCamera
}  // namespace vd
