// AdManager: the game's only user of the advertising SDK (AdSdk::Current()),
// on its own object "AdManager" kept across scene changes.
//
// The launcher calls InitializeAfterPrivacyAgreed once the privacy decision
// is taken; the manager object is made one frame after a helper's first
// frame. On its own first frame the manager starts the SDK, but only when
// the player consented: without consent no SDK call is ever made in this
// run. Once started it keeps one rewarded video loaded (the first 5 s after
// the start, then whenever none is held, every 10 s), and shows it when a
// screen asks. All of its waits run on the scaled game clock, so a paused
// game waits too.
//
// A screen asks with SetRewards (what the account gets) and ShowRewardAd
// (who hears the outcome). Each request is settled once, by the first of:
//   a valid reward    the pending diamonds and DNA go to the account record,
//                     which is written at once; true, unless there was
//                     something to credit and no account to credit it to
//   a reward that is not valid, a skip, a play error, the ad closing
//                     without a reward                               false
//   no ad within the wait (26 checks 0.2 s apart, about 5.2 s)       false
// The callback hears the outcome once, when the ad has closed (so what the
// screen then shows is seen), or at once for a timeout. Whatever comes
// after the settling (a second reward, an event of an older ad, an event
// for an ad nobody asked to see) pays nothing and calls nobody. The pending
// amounts belong to the request: they are cleared however it ends, so a
// failed request's amounts never ride on the next one. A request made while
// another is waiting for its ad replaces it; the replaced caller hears false.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rewarded_ads.h"
#include "platform/routine.h"
#include "platform/singleton.h"

namespace vd {

class AdConsent;

// Why a request paid nothing, for the line the player is shown.
enum class AdFailure {
  None,
  Skipped,      // the player skipped the video
  PlayError,    // the video could not be played
  Timeout,      // no ad came within the wait
  NotValid,     // the network did not confirm the reward
  NotCredited,  // nothing could be credited to the account
  ClosedEarly,  // the ad closed without any outcome
  Busy,         // another video was on screen
  Replaced,     // a newer request took this one's place
};

struct AdConfig {
  static constexpr const char* kResourcePath = "config/AdConfig.json";
  std::string appId = "verdalis-desktop";
  std::string rewardSlotId = "rewarded-video";

  // The record in config/AdConfig.json beside the executable; the defaults
  // above for a missing or unreadable file or field.
  static AdConfig Load();
};

class AdManager : public Manager<AdManager> {
 public:
  static constexpr float kFirstLoadDelay = 5;
  static constexpr float kLoaderInterval = 10;
  static constexpr float kReloadAfterClose = 2;
  // Real seconds after which an unanswered load counts as lost.
  static constexpr double kLoadAnswerLimit = 60;
  static constexpr float kWaitStep = 0.2f;
  static constexpr double kWaitStepExact = 0.2;
  static constexpr float kWaitLimit = 5;
  static constexpr const char* kMediaExtra = "media_extra";

  std::shared_ptr<RewardVideoAd> rewardAd;
  bool isAdLoaded = false;
  bool isAdShowing = false;
  bool isLoadingAd = false;
  std::function<void(bool)> currentRewardCallback;
  int32_t pendingDiamond = 0;
  int32_t pendingDna = 0;

  static void InitializeAfterPrivacyAgreed();

  void SetRewards(int32_t diamond, int32_t dna);
  void ShowRewardAd(std::function<void(bool)> callback);
  void LoadRewardAd();

  // The SDK was started (with consent) in this run.
  bool sdkStarted() const { return sdkStarted_; }
  // Why the request last answered false paid nothing (None after a reward);
  // read it in the callback.
  AdFailure lastFailure() const { return lastFailure_; }
  // What the player is told for `failure`.
  static const char* FailureText(AdFailure failure);

  void Awake() override;
  void Start() override;

  // The listeners' reactions (the SDK calls these through them).
  void OnLoadError(int code, const std::string& message);
  void OnAdLoaded(std::shared_ptr<RewardVideoAd> ad);
  void OnAdShown(uint64_t show);
  void OnAdClosed(uint64_t show);
  void OnAdSkipped(uint64_t show);
  void OnAdPlayError(uint64_t show);
  void OnRewardArrived(uint64_t show, bool valid, int type);

 private:
  // The player's consent as start-up provides it; null, with the reason
  // logged, when the SDK may not be started.
  const AdConsent* ConsentGiven() const;
  void InitializeSdk();
  void OnSdkStarted(bool success, const std::string& message);
  Routine LoadLater(float seconds);
  Routine BackgroundLoader();
  Routine WaitForAd();
  // Settles the showing request once; false when it was settled already
  // or `show` is not the one showing.
  bool Settle(uint64_t show, AdFailure failure);
  // Credits the pending amounts; false when there was something to credit
  // and no account record to take it.
  bool GrantRewards();
  // Hands the outcome to the caller (once) and forgets both.
  void Answer(AdFailure failure);

  AdConfig config_;
  RoutineId waitRoutine_ = 0;
  bool sdkStarted_ = false;
  // A load asked of the SDK and not yet answered, and when it was asked
  // (real time).
  bool loadInFlight_ = false;
  double loadStartedAt_ = 0;
  // The show in progress: its number, whether it has been settled, and how.
  uint64_t showing_ = 0;
  uint64_t nextShow_ = 0;
  bool settled_ = false;
  AdFailure outcome_ = AdFailure::ClosedEarly;
  AdFailure lastFailure_ = AdFailure::None;
};

}  // namespace vd
