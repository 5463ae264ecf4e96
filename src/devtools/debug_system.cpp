/*
 * Create makes an object that outlives scene changes and gives it a DebugFloatingButton, whose
 * Start destroys that object when DebugConfig switches the button off.
 */
#include "devtools/debug_system.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"

namespace vd {

void DebugFloatingButton::Start() {
  if (!DebugConfig::EnableDebugFloatingButton()) {
    Log::Info("DebugFloatingButton: 调试浮动按钮已禁用");
    Destroy(gameObject());
  }
}

void DebugSystem::Create() {
  GameObject* go = GameObject::Create("DebugSystem");
  DontDestroyOnLoad(go);
  go->AddComponent<DebugFloatingButton>();
  Log::Info("调试系统已创建");
}

}  // namespace vd
