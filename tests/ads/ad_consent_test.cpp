// The advertising SDK and the player's privacy decision, through the
// start-up and its consent dialog as a first launch shows it: nothing is
// asked of the SDK before "同意", nothing at all after "拒绝", and after an
// agreement the SDK gets the privacy settings the player allows and the
// ad requests carry the hashed device id.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ad_manager.h"
#include "platform/providers/desktop_rewarded_video.h"
#include "startup/device_id_manager.h"
#include "startup/startup_fixture.h"

namespace vd {
namespace {

constexpr const char* kAgree = "PrivacyCanvas/PrivacyDialog/Button_同意";
constexpr const char* kReject = "PrivacyCanvas/PrivacyDialog/Button_拒绝";

class AdConsent : public test::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    AdSdk::Install(&sdk);
  }
  void TearDown() override {
    StartupTest::TearDown();
    AdSdk::Install(nullptr);
  }
  int Loads() const {
    return static_cast<int>(std::count(sdk.calls().begin(), sdk.calls().end(), "Load"));
  }

  DesktopAdSdk sdk;
};

TEST_F(AdConsent, TheSdkHearsNothingUntilThePlayerAgreesInTheDialog) {
  Launch();
  ASSERT_NE(FramesUntil(kAgree), nullptr);
  // Long enough for every wait of the ad manager, had it started.
  Seconds(20);
  EXPECT_TRUE(sdk.calls().empty());
  EXPECT_EQ(AdManager::Instance(), nullptr);

  Tap(kAgree);
  Seconds(1);
  ASSERT_EQ(sdk.calls(), (std::vector<std::string>{"Init", "Start"}));
  ASSERT_TRUE(sdk.config());
  const AdSdkConfig& c = *sdk.config();
  EXPECT_EQ(c.appName, "Verdalis");
  EXPECT_FALSE(c.appId.empty());
  EXPECT_TRUE(c.useMediation);
  EXPECT_FALSE(c.debug);
  EXPECT_EQ(c.ageGroup, 0);
  // The default privacy record allows nothing beyond the consent itself.
  EXPECT_FALSE(c.privacy.canUsePhoneState);
  EXPECT_FALSE(c.privacy.canUseLocation);
  EXPECT_TRUE(c.privacy.limitPersonalAds);
  EXPECT_FALSE(c.privacy.programmaticRecommend);
  EXPECT_FALSE(c.privacy.canUseOaid);

  EXPECT_EQ(Loads(), 0) << "the first load waits 5 s";
  Seconds(AdManager::kFirstLoadDelay);
  ASSERT_EQ(Loads(), 1);
  const RewardAdRequest& r = *sdk.lastRequest();
  EXPECT_EQ(r.userId, DeviceIDManager::GetDeviceID());
  EXPECT_EQ(r.userId.substr(0, 3), "VD_");
  EXPECT_EQ(r.mediaExtra, "media_extra");
  EXPECT_EQ(r.orientation, AdOrientation::Landscape);
  EXPECT_TRUE(r.bidNotify);
  EXPECT_FALSE(r.slotId.empty());
  Seconds(DesktopAdSdk::kLoadDelay + 0.1);
  EXPECT_TRUE(AdManager::Instance()->isAdLoaded);
}

TEST_F(AdConsent, AfterARefusalTheSdkIsNeverStarted) {
  LogCapture log;
  Launch();
  ASSERT_NE(FramesUntil(kReject), nullptr);
  Tap(kReject);
  Seconds(20);
  EXPECT_TRUE(sdk.calls().empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[AdManager] 隐私政策未同意，禁止初始化SDK"));
  // A screen asking for an ad now is told no after the wait.
  AdManager* ads = AdManager::Instance();
  ASSERT_NE(ads, nullptr);
  bool answered = false, rewarded = true;
  ads->ShowRewardAd([&](bool r) {
    answered = true;
    rewarded = r;
  });
  Seconds(5.3);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(rewarded);
  EXPECT_TRUE(sdk.calls().empty());
}

TEST_F(AdConsent, ConsentStoredOnAnEarlierLaunchStartsTheSdkWithoutTheDialog) {
  Launch();
  ASSERT_NE(FramesUntil(kAgree), nullptr);
  Tap(kAgree);
  Seconds(1);
  Relaunch();
  const size_t before = sdk.calls().size();
  Seconds(1);
  EXPECT_EQ(GameObject::Find("PrivacyCanvas"), nullptr);
  ASSERT_EQ(sdk.calls().size(), before + 2);
  EXPECT_EQ(sdk.calls()[before], "Init");
}

}  // namespace
}  // namespace vd
