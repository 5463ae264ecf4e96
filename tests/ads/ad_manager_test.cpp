// The ad manager over the desktop rewarded-video provider: what a completed,
// skipped, failed or missing video pays and tells its caller, what a
// network that calls twice, late or out of turn gets paid, and the waits on
// the game clock.
#include "ads/ad_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/providers/desktop_rewarded_video.h"
#include "platform/screen.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "screen_taps.h"
#include "startup/privacy_policy_manager.h"
#include "test_support.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

// What a caller heard: each answer, with the scaled time it came at.
struct Answers {
  std::vector<bool> results;
  std::vector<double> times;
  std::function<void(bool)> Callback() {
    return [this](bool rewarded) {
      results.push_back(rewarded);
      times.push_back(Time::timeAsDouble());
    };
  }
};

class AdManagerTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(1920, 1080);
    AdSdk::Install(&sdk);
  }
  void TearDown() override {
    EngineTest::TearDown();
    AdSdk::Install(nullptr);
  }

  // The long-lived managers as the launcher leaves them: consent for this
  // run, the account record, then the ad manager, which starts the SDK.
  AdManager* Launch(bool consent = true) {
    auto* privacy =
        GameObject::Create("PrivacyPolicyManager")->AddComponent<PrivacyPolicyManager>();
    privacy->consentForThisRun = consent;
    if (!consent) privacy->gameObject()->SetActive(false);  // no dialog: undecided
    SaveManager::GetOrCreate();
    Frames(1);
    AdManager* ads = AdManager::GetOrCreate();
    Frames(1);
    return ads;
  }
  // Until the first ad has loaded (the start, the 5 s wait, the load).
  void UntilLoaded(AdManager* ads) {
    for (int i = 0; i < 60 * 10 && !ads->isAdLoaded; ++i) Frames(1);
    ASSERT_TRUE(ads->isAdLoaded);
  }
  // Frames until `answers` has heard something, at most `seconds` of them.
  static void UntilAnswered(const Answers& answers, double seconds = 15) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && answers.results.empty(); ++i) Frames(1);
  }
  static int StoredDiamonds() {
    auto text = Storage::ReadText(SaveManager::SlotFile(SaveManager::kCurrentSlot));
    auto j = text ? ParseJson(*text) : std::nullopt;
    return j ? (*j)["diamondCount"].get<int>() : -1;
  }
  static int Diamonds() { return SaveManager::Instance()->gameData.diamondCount; }

  DesktopAdSdk sdk;
};

TEST_F(AdManagerTest, ACompletedVideoPaysWhatWasSetOnceAndWritesTheAccountOnce) {
  sdk.outcome = AdOutcome::Complete;
  AdManager* ads = Launch();
  UntilLoaded(ads);
  // The account's own one-second save stands still with the clock; the
  // video plays on the real one.
  Time::SetTimeScale(0);
  const int before = Diamonds();
  const uint64_t writesBefore = Storage::succeededWrites();

  Answers first;
  ads->SetRewards(100, 0);
  ads->ShowRewardAd(first.Callback());
  UntilAnswered(first);
  ASSERT_EQ(first.results, std::vector<bool>{true});
  EXPECT_EQ(Diamonds(), before + 100);
  EXPECT_EQ(StoredDiamonds(), before + 100) << "written at once";
  EXPECT_EQ(Storage::succeededWrites() - writesBefore, 1u);
  EXPECT_EQ(ads->pendingDiamond, 0);
  EXPECT_EQ(ads->lastFailure(), AdFailure::None);

  // The next ad, shown without SetRewards, pays nothing of the last one's.
  Time::SetTimeScale(1);
  UntilLoaded(ads);
  Answers second;
  ads->ShowRewardAd(second.Callback());
  UntilAnswered(second);
  EXPECT_EQ(second.results, std::vector<bool>{true});
  EXPECT_EQ(Diamonds(), before + 100);
}

