/*
 * Carries a rewarded video ad from the player's consent to the credited reward. Once consent is
 * found the SDK is started, and its success starts a background loop that keeps one ad in stock.
 * ShowRewardAd plays that ad or waits a limited time for one. Every show has a number, the first
 * event that settles it fixes the outcome, and the closing event releases the ad and answers the
 * caller. The pending amounts are shared by all these steps, so SetRewards has to be called before
 * the reward arrives.
 */
#include "ads/ad_manager.h"

#include <algorithm>
#include <utility>

#include "ads/ad_consent.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "simulation/simulation_services.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

// Makes the manager one frame after its own first frame, then goes.
class AdManagerInitializer : public Component {
 public:
  void Start() override { StartCoroutine(CreateLater()); }

 private:
  Routine CreateLater() {
    co_await WaitFrame();
    // The manager may have been made during the frame just waited, by a second helper or by other
    // code. The helper object goes in either case.
    if (!AdManager::Instance()) {
      AdManager::GetOrCreate();
      Log::Info("[AdManager] 延迟初始化完成");
    }
    Destroy(gameObject());
  }
};

// The listeners hold the manager weakly: an SDK that answers after the
// manager went reaches nobody. An ad that arrives for a manager that is gone
// is released at once.
class LoadListener : public RewardAdLoadListener {
 public:
  explicit LoadListener(AdManager* m) : manager_(m) {}
  void OnError(int code, const std::string& message) override {
    if (AdManager* m = manager_.Get()) m->OnLoadError(code, message);
  }
  void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) override {
    if (AdManager* m = manager_.Get())
      m->OnAdLoaded(std::move(ad));
    else if (ad)
      ad->Dispose();
  }
  void OnRewardVideoCached() override { Log::Info("[AdManager] 广告缓存成功"); }
  void OnRewardVideoCached(std::shared_ptr<RewardVideoAd>) override {
    Log::Info("[AdManager] 广告缓存成功(带参数)");
  }

 private:
  Ref<AdManager> manager_;
};

// One per show: its events name the show they belong to, so an event of an
// older ad can be told from the current one's.
class InteractionListener : public RewardAdInteractionListener {
 public:
  // `show` is the number ShowRewardAd gave this showing; it is handed back with the events that
  // can change the manager's state.
  InteractionListener(AdManager* m, uint64_t show) : manager_(m), show_(show) {}
  void OnAdShow() override {
    if (AdManager* m = manager_.Get()) m->OnAdShown(show_);
  }
  void OnAdVideoBarClick() override { Log::Info("[AdManager] 广告条被点击"); }
  void OnAdClose() override {
    if (AdManager* m = manager_.Get()) m->OnAdClosed(show_);
  }
  void OnVideoComplete() override { Log::Info("[AdManager] 广告播放完成"); }
  void OnVideoError() override {
    if (AdManager* m = manager_.Get()) m->OnAdPlayError(show_);
  }
  void OnSkippedVideo() override {
    if (AdManager* m = manager_.Get()) m->OnAdSkipped(show_);
  }
  void OnRewardArrived(bool valid, int type, const RewardExtra&) override {
    if (AdManager* m = manager_.Get()) m->OnRewardArrived(show_, valid, type);
  }

 private:
  Ref<AdManager> manager_;
  uint64_t show_;
};

// Only logs, so unlike the other two listeners it needs no link to the manager.
class DownloadListener : public AdDownloadListener {
 public:
  void OnIdle() override { Log::Info("[AdManager] 下载空闲"); }
  void OnDownloadActive(long total, long current) override {
    Log::Info("[AdManager] 下载中 - {0}/{1}", current, total);
  }
  void OnDownloadPaused() override { Log::Info("[AdManager] 下载暂停"); }
  void OnDownloadFailed() override { Log::Info("[AdManager] 下载失败"); }
  void OnDownloadFinished() override { Log::Info("[AdManager] 下载完成"); }
  void OnInstalled() override { Log::Info("[AdManager] 安装完成"); }
};

// Both codes only add a log line in OnLoadError; neither changes when the next load is tried.
constexpr int kTooFrequentCode = 202;
constexpr int kMediationNotReadyCode = 840040;

