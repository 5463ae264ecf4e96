/*
 * Runs a temporary component that holds back the debug system until privacy is settled.
 * InitializeAfterSceneLoad attaches it, Start launches WaitForConsent, and each path that goes
 * ahead ends in Finish, which creates the system and removes the component.
 */
#include "startup/debug_system_startup.h"

#include "devtools/debug_system.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "simulation/simulation_context.h"
#include "startup/privacy_policy_manager.h"

namespace vd {
namespace {
struct DebugSystemStartupState {
  bool initialized = false;
};
}  // namespace

void DebugSystemInitializer::InitializeAfterSceneLoad(GameObject* host) {
  DebugSystemStartupState& state = ContextState<DebugSystemStartupState>();
  if (state.initialized) {
    Log::Info("=== 调试系统已经初始化过了 ===");
    return;
  }
  state.initialized = true;
  const bool own = host == nullptr;
  if (own) {
    host = GameObject::Create("DebugSystemInitializer");
    DontDestroyOnLoad(host);
  }
  host->AddComponent<DebugSystemInitializer>()->ownObject_ = own;
}

void DebugSystemInitializer::Start() {
  StartCoroutine(WaitForConsent());
}

void DebugSystemInitializer::Finish() {
  DebugSystem::Create();
  // Only an object made by InitializeAfterSceneLoad is destroyed whole; a host passed in by the
  // caller loses just this component.
  if (ownObject_)
    Destroy(gameObject());
  else
    Destroy(this);
}

Routine DebugSystemInitializer::WaitForConsent() {
  PrivacyPolicyManager* privacy = PrivacyPolicyManager::Instance();
  if (!privacy) {
    co_await WaitSeconds(kSecondLook);
    privacy = PrivacyPolicyManager::Instance();
    if (!privacy) {
      Log::Warning("未找到隐私政策管理器，使用默认初始化");
      Finish();
      co_return;
    }
  }
  if (privacy->HasUserAgreed()) {
    Finish();
    co_return;
  }
  // The listener can outlive this component, so it holds a Ref and looks the component up when
  // agreement arrives.
  Ref<DebugSystemInitializer> self(this);
  privacy->OnPrivacyAgreed.AddListener([self] {
    if (DebugSystemInitializer* s = self.Get(); s && !s->gameObject()->destroyPending()) s->Finish();
  });
}

}  // namespace vd