// A network that calls again: a second reward for the same video, a reward
// after the video closed, a reward for a video while another is showing.
TEST_F(AdManagerTest, EachVideoPaysOnceWhateverTheNetworkCallsAfterwards) {
  sdk.outcome = AdOutcome::Player;
  AdManager* ads = Launch();
  UntilLoaded(ads);
  const int before = Diamonds();

  Answers answers;
  ads->SetRewards(100, 0);
  ads->ShowRewardAd(answers.Callback());
  Frames(2);
  std::shared_ptr<RewardAdInteractionListener> first = sdk.lastInteractionListener();
  ASSERT_TRUE(first);
  Seconds(DesktopAdSdk::kClipSeconds + 0.5);  // played out, still on screen
  EXPECT_EQ(Diamonds(), before + 100) << "paid when the reward arrived";
  first->OnRewardArrived(true, 0, {});
  first->OnRewardArrived(true, 0, {});
  EXPECT_EQ(Diamonds(), before + 100);
  EXPECT_TRUE(answers.results.empty()) << "the caller hears when the video has closed";

  test::TapObject(std::string(DesktopAdSdk::kCanvasName) + "/Video/CloseButton");
  Frames(1);
  EXPECT_EQ(answers.results, std::vector<bool>{true});
  first->OnRewardArrived(true, 0, {});  // after the close: nobody asked
  first->OnAdClose();
  EXPECT_EQ(answers.results, std::vector<bool>{true});
  EXPECT_EQ(Diamonds(), before + 100);

  // The old video's listener calling during the next one pays nothing and
  // settles nothing of it.
  UntilLoaded(ads);
  Answers next;
  ads->SetRewards(50, 0);
  ads->ShowRewardAd(next.Callback());
  Frames(2);
  first->OnRewardArrived(true, 0, {});
  first->OnSkippedVideo();
  EXPECT_EQ(Diamonds(), before + 100);
  EXPECT_EQ(ads->pendingDiamond, 50) << "the running request is untouched";
  Seconds(DesktopAdSdk::kClipSeconds + 0.5);
  test::TapObject(std::string(DesktopAdSdk::kCanvasName) + "/Video/CloseButton");
  Frames(1);
  EXPECT_EQ(next.results, std::vector<bool>{true});
  EXPECT_EQ(Diamonds(), before + 150);
}

struct RefusedCase {
  const char* name;
  AdOutcome outcome;
  AdFailure failure;
};

