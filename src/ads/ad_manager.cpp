#include "ads/ad_manager.h"

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/routine.h"

namespace vd {
namespace {

// Makes the manager one frame after its own first frame, then goes.
class AdManagerInitializer : public Component {
 public:
  void Start() override { StartCoroutine(CreateLater()); }

 private:
  Routine CreateLater() {
    co_await WaitFrame();
    if (!AdManager::Instance()) {
      AdManager::GetOrCreate();
      Log::Info("延迟初始化完成");
    }
    Destroy(gameObject());
  }
};

}  // namespace

void AdManager::InitializeAfterPrivacyAgreed() {
  Log::Info("AdManager: 隐私政策同意后开始初始化");
  if (Instance()) return;
  GameObject::Create("AdManagerInitializer")->AddComponent<AdManagerInitializer>();
}

void AdManager::Awake() {
  DontDestroyOnLoad(gameObject());
}

}  // namespace vd
