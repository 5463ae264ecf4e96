// The debug system: an object "DebugSystem" (kept across scene changes)
// with the floating debug button, made once per run by the start-up
// (startup/debug_system_startup.h). The button is switched off in
// DebugConfig, so on its first frame it says so and removes its object: no
// debug button or panel is ever shown.
#pragma once

#include "platform/component.h"

namespace vd {

struct DebugConfig {
  static bool EnableDebugFloatingButton() { return false; }
};

class DebugFloatingButton : public Component {
 public:
  void Start() override;
};

namespace DebugSystem {
// The object "DebugSystem" with its button.
void Create();
}  // namespace DebugSystem

}  // namespace vd