// A missing key, a value that is no string and an empty string all give the fallback, so a blank
// entry in the file cannot erase a default id.
std::string ReadString(const Json& j, const char* key, std::string fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() && !it->get<std::string>().empty()
             ? it->get<std::string>()
             : fallback;
}

}  // namespace

// A missing, unparsable or non-object file gives the built-in defaults with a warning. In a usable
// file each id falls back on its own, so one may come from the file and the other from the
// defaults.
AdConfig AdConfig::Load() {
  AdConfig c;
  std::optional<std::string> text = Storage::ReadText(Storage::PackagedPath(kResourcePath));
  std::optional<Json> j = text ? ParseJson(*text) : std::nullopt;
  if (!j || !j->is_object()) {
    Log::Warning("[AdManager] 未找到广告配置 {0}，使用默认标识", kResourcePath);
    return c;
  }
  c.appId = ReadString(*j, "appId", c.appId);
  c.rewardSlotId = ReadString(*j, "rewardSlotId", c.rewardSlotId);
  return c;
}

// Does nothing once the manager exists. Calls made before that each create a helper, and
// CreateLater sorts out which one makes the manager.
void AdManager::InitializeAfterPrivacyAgreed() {
  Log::Info("AdManager: 隐私政策同意后开始初始化");
  if (Instance()) return;
  GameObject::Create("AdManagerInitializer")->AddComponent<AdManagerInitializer>();
}

void AdManager::Awake() {
  DontDestroyOnLoad(gameObject());
}

void AdManager::Start() {
  InitializeSdk();
}

// Returns the provider only when there is one and the player has agreed, so a non-null result is
// itself the permission. The warnings tell the two refusals apart. Strict mode is logged and does
// not refuse.
const AdConsent* AdManager::ConsentGiven() const {
  const AdConsent* privacy = Service<AdConsent>::Get();
  if (!privacy)
    Log::Warning("[AdManager] PrivacyPolicyManager不存在");
  else if (!privacy->HasUserAgreed())
    Log::Warning("[AdManager] 用户未同意隐私政策");
  if (!privacy || !privacy->HasUserAgreed()) {
    Log::Error("[AdManager] 隐私政策未同意，禁止初始化SDK");
    return nullptr;
  }
  if (privacy->StrictPrivacyMode())
    Log::Info("[AdManager] 严格隐私模式已开启，已通过合规检查");
  return privacy;
}

void AdManager::InitializeSdk() {
  const AdConsent* privacy = ConsentGiven();
  // Leaves before the first call to the SDK. sdkStarted_ then stays false, which makes
  // LoadRewardAd turn requests away too.
  if (!privacy) return;
  Log::Info("[AdManager] 隐私政策已同意，开始初始化SDK");
  config_ = AdConfig::Load();
  AdSdkConfig c;
  c.appId = config_.appId;
  c.appName = "Verdalis";
  c.useMediation = true;
  c.debug = false;
  // One answer drives two opposite settings: with device info allowed, the phone state may be read
  // and personal ads are not limited; without it, both turn round. The advertising id has its own
  // permission.
  const bool deviceInfo = privacy->AllowsDeviceInfo();
  c.privacy.canUsePhoneState = deviceInfo;
  c.privacy.canUseLocation = false;
  c.privacy.limitPersonalAds = !deviceInfo;
  c.privacy.programmaticRecommend = false;
  c.privacy.canUseOaid = privacy->AllowsAdvertisingId();
  c.ageGroup = 0;
  Log::Info("[AdManager] 隐私设置 - 允许读取手机状态: {0}, 限制个性化广告: {1}, 允许使用OAID: {2}",
            c.privacy.canUsePhoneState, c.privacy.limitPersonalAds, c.privacy.canUseOaid);
  AdSdk& sdk = AdSdk::Current();
  sdk.Init(c);
  // The start is answered through a callback that may come after the manager is gone, so it holds
  // a weak reference and not `this`.
  Ref<AdManager> self(this);
  sdk.Start([self](bool success, const std::string& message) {
    if (AdManager* m = self.Get()) m->OnSdkStarted(success, message);
  });
}

void AdManager::OnSdkStarted(bool success, const std::string& message) {
  Log::Info("[AdManager] SDK初始化{0} - {1}", success ? "成功" : "失败", message);
  // After a failed start there is no loader and no retry from here. A later ShowRewardAd then
  // waits out its limit and is answered with Timeout.
  if (!success) return;
  sdkStarted_ = true;
  Log::Info("[AdManager] 等待5秒后加载第一个广告");
  StartCoroutine(BackgroundLoader());
}

