// The desktop's advertising SDK: a local rewarded-video provider with the
// same calls and callbacks as a network SDK (rewarded_ads.h), and no network.
//
// The first call makes the provider's object "RewardedVideoSDK" (kept across
// scenes). Start after Init reports success kStartDelay later. A load
// answers kLoadDelay later with an ad (or, with the NoFill outcome, error
// kNoFillCode); a load asked for while another is on its way is refused at
// once with kTooFrequentCode, and one asked for before the start succeeded
// with kNotReadyCode. Showing an ad puts a full-screen clip on its own canvas
// "RewardedVideoCanvas" (above every other screen, taking every press): an
// animation kClipSeconds long, a countdown and the "CloseButton", which is a
// greyed "×" at first, turns into "跳过" kSkipAfter seconds in and into "关闭"
// when the clip has ended. Skipping reports OnSkippedVideo then OnAdClose;
// the clip's end reports OnVideoComplete and then a valid OnRewardArrived;
// closing reports OnAdClose and takes the clip away.
//
// Every callback is delivered from the provider's own per-frame work, on the
// main thread, never inside the call that caused it, and never after the ad
// was disposed. The provider runs on the real clock: a paused game does not
// stop a clip. Its state is its object's, so the engine's reset forgets it;
// the instance keeps only its configuration and the journal of calls.
//
// The outcome (the command line's --ads) decides what a clip does without a
// player: Complete plays to the end and closes kScriptedCloseAfter later,
// Skip skips as soon as it can, Fail reports a play error kFailAfter seconds
// in and closes, NoFill never loads an ad. Player leaves it to the buttons.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/rewarded_ads.h"

namespace vd {

class DesktopAdDriver;

enum class AdOutcome { Player, Complete, Skip, Fail, NoFill };

class DesktopAdSdk : public AdSdk {
 public:
  static constexpr float kStartDelay = 0.3f;
  static constexpr float kLoadDelay = 1.0f;
  static constexpr float kClipSeconds = 6.0f;
  static constexpr float kSkipAfter = 2.0f;
  static constexpr float kFailAfter = 1.0f;
  static constexpr float kScriptedCloseAfter = 0.5f;
  static constexpr int kTooFrequentCode = 202;
  static constexpr int kNoFillCode = 20001;
  static constexpr int kNotReadyCode = 40000;
  static constexpr const char* kObjectName = "RewardedVideoSDK";
  static constexpr const char* kCanvasName = "RewardedVideoCanvas";
  static constexpr int kSortingOrder = 30000;

  AdOutcome outcome = AdOutcome::Player;

  void Init(const AdSdkConfig& config) override;
  void Start(std::function<void(bool success, const std::string& message)> onStarted) override;
  bool IsReady() const override;
  void LoadRewardVideoAd(const RewardAdRequest& request,
                         std::shared_ptr<RewardAdLoadListener> listener,
                         bool callbackOnMainThread) override;

  // What the game asked of this instance, in order: "Init", "Start", "Load".
  const std::vector<std::string>& calls() const { return calls_; }
  // The configuration Init was given and the last load's request.
  const std::optional<AdSdkConfig>& config() const { return config_; }
  const std::optional<RewardAdRequest>& lastRequest() const { return lastRequest_; }
  // The interaction listener the game registered on the clip shown last,
  // while the game still holds it: a test holds on to it to play a network
  // that calls twice, late or out of turn.
  std::shared_ptr<RewardAdInteractionListener> lastInteractionListener() const;

  // "complete", "skip", "fail", "none" (no fill) or "player"; nullopt for
  // anything else.
  static std::optional<AdOutcome> OutcomeFromName(std::string_view name);
  // The instance AdSdk::Current() falls back to.
  static DesktopAdSdk& Default();

 private:
  // The provider's object, made on first need.
  DesktopAdDriver* Driver();

  std::vector<std::string> calls_;
  std::optional<AdSdkConfig> config_;
  std::optional<RewardAdRequest> lastRequest_;
  Ref<DesktopAdDriver> driver_;
};

}  // namespace vd
