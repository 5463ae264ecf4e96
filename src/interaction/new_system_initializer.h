// NewSystemInitializer: the main scene's switch to the unified camera. On its
// first frame (after the scene's controller has made the main camera) it
// gives the main camera its UnifiedCameraController, so the camera's zoom,
// movement and shortcuts, and with them the surroundings generator, run on
// the main screens from the start of the app and not only from the first
// world on. Its flags, all on unless set otherwise: useNewSystems (do
// anything at all), disableOldSystems (switch off any creature registry
// present then), showDebugInfo (log the controls).
#pragma once

#include "platform/component.h"

namespace vd {

class NewSystemInitializer : public Component {
 public:
  bool useNewSystems = true;
  bool disableOldSystems = true;
  bool showDebugInfo = true;

  void Start() override;

  // Made on its own object of the main scene.
  static NewSystemInitializer* CreateInScene();
};

}  // namespace vd