class AdRefused : public AdManagerTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AdRefused, CallsBackFalseOnceAndPaysNothingThenOrLater) {
  sdk.outcome = GetParam().outcome;
  AdManager* ads = Launch();
  UntilLoaded(ads);
  const int before = Diamonds();
  Answers answers;
  ads->SetRewards(100, 0);
  ads->ShowRewardAd(answers.Callback());
  Frames(2);
  std::shared_ptr<RewardAdInteractionListener> listener = sdk.lastInteractionListener();
  UntilAnswered(answers);
  EXPECT_EQ(answers.results, std::vector<bool>{false});
  EXPECT_EQ(ads->lastFailure(), GetParam().failure);
  EXPECT_EQ(ads->pendingDiamond, 0) << "a failed request's amounts do not ride on the next";
  EXPECT_FALSE(ads->isAdShowing);
  // A reward for it arriving late calls no one and pays nothing.
  if (listener) listener->OnRewardArrived(true, 0, {});
  EXPECT_EQ(answers.results.size(), 1u);
  EXPECT_EQ(Diamonds(), before);
  EXPECT_FALSE(ads->isAdLoaded);
  // A new ad loads two seconds after the close.
  Seconds(AdManager::kReloadAfterClose + DesktopAdSdk::kLoadDelay + 0.1);
  EXPECT_TRUE(ads->isAdLoaded);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AdRefused,
                         ::testing::Values(RefusedCase{"Skip", AdOutcome::Skip, AdFailure::Skipped},
                                           RefusedCase{"PlayError", AdOutcome::Fail,
                                                       AdFailure::PlayError}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdManagerTest, ARewardThatCannotBeCreditedIsAFailureUnlessNothingWasOwed) {
  struct Case {
    int diamonds;
    bool answer;
  };
  for (Case c : {Case{100, false}, Case{0, true}}) {
    SCOPED_TRACE(c.diamonds);
    StartFresh();
    Engine::AddPreFrameHook(Input::BeginFrame);
    AdSdk::Install(&sdk);
    sdk.outcome = AdOutcome::Complete;
    AdManager* ads = Launch();
    UntilLoaded(ads);
    Destroy(SaveManager::Instance()->gameObject());
    Frames(1);
    Answers answers;
    ads->SetRewards(c.diamonds, 0);
    ads->ShowRewardAd(answers.Callback());
    UntilAnswered(answers);
    EXPECT_EQ(answers.results, std::vector<bool>{c.answer});
    EXPECT_EQ(ads->lastFailure(), c.answer ? AdFailure::None : AdFailure::NotCredited);
    EXPECT_EQ(ads->pendingDiamond, 0);
  }
}

// No ad within the wait: without consent (the SDK never starts) and with a
// network that has nothing to show.
TEST_F(AdManagerTest, NoAdWithinTheWaitAnswersFalseAfterAboutFivePointTwoSeconds) {
  for (bool consent : {false, true}) {
    SCOPED_TRACE(consent);
    StartFresh();
    Engine::AddPreFrameHook(Input::BeginFrame);
    AdSdk::Install(&sdk);
    sdk.outcome = AdOutcome::NoFill;
    AdManager* ads = Launch(consent);
    Seconds(0.5);
    ASSERT_EQ(ads->sdkStarted(), consent);
    Answers answers;
    ads->SetRewards(100, 0);
    const double asked = Time::timeAsDouble();
    ads->ShowRewardAd(answers.Callback());
    UntilAnswered(answers, 10);
    ASSERT_EQ(answers.results, std::vector<bool>{false});
    EXPECT_NEAR(answers.times[0] - asked, 5.2, 1.5 / 60);
    EXPECT_EQ(ads->lastFailure(), AdFailure::Timeout);
    EXPECT_FALSE(ads->isLoadingAd);
    EXPECT_EQ(ads->pendingDiamond, 0);
  }
}

TEST_F(AdManagerTest, TheWaitsStandStillWhileTheGameIsPaused) {
  sdk.outcome = AdOutcome::NoFill;
  AdManager* ads = Launch();
  Seconds(0.5);  // the start is reported on the real clock
  ASSERT_TRUE(ads->sdkStarted());
  Time::SetTimeScale(0);
  Seconds(60);
  EXPECT_EQ(std::count(sdk.calls().begin(), sdk.calls().end(), "Load"), 0)
      << "the first load waits 5 s of game time";

  Answers answers;
  ads->ShowRewardAd(answers.Callback());  // asks for a load at once
  Seconds(120);
  EXPECT_TRUE(answers.results.empty()) << "the ad wait stands still too";
  EXPECT_EQ(std::count(sdk.calls().begin(), sdk.calls().end(), "Load"), 1);

  Time::SetTimeScale(1);
  const double resumed = Time::timeAsDouble();
  UntilAnswered(answers, 10);
  ASSERT_EQ(answers.results, std::vector<bool>{false});
  EXPECT_NEAR(answers.times[0] - resumed, 5.2, 1.5 / 60);
  // The background loader: 5 s, then every 10 s while no ad is held.
  Seconds(10);
  EXPECT_EQ(std::count(sdk.calls().begin(), sdk.calls().end(), "Load"), 3);
}

TEST_F(AdManagerTest, AShowAskedForWhileAnotherWaitsReplacesItAndTheFirstHearsFalse) {
  sdk.outcome = AdOutcome::Complete;
  AdManager* ads = Launch();
  Seconds(0.5);
  Answers first, second;
  ads->ShowRewardAd(first.Callback());
  ads->ShowRewardAd(second.Callback());
  EXPECT_EQ(first.results, std::vector<bool>{false});
  EXPECT_EQ(ads->lastFailure(), AdFailure::Replaced);
  UntilAnswered(second);
  EXPECT_EQ(second.results, std::vector<bool>{true});
  EXPECT_EQ(first.results.size(), 1u);
  // While a video is on screen another request is refused at once.
  UntilLoaded(ads);
  Answers third, fourth;
  ads->ShowRewardAd(third.Callback());
  ads->ShowRewardAd(fourth.Callback());
  EXPECT_EQ(fourth.results, std::vector<bool>{false});
  UntilAnswered(third);
  EXPECT_EQ(third.results, std::vector<bool>{true});
}

// A load already on its way is not asked for again: the SDK would refuse the
// second one, and its refusal would land in the crash log as an error.
TEST_F(AdManagerTest, ALoadOnItsWayIsNotAskedForAgain) {
  sdk.outcome = AdOutcome::Complete;
  AdManager* ads = Launch();
  Seconds(0.5);
  ASSERT_TRUE(ads->sdkStarted());
  auto loads = [&] { return std::count(sdk.calls().begin(), sdk.calls().end(), "Load"); };
  LogCapture log;
  const auto before = loads();
  ads->LoadRewardAd();
  ads->LoadRewardAd();  // the world shop's second video, asked for at once
  Frames(1);
  ads->LoadRewardAd();
  EXPECT_EQ(loads() - before, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "广告正在加载中"));
  Seconds(2);
  EXPECT_TRUE(ads->isAdLoaded);
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << "no refused load in the crash log";
  // Two videos in a row, the second asked for the moment the first answers.
  Answers first, second;
  ads->ShowRewardAd(first.Callback());
  UntilAnswered(first, 20);
  ASSERT_EQ(first.results, std::vector<bool>{true});
  ads->ShowRewardAd(second.Callback());
  UntilAnswered(second, 20);
  EXPECT_EQ(second.results, std::vector<bool>{true});
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace vd
