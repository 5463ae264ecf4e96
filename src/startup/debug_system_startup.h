// The debug system's start-up: once per run, after the first scene has
// loaded, DebugSystemInitializer waits for the player's privacy consent and
// then makes the debug system (devtools/debug_system.h).
//
// With a privacy manager that already has the player's agreement the
// system is made at once, otherwise when the manager reports it. Without a
// privacy manager (it comes 0.1 s after the scene), the initializer looks
// again a second later and, if there is still none, warns
// "未找到隐私政策管理器，使用默认初始化" and goes ahead. It lives on the
// launcher's object (a start-up object kept for the whole run), or on an
// object of its own without a launcher, and removes itself when done.
#pragma once

#include "platform/routine.h"
#include "platform/component.h"

namespace vd {

class GameObject;

class DebugSystemInitializer : public Component {
 public:
  static constexpr float kSecondLook = 1;

  // Once per run, on `host` (null: an object of its own); a second call logs
  // "=== 调试系统已经初始化过了 ===" and stops.
  static void InitializeAfterSceneLoad(GameObject* host = nullptr);

  void Start() override;

 private:
  bool ownObject_ = false;
  Routine WaitForConsent();
  void Finish();
};

}  // namespace vd