Routine AdManager::BackgroundLoader() {
  co_await WaitSeconds(kFirstLoadDelay);
  LoadRewardAd();
  for (;;) {
    co_await WaitSeconds(kLoaderInterval);
    // Asks only while no ad is held or showing. A load already on its way is turned away inside
    // LoadRewardAd.
    if (!isAdLoaded && !rewardAd && !isAdShowing) LoadRewardAd();
  }
}

Routine AdManager::LoadLater(float seconds) {
  co_await WaitSeconds(seconds);
  LoadRewardAd();
}

// Replaces the pending amounts and does not add to them; a negative one counts as 0, so (-5, 20)
// becomes (0, 20). A grant, a failed show and a timeout all clear them, so they must be set anew
// for each show.
void AdManager::SetRewards(int32_t diamond, int32_t dna) {
  if (diamond < 0 || dna < 0) {
    Log::Warning("[AdManager] 奖励不能为负数，按0计算 - 钻石: {0}, DNA: {1}", diamond, dna);
    diamond = std::max(diamond, 0);
    dna = std::max(dna, 0);
  }
  pendingDiamond = diamond;
  pendingDna = dna;
  Log::Info("[AdManager] 设置奖励 - 钻石: {0}, DNA: {1}", diamond, dna);
}

void AdManager::LoadRewardAd() {
  // Without a started SDK nothing is asked of it, not even whether it is ready.
  if (!sdkStarted_ || !AdSdk::Current().IsReady()) {
    Log::Warning("[AdManager] SDK尚未就绪");
    return;
  }
  if (rewardAd || isAdLoaded) {
    Log::Info("[AdManager] 广告已加载，无需重复加载");
    return;
  }
  // The SDK refuses a second load while one is on its way (and the refusal
  // would land in the crash log): the answer to the first one is awaited.
  // One that never answered does not block the loader for good.
  if (loadInFlight_ && Time::unscaledTimeAsDouble() - loadStartedAt_ < kLoadAnswerLimit) {
    Log::Info("[AdManager] 广告正在加载中，无需重复加载");
    return;
  }
  // The provider may have gone since the SDK was started; the request then carries an empty user
  // id.
  const AdConsent* privacy = Service<AdConsent>::Get();
  const std::string deviceId = privacy ? privacy->DeviceId() : std::string();
  Log::Info("[AdManager] 开始加载激励视频广告 - 广告位ID: {0}, 设备ID: {1}", config_.rewardSlotId,
            deviceId);
  RewardAdRequest request;
  request.slotId = config_.rewardSlotId;
  request.userId = deviceId;
  request.orientation = AdOrientation::Landscape;
  request.mediaExtra = kMediaExtra;
  request.bidNotify = true;
  // Set before the call, because an answer given from within it clears the flag. Set afterwards,
  // the flag would stay up with no load on its way. The unscaled clock keeps the limit running
  // while game time is stopped.
  loadInFlight_ = true;
  loadStartedAt_ = Time::unscaledTimeAsDouble();
  AdSdk::Current().LoadRewardVideoAd(request, std::make_shared<LoadListener>(this), true);
}

// Clears the way for another request but starts none; the background loop asks again on its next
// round.
void AdManager::OnLoadError(int code, const std::string& message) {
  loadInFlight_ = false;
  Log::Error("[AdManager] 加载失败 - Code: {0}, Message: {1}", code, message);
  if (code == kTooFrequentCode) Log::Info("[AdManager] 请求过于频繁，10秒后重试");
  if (code == kMediationNotReadyCode) Log::Info("[AdManager] 聚合配置未加载，稍后重试");
}

void AdManager::OnAdLoaded(std::shared_ptr<RewardVideoAd> ad) {
  loadInFlight_ = false;
  // An answer without an ad still ends the load, so the loop can ask again.
  if (!ad) return;
  if (rewardAd && rewardAd != ad) {
    // One ad at a time: a second one answering a crossed request goes back.
    ad->Dispose();
    return;
  }
  Log::Info("[AdManager] 广告加载成功");
  rewardAd = std::move(ad);
  isAdLoaded = true;
}

