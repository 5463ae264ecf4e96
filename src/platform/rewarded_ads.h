// The advertising SDK as the game sees it: rewarded video with mediation,
// started once with the player's privacy settings.
//
// The game asks through AdSdk::Current(), the desktop provider
// (providers/desktop_rewarded_video.h) unless another SDK was installed (a phone
// backend). The calls follow the order every such SDK wants:
//   Init(config)            once, with the privacy settings the player allows
//   Start(onStarted)        once; onStarted(success, message) comes later
//   IsReady()               true once the start succeeded
//   LoadRewardVideoAd(...)  one request at a time; the load listener hears
//                           OnError or OnRewardVideoAdLoad, then the cache
//                           events
//   ad->SetInteractionListener / SetDownloadListener, then ad->Show()
//   ad->Dispose()           once the ad has closed
// Every listener is asked for with callbacks on the main thread, and the
// SDK delivers them there, between frames, never from inside the call that
// registered them. An SDK never calls a listener after Dispose.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vd {

// What the SDK may use to choose and measure ads.
struct AdPrivacySettings {
  bool canUsePhoneState = false;
  bool canUseLocation = false;
  bool limitPersonalAds = true;
  bool programmaticRecommend = false;
  bool canUseOaid = false;
};

struct AdSdkConfig {
  std::string appId;
  std::string appName;
  bool useMediation = false;
  bool debug = false;
  // Empty: the mediation's default configuration.
  std::string mediationConfig;
  AdPrivacySettings privacy;
  int ageGroup = 0;
};

enum class AdOrientation { Portrait, Landscape };

struct RewardAdRequest {
  std::string slotId;
  std::string userId;
  AdOrientation orientation = AdOrientation::Landscape;
  std::string mediaExtra;
  bool bidNotify = false;
};

// What came with a reward, as the network sent it.
struct RewardExtra {
  std::string rewardName;
  int rewardAmount = 0;
};

class RewardAdInteractionListener {
 public:
  virtual ~RewardAdInteractionListener() = default;
  virtual void OnAdShow() = 0;
  virtual void OnAdVideoBarClick() = 0;
  virtual void OnAdClose() = 0;
  virtual void OnVideoComplete() = 0;
  virtual void OnVideoError() = 0;
  virtual void OnSkippedVideo() = 0;
  virtual void OnRewardArrived(bool isRewardValid, int rewardType, const RewardExtra& extra) = 0;
};

// For ads that install an app.
class AdDownloadListener {
 public:
  virtual ~AdDownloadListener() = default;
  virtual void OnIdle() = 0;
  virtual void OnDownloadActive(long totalBytes, long currentBytes) = 0;
  virtual void OnDownloadPaused() = 0;
  virtual void OnDownloadFailed() = 0;
  virtual void OnDownloadFinished() = 0;
  virtual void OnInstalled() = 0;
};

class RewardVideoAd {
 public:
  virtual ~RewardVideoAd() = default;
  virtual void SetInteractionListener(std::shared_ptr<RewardAdInteractionListener> listener,
                                      bool callbackOnMainThread) = 0;
  virtual void SetDownloadListener(std::shared_ptr<AdDownloadListener> listener,
                                   bool callbackOnMainThread) = 0;
  // Once; a second call does nothing.
  virtual void Show() = 0;
  // Releases the ad; its listeners hear nothing more.
  virtual void Dispose() = 0;
};

class RewardAdLoadListener {
 public:
  virtual ~RewardAdLoadListener() = default;
  virtual void OnError(int code, const std::string& message) = 0;
  virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
  virtual void OnRewardVideoCached() = 0;
  virtual void OnRewardVideoCached(std::shared_ptr<RewardVideoAd> ad) = 0;
};

class AdSdk {
 public:
  virtual ~AdSdk() = default;
  virtual void Init(const AdSdkConfig& config) = 0;
  virtual void Start(std::function<void(bool success, const std::string& message)> onStarted) = 0;
  virtual bool IsReady() const = 0;
  virtual void LoadRewardVideoAd(const RewardAdRequest& request,
                                 std::shared_ptr<RewardAdLoadListener> listener,
                                 bool callbackOnMainThread) = 0;

  // The SDK in use. Never null.
  static AdSdk& Current();
  // Installs `sdk` (null: the desktop provider again). The caller keeps it
  // alive while it is installed.
  static void Install(AdSdk* sdk);
};

}  // namespace vd
