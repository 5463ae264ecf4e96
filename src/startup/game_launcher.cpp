/*
 * Runs start-up as one coroutine that pauses on a single flag. Launch makes the privacy manager
 * and then waits for privacyHandled, which is set by the two event listeners, or by the failure
 * path when the manager cannot be made. The flag says that the step is over, not how it ended, so
 * the game systems come up the same way after either answer, and consent has to be read from the
 * privacy manager.
 */
#include "startup/game_launcher.h"

#include <exception>

#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "audio/game_sounds.h"
#include "platform/frame_probe.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "simulation/reference_manager.h"
#include "startup/privacy_policy_manager.h"
#include "startup/startup_failure.h"
#include "worlds/save_manager.h"

namespace vd {

GameLauncher* GameLauncher::CreateAtStartup(bool consentForThisRun) {
  Log::Info("GameLauncher: 开始初始化");
  GameObject* go = nullptr;
  try {
    go = GameObject::Create("GameLauncher");
    auto* launcher = go->AddComponent<GameLauncher>();
    // Early enough although the component already exists: the value is first read in
    // CreatePrivacyManager, which Launch reaches 0.1 s after Start.
    launcher->consentForThisRun = consentForThisRun;
    return launcher;
  } catch (const std::exception& e) {
    Log::Error("GameLauncher初始化失败: {0}", e.what());
    // No launcher at all rather than an object without one.
    if (go) Destroy(go);
    return nullptr;
  }
}

void GameLauncher::Awake() {
  DontDestroyOnLoad(gameObject());
}

void GameLauncher::Start() {
  Log::Info("GameLauncher: Start调用");
  StartCoroutine(Launch());
}

Routine GameLauncher::Launch() {
  co_await WaitSeconds(0.1f);
  Log::Info("GameLauncher: 开始创建隐私政策管理器");
  CreatePrivacyManager();
  co_await WaitUntil([this] { return privacyHandled; });
  InitializeGameSystems();
}

void GameLauncher::CreatePrivacyManager() {
  GameObject* go = nullptr;
  try {
    Log::Info("GameLauncher: 创建隐私政策管理器对象");
    go = GameObject::Create("PrivacyPolicyManager");
    DontDestroyOnLoad(go);
    Log::Info("GameLauncher: 添加PrivacyPolicyManager组件");
    auto* privacy = go->AddComponent<PrivacyPolicyManager>();
    privacy->consentForThisRun = consentForThisRun;
    Log::Info("GameLauncher: 设置隐私政策回调");
    // The listeners must be in place before the manager's Start, which raises OnPrivacyAgreed at
    // once for stored consent; if that were missed, Launch would go on waiting. They hold a Ref
    // instead of this, so an event raised after the launcher has gone changes nothing.
    Ref<GameLauncher> self(this);
    privacy->OnPrivacyAgreed.AddListener([self] {
      Log::Info("GameLauncher: 用户同意隐私政策，开始初始化其他系统");
      if (GameLauncher* l = self.Get()) l->privacyHandled = true;
    });
    privacy->OnPrivacyRejected.AddListener([self] {
      Log::Info("GameLauncher: 用户拒绝隐私政策，游戏将退出");
      if (GameLauncher* l = self.Get()) l->privacyHandled = true;
    });
    Log::Info("GameLauncher: 隐私政策管理器创建完成");
  } catch (const std::exception& e) {
    LogStartupFailure("创建隐私政策管理器失败", e);
    // A manager nobody listens to would still ask the player, and its answer
    // would reach no one: start-up goes on without consent, and without it.
    if (go) Destroy(go);
    privacyHandled = true;
  }
}

void GameLauncher::InitializeGameSystems() {
  const ProbeTimer probe(FrameCause::Start);
  Log::Info("GameLauncher: 开始初始化游戏系统");
  Log::Info("GameLauncher: 初始化广告SDK");
  AdManager::InitializeAfterPrivacyAgreed();
  Log::Info("GameLauncher: 初始化其他游戏组件");
  if (!SaveManager::Instance()) {
    SaveManager::GetOrCreate();
    Log::Info("GameLauncher: SaveManager已创建");
  }
  // An existing audio manager is left as it is: the sounds are installed only on one made here.
  if (!AudioManager::Instance()) {
    GameSounds::Install(*AudioManager::GetOrCreate());
    Log::Info("GameLauncher: AudioManager已创建");
  }
  if (!ReferenceManager::Instance()) {
    DontDestroyOnLoad(ReferenceManager::GetOrCreate()->gameObject());
    Log::Info("GameLauncher: 引用管理器已创建");
  }
}

}  // namespace vd