void AdManager::ShowRewardAd(std::function<void(bool)> callback) {
  // The running show keeps its own callback; only the newcomer is answered, with false and at
  // once.
  if (isAdShowing) {
    Log::Warning("[AdManager] 广告正在展示，忽略新的展示请求");
    lastFailure_ = AdFailure::Busy;
    if (callback) callback(false);
    return;
  }
  // One request is held at a time. The older one is answered false, so its caller is not left
  // waiting, and the new one takes its place.
  std::function<void(bool)> replaced = std::exchange(currentRewardCallback, std::move(callback));
  if (replaced) {
    Log::Warning("[AdManager] 新的展示请求取代了等待中的请求");
    lastFailure_ = AdFailure::Replaced;
    replaced(false);
  }
  if (rewardAd && isAdLoaded) {
    Log::Info("[AdManager] 开始展示激励视频广告");
    if (isLoadingAd) {
      // The ad came before the waiting routine's next look: it has nothing
      // left to wait for.
      RoutineScheduler::Stop(waitRoutine_);
      isLoadingAd = false;
    }
    // All of this must be in place before Show(), since events naming this show can arrive from
    // then on. ClosedEarly is the outcome until some event gives another.
    isAdShowing = true;
    showing_ = ++nextShow_;
    settled_ = false;
    outcome_ = AdFailure::ClosedEarly;
    rewardAd->SetInteractionListener(std::make_shared<InteractionListener>(this, showing_), true);
    rewardAd->SetDownloadListener(std::make_shared<DownloadListener>(), true);
    rewardAd->Show();
    return;
  }
  Log::Warning("[AdManager] 广告未加载，正在加载中...");
  // A wait is already running. The new request joins it and has only what is left of its time.
  if (isLoadingAd) return;
  isLoadingAd = true;
  LoadRewardAd();
  waitRoutine_ = StartCoroutine(WaitForAd());
}

Routine AdManager::WaitForAd() {
  // The wait is counted as its checks, in single precision: the 26th check
  // (about 5.2 s in) is the first that is no longer below the limit. The
  // checks are due at whole steps from the start on the double clock: a
  // float step is a hair over 0.2 s and would cost a frame at every check.
  float waited = 0;
  const double start = Time::timeAsDouble();
  int checks = 0;
  for (;;) {
    if (rewardAd && isAdLoaded && !isAdShowing) {
      // Lowered before the call, or ShowRewardAd would stop the very routine it is running in. The
      // callback is taken out as well, so it is not mistaken for an older request and answered as
      // replaced.
      isLoadingAd = false;
      ShowRewardAd(std::exchange(currentRewardCallback, nullptr));
      co_return;
    }
    if (!(waited < kWaitLimit)) {
      Log::Error("[AdManager] 广告加载超时");
      isLoadingAd = false;
      // Clears the amounts so that an ad arriving after the timeout does not pay for a request
      // already answered.
      pendingDiamond = pendingDna = 0;
      Answer(AdFailure::Timeout);
      co_return;
    }
    // Counted from the start and not from the last check, so a late frame does not push back later
    // checks: with steps of 0.2 s the third is due at 0.6 s even if the second was seen late. The
    // 1e-9 below absorbs rounding when a frame lands exactly on the due time.
    const double due = start + ++checks * static_cast<double>(kWaitStepExact);
    co_await WaitUntil([due] { return Time::timeAsDouble() + 1e-9 >= due; });
    waited += kWaitStep;
  }
}

// Lets one event decide each show: it must name the current show, and nothing may have settled
// that before. If a valid reward comes first and a skip follows, the skip is refused and the
// outcome stays None; the other way round the reward is refused. A failure clears the amounts,
// while success leaves them for GrantRewards.
bool AdManager::Settle(uint64_t show, AdFailure failure) {
  if (show == 0 || show != showing_ || settled_) return false;
  settled_ = true;
  outcome_ = failure;
  if (failure != AdFailure::None) pendingDiamond = pendingDna = 0;
  return true;
}

void AdManager::OnAdShown(uint64_t show) {
  if (show == showing_) Log::Info("[AdManager] 广告开始展示");
}

// Records the outcome only. The caller is answered when the ad closes, as it is after a play error
// or a reward.
void AdManager::OnAdSkipped(uint64_t show) {
  Log::Info("[AdManager] 广告被跳过");
  if (!Settle(show, AdFailure::Skipped)) Log::Warning("[AdManager] 忽略不属于当前展示的跳过回调");
}

