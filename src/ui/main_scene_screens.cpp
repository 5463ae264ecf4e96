// No screen builder is linked in yet: the main scene comes up with its
// camera, its world registry and the privacy dialog, and an empty main
// screen.
#include "ui/main_scene_screens.h"

namespace vd {

MainSceneScreens* AddMainSceneScreens(GameObject&) {
  return nullptr;
}

}  // namespace vd