void AdManager::OnAdPlayError(uint64_t show) {
  Log::Error("[AdManager] 广告播放错误");
  if (!Settle(show, AdFailure::PlayError)) Log::Warning("[AdManager] 忽略不属于当前展示的播放错误");
}

void AdManager::OnRewardArrived(uint64_t show, bool valid, int type) {
  Log::Info("[AdManager] 奖励到达 - Valid: {0}, Type: {1}", valid, type);
  // Settled before anything is paid, so a repeated callback for the same show cannot pay twice.
  if (!Settle(show, valid ? AdFailure::None : AdFailure::NotValid)) {
    Log::Warning("[AdManager] 忽略重复、过期或未请求的奖励回调，不发放奖励");
    return;
  }
  // Written directly because the show is already settled and Settle would refuse a second outcome.
  if (valid && !GrantRewards()) outcome_ = AdFailure::NotCredited;
}

void AdManager::OnAdClosed(uint64_t show) {
  if (show == 0 || show != showing_) {
    Log::Warning("[AdManager] 忽略不属于当前展示的关闭回调");
    return;
  }
  Log::Info("[AdManager] 广告关闭");
  // Succeeds only if no reward, skip or error came before the close. An outcome already settled is
  // kept.
  if (Settle(show, AdFailure::ClosedEarly)) Log::Warning("[AdManager] 广告关闭时未获得奖励");
  if (rewardAd) rewardAd->Dispose();
  rewardAd.reset();
  isAdLoaded = false;
  isAdShowing = false;
  // No show has the number 0, so events that arrive after the close are ignored, a late reward
  // included.
  showing_ = 0;
  StartCoroutine(LoadLater(kReloadAfterClose));
  // Comes last because the callback may ask for another ad at once, and must then find the old one
  // released and isAdShowing down.
  Answer(outcome_);
}

bool AdManager::GrantRewards() {
  // Without an account, a grant of nothing still counts as credited; only real amounts that cannot
  // be paid make it fail.
  const bool anything = pendingDiamond != 0 || pendingDna != 0;
  bool credited = true;
  SaveManager* account = SaveManager::Instance();
  if (account) {
    // Counts the ad even when both amounts are zero.
    ++account->gameData.playerRecords.adsWatched;
    account->gameData.AddDiamonds(pendingDiamond);
    account->gameData.AddDna(pendingDna);
    account->SaveGame(account->gameData, SaveManager::kCurrentSlot);
    Log::Info("[AdManager] 奖励已发放 - 钻石: {0}, DNA: {1}", pendingDiamond, pendingDna);
  } else if (anything) {
    Log::Error("[AdManager] SaveManager不存在，奖励无法发放 - 钻石: {0}, DNA: {1}", pendingDiamond,
               pendingDna);
    credited = false;
  }
  // Cleared even when nothing could be credited, so the amounts do not carry over into a later
  // show.
  pendingDiamond = pendingDna = 0;
  return credited;
}

void AdManager::Answer(AdFailure failure) {
  lastFailure_ = failure;
  // The reason is stored and the callback taken out before it is called. It can read lastFailure_,
  // and a new request made from inside it is neither wiped nor reported as replacing this one.
  std::function<void(bool)> callback = std::exchange(currentRewardCallback, nullptr);
  if (callback) callback(failure == AdFailure::None);
}

const char* AdManager::FailureText(AdFailure failure) {
  switch (failure) {
    case AdFailure::None:
      return "";
    case AdFailure::Skipped:
      return "广告未看完，没有获得奖励";
    case AdFailure::PlayError:
      return "广告播放出错，没有获得奖励";
    case AdFailure::Timeout:
      return "暂时没有可播放的广告，请稍后再试";
    case AdFailure::NotValid:
      return "奖励未通过验证，没有获得奖励";
    case AdFailure::NotCredited:
      return "奖励无法发放，请稍后再试";
    case AdFailure::ClosedEarly:
      return "广告已关闭，没有获得奖励";
    case AdFailure::Busy:
      return "广告正在播放中，请稍后";
    case AdFailure::Replaced:
      return "广告请求已被新的请求取代";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new failure lacks its text.
  return "广告未完成，没有获得奖励";
}

}  // namespace vd
