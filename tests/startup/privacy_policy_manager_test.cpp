// The privacy step of the start-up: the consent dialog on a first launch, its
// buttons and link, the stored decision, and what comes up after it.
#include "startup/privacy_policy_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "devtools/crash_reporter.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/url_opener.h"
#include "simulation/reference_manager.h"
#include "startup/game_launcher.h"
#include "startup_fixture.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

// Paths from the root canvas down, as GameObject::Find takes them. They repeat the dialog's object
// names, so renaming an object there means changing it here.
constexpr const char* kDialog = "PrivacyCanvas/PrivacyDialog";
constexpr const char* kAgree = "PrivacyCanvas/PrivacyDialog/Button_同意";
constexpr const char* kReject = "PrivacyCanvas/PrivacyDialog/Button_拒绝";
constexpr const char* kLink = "PrivacyCanvas/PrivacyDialog/ContentArea/PrivacyLink";

// Takes the place of the browser: it notes each address and reports success, so a tap on the link
// opens nothing and the test can compare what was asked for.
class RecordingOpener : public UrlOpener {
 public:
  std::vector<std::string> asked;
  bool OpenURL(std::string_view url, std::string*) override {
    asked.emplace_back(url);
    return true;
  }
};

// The opener is installed for every test and, being a member, is taken out in TearDown before it
// is destroyed with the fixture.
class PrivacyStep : public test::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    UrlOpener::Install(&opener);
  }
  void TearDown() override {
    UrlOpener::Install(nullptr);
    StartupTest::TearDown();
  }
  // Reloads first, so that consent held only in memory does not count as stored. It looks for the
  // key, not its value; the test of the agree button checks that the value is 1.
  bool StoredConsent() {
    Settings::Reload();
    return Settings::HasKey(PrivacyPolicyManager::kAgreedKey);
  }
  // The index of the first captured line holding `text`; -1 when none does.
  int LineOf(const LogCapture& log, std::string_view text) {
    const auto& lines = log.lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  RecordingOpener opener;
};

// Follows a first launch up to the dialog and no further: no button is tapped, so whatever belongs
// after the decision must still be absent at the end.
TEST_F(PrivacyStep, FirstLaunchShowsTheDialogOverTheFinishedMainSceneAndWaits) {
  LogCapture log;
  Launch();
  ASSERT_NE(FramesUntil(kDialog), nullptr);
  // The main scene did not wait for the decision; the account did.
  EXPECT_NE(WorldManager::Instance(), nullptr);
  EXPECT_TRUE(Storage::Exists("worlds.json"));
  EXPECT_EQ(SaveManager::Instance(), nullptr);
  EXPECT_FALSE(Storage::Exists(SaveManager::SlotFile(1)));
  // Long enough for a step that goes on by itself after a delay to show up as a SaveManager.
  Seconds(2);
  EXPECT_EQ(SaveManager::Instance(), nullptr) << "nothing comes up before the decision";
  EXPECT_FALSE(GameLauncher::Instance()->privacyHandled);
  auto* canvas = GameObject::Find("PrivacyCanvas")->GetComponent<Canvas>();
  EXPECT_EQ(canvas->sortingOrder, 10000);
  EXPECT_LT(LineOf(log, "GameLauncher: 开始初始化"), LineOf(log, "GameLauncher: Start调用"));
  EXPECT_LT(LineOf(log, "GameLauncher: Start调用"),
            LineOf(log, "GameLauncher: 开始创建隐私政策管理器"));
  EXPECT_LT(LineOf(log, "PrivacyPolicyManager: 用户是否已同意隐私政策: False"),
            LineOf(log, "PrivacyPolicyManager: 用户未同意，准备显示隐私政策弹窗"));
  EXPECT_LT(LineOf(log, "PrivacyPolicyManager: 创建隐私政策弹窗"),
            LineOf(log, "PrivacyPolicyManager: 隐私政策弹窗创建完成"));
  // Here -1 is the wanted answer: the line that opens the set-up of the other systems must not
  // have been logged yet.
  EXPECT_EQ(LineOf(log, "GameLauncher: 开始初始化游戏系统"), -1);
}

TEST_F(PrivacyStep, DialogHasItsNamesTextsColoursSizesAndPlaces) {
  Launch();
  ASSERT_NE(FramesUntil(kDialog), nullptr);
  // The layout has to be worked out before screenRect is read below.
  Canvas::ForceUpdateCanvases();
  struct Case {
    const char* path;
    Rect rect;  // screen pixels at 1920x1080, origin bottom-left
    Color color;
    const char* text;  // null: an image, checked by colour
    int fontSize;
    bool bold;
  };
  constexpr Color kBody{0.2f, 0.2f, 0.2f, 1};
  // The 800x600 dialog is centred: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. The title
  // takes its top 80 pixels, 240 + 600 - 80 = 760. The content is inset by 40 on each side, which
  // leaves 720. The buttons span 785 to 935 and 985 to 1135, a gap of 50 around the middle at 960.
  const Case cases[] = {
      {"PrivacyCanvas/PrivacyMask", {0, 0, 1920, 1080}, {0, 0, 0, 0.8f}, nullptr, 0, false},
      {kDialog, {560, 240, 800, 600}, {0.95f, 0.95f, 0.95f, 1}, nullptr, 0, false},
      {"PrivacyCanvas/PrivacyDialog/Title", {560, 760, 800, 80}, kBody, "《Verdalis》隐私政策", 48,
       true},
      {"PrivacyCanvas/PrivacyDialog/ContentArea/MainText",
       {600, 520, 720, 240},
       kBody,
       "欢迎使用《Verdalis》！\n\n为了保障您的权益，请您阅读并同意我们的隐私政策。\n\n"
       "我们承诺保护您的个人信息安全。",
       0,  // 36 at the most: checked below
       false},
      {kLink, {600, 400, 720, 120}, {0.2f, 0.5f, 1, 1}, "点击查看《隐私政策》", 32, true},
      {kReject, {785, 250, 150, 60}, {0.8f, 0.3f, 0.3f, 1}, nullptr, 0, false},
      {"PrivacyCanvas/PrivacyDialog/Button_拒绝/Text", {785, 250, 150, 60}, Color::white(), "拒绝",
       36, true},
      {kAgree, {985, 250, 150, 60}, {0.3f, 0.7f, 0.3f, 1}, nullptr, 0, false},
      {"PrivacyCanvas/PrivacyDialog/Button_同意/Text", {985, 250, 150, 60}, Color::white(), "同意",
       36, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    GameObject* go = GameObject::Find(c.path);
    ASSERT_NE(go, nullptr);
    Rect r = go->GetComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.x, c.rect.x, 0.01f);
    EXPECT_NEAR(r.y, c.rect.y, 0.01f);
    EXPECT_NEAR(r.width, c.rect.width, 0.01f);
    EXPECT_NEAR(r.height, c.rect.height, 0.01f);
    // A row with a text is checked as a Text and one without as an Image, so the colour column
    // means the letters in one and the filled area in the other.
    if (c.text) {
      Text* t = go->GetComponent<Text>();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->text, c.text);
      EXPECT_EQ(t->color, c.color);
      // Zero marks the body text, whose size depends on the fit and is checked after the loop.
      if (c.fontSize) {
        EXPECT_EQ(t->fontSize, c.fontSize);
      }
      EXPECT_EQ(t->fontStyle == FontStyle::Bold, c.bold);
      EXPECT_EQ(t->alignment, TextAnchor::MiddleCenter);
    } else {
      Image* img = go->GetComponent<Image>();
      ASSERT_NE(img, nullptr);
      EXPECT_EQ(img->color, c.color);
    }
  }
  // The body keeps its line spacing and comes down from 36 only as far as it
  // must to be whole inside its box.
  Text* body =
      GameObject::Find("PrivacyCanvas/PrivacyDialog/ContentArea/MainText")->GetComponent<Text>();
  EXPECT_FLOAT_EQ(body->lineSpacing, 1.3f);
  EXPECT_LE(body->fontSize, 36);
  EXPECT_GE(body->fontSize, 20);
  // The box is 240 high; the half pixel allows for rounding in the measured height.
  EXPECT_LE(body->preferredHeight(), 240.5f);
  // Three sentences and the two blank lines between them make five, so no sentence may wrap at the
  // box's width of 720.
  EXPECT_EQ(body->LinesForWidth(720).size(), 5u) << "every line drawn";
  // One size up must overflow, which together with the height check above shows that the largest
  // fitting size was chosen. This changes the live text, so it stays the last step.
  ++body->fontSize;
  EXPECT_GT(body->preferredHeight(), 240.5f) << "no larger size fits";
}

TEST_F(PrivacyStep, MaskSwallowsTapsMeantForTheScreenBehindIt) {
  Launch();
  // A button of the main screen, under the dialog's mask but clear of the
  // dialog itself.
  Frames(1);
  UI::EnsureEventSystem();
  Canvas* behind = UI::CreateCanvas("Canvas", 0, 1);
  int clicks = 0;
  GameObject* go = UI::CreateObject("StartPanelButton", behind->gameObject());
  UI::SetAnchored(go, {0, 0}, {200, 200}, {200, 100});
  UI::AddImage(go, Color::white());
  go->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });
  const Vector2 target = CentreOf("Canvas/StartPanelButton");
  // A control tap: it proves that the target is hit and the button reacts, so a missing click
  // later can only come from what covers it.
  TapAt(target);
  ASSERT_EQ(clicks, 1) << "the button works while no dialog covers it";
  ASSERT_NE(FramesUntil(kDialog), nullptr);
  TapAt(target);
  // The dialog ends at y = 840, so this point lies on the mask alone. Tapping there must not close
  // the dialog or count as a decision.
  TapAt({960, 900});
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(GameObject::Find(kDialog), nullptr);
  EXPECT_FALSE(StoredConsent());
}

// Covers the whole way of a consent: the tap, the event, the stored key, the systems that come up
// afterwards, and a second launch that finds the key and goes straight on.
TEST_F(PrivacyStep, AgreeStoresConsentAndTheNextLaunchShowsNoDialog) {
  LogCapture log;
  Launch();
  ASSERT_NE(FramesUntil(kAgree), nullptr);
  int agreed = 0;
  // Added once the dialog is up, when the manager is sure to exist, and before the tap that raises
  // the event. The count of 1 also rules out a doubled event.
  PrivacyPolicyManager::Instance()->OnPrivacyAgreed.AddListener([&agreed] { ++agreed; });
  Tap(kAgree);
  EXPECT_EQ(agreed, 1);
  EXPECT_TRUE(PrivacyPolicyManager::Instance()->HasUserAgreed());
  EXPECT_EQ(GameObject::Find("PrivacyCanvas"), nullptr);
  EXPECT_TRUE(log.Contains("用户已同意隐私政策"));
  EXPECT_FALSE(Engine::quitRequested());
  Frames(3);
  // The systems after the decision, in their order, each once, each kept
  // across scene changes on an object of its own name.
  const char* order[] = {"GameLauncher: 用户同意隐私政策，开始初始化其他系统",
                         "GameLauncher: 开始初始化游戏系统", "GameLauncher: 初始化广告SDK",
                         "AdManager: 隐私政策同意后开始初始化", "GameLauncher: 初始化其他游戏组件",
                         "GameLauncher: SaveManager已创建", "GameLauncher: AudioManager已创建",
                         "GameLauncher: 引用管理器已创建"};
  // Each line is compared with the one before it, so the array's order is the required start-up
  // order; a new system's line belongs at its place in it.
  for (size_t i = 1; i < std::size(order); ++i)
    EXPECT_LT(LineOf(log, order[i - 1]), LineOf(log, order[i])) << order[i];
  for (const char* name : {"CrashReporter", "GameLauncher", "PrivacyPolicyManager", "SaveManager",
                           "AudioManager", "ReferenceManager", "AdManager", "WorldManager"}) {
    SCOPED_TRACE(name);
    GameObject* go = GameObject::Find(name);
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->persistent());
  }
  ASSERT_TRUE(StoredConsent());
  // StoredConsent has just reloaded the settings, so this value comes from disk.
  EXPECT_EQ(Settings::GetInt(PrivacyPolicyManager::kAgreedKey), 1);

  // A capture of its own, so that lines from the first launch cannot satisfy the checks on the
  // second.
  LogCapture second;
  Relaunch(false, &second);
  Seconds(1);
  EXPECT_EQ(GameObject::Find("PrivacyCanvas"), nullptr);
  EXPECT_TRUE(second.Contains("PrivacyPolicyManager: 用户已同意隐私政策，继续游戏"));
  EXPECT_TRUE(PrivacyPolicyManager::Instance()->HasUserAgreed());
  EXPECT_NE(SaveManager::Instance(), nullptr);
  EXPECT_NE(AudioManager::Instance(), nullptr);
  EXPECT_NE(ReferenceManager::Instance(), nullptr);
}

TEST_F(PrivacyStep, RejectQuitsAndStoresNothing) {
  LogCapture log;
  Launch();
  ASSERT_NE(FramesUntil(kReject), nullptr);
  int rejected = 0;
  PrivacyPolicyManager::Instance()->OnPrivacyRejected.AddListener([&rejected] { ++rejected; });
  Tap(kReject);
  EXPECT_EQ(rejected, 1);
  // Quitting is only requested here, which lets the test go on to check the log, the manager and
  // the stored settings.
  EXPECT_TRUE(Engine::quitRequested());
  EXPECT_TRUE(log.Contains("用户拒绝了隐私政策，即将退出游戏"));
  EXPECT_TRUE(log.Contains("GameLauncher: 用户拒绝隐私政策，游戏将退出"));
  EXPECT_FALSE(PrivacyPolicyManager::Instance()->HasUserAgreed());
  EXPECT_FALSE(StoredConsent());
  // Asked again on the next launch.
  Relaunch();
  EXPECT_NE(FramesUntil(kDialog), nullptr);
}

TEST_F(PrivacyStep, LinkOpensTheConfiguredPageAndTheDialogStays) {
  PrivacyConfig config;
  // The query with its '?', '=' and '&' shows that the address reaches the opener unchanged,
  // neither cut nor escaped.
  config.privacyPolicyUrl = "https://policy.example/verdalis?lang=zh-CN&v=2";
  PrivacyConfig::Replace(config);
  LogCapture log;
  Launch();
  ASSERT_NE(FramesUntil(kLink), nullptr);
  Tap(kLink);
  ASSERT_EQ(opener.asked.size(), 1u);
  EXPECT_EQ(opener.asked[0], config.privacyPolicyUrl);
  EXPECT_TRUE(log.Contains("打开隐私政策网页"));
  EXPECT_NE(GameObject::Find(kDialog), nullptr);
  // Reading the policy is not a decision: nothing is stored, and the launcher still waits.
  EXPECT_FALSE(StoredConsent());
  EXPECT_FALSE(GameLauncher::Instance()->privacyHandled);
}

// Reads the real configuration from the source tree instead of one made by the test. Turning on
// the Android ID flag in that file fails here, so it cannot change unnoticed.
TEST_F(PrivacyStep, TheShippedConfigurationNamesAWebPage) {
  std::optional<PrivacyConfig> shipped =
      PrivacyConfig::LoadFile(std::string(VD_SOURCE_DIR) + "/" + PrivacyConfig::kResourcePath);
  ASSERT_TRUE(shipped);
  EXPECT_TRUE(IsWebAddress(shipped->privacyPolicyUrl)) << shipped->privacyPolicyUrl;
  EXPECT_FALSE(shipped->allowAndroidIdCollection);
}

// The manager reports consent and the systems come up, yet the key is never written. The relaunch
// proves it, because the dialog returns.
TEST_F(PrivacyStep, ARunGivenConsentForItselfAsksNothingAndStoresNothing) {
  Launch(/*consentForThisRun=*/true);
  Seconds(1);
  EXPECT_EQ(GameObject::Find("PrivacyCanvas"), nullptr);
  ASSERT_NE(PrivacyPolicyManager::Instance(), nullptr);
  EXPECT_TRUE(PrivacyPolicyManager::Instance()->HasUserAgreed());
  EXPECT_NE(SaveManager::Instance(), nullptr);
  EXPECT_FALSE(StoredConsent());
  Relaunch();
  EXPECT_NE(FramesUntil(kDialog), nullptr) << "the next plain launch asks";
}

// Which kinds of data may be used: never without consent, and with it only
// what the record allows.
TEST_F(PrivacyStep, DataCollectionNeedsConsentAndTheRecordsFlag) {
  PrivacyConfig all;
  all.allowDeviceInfoCollection = all.allowAppListCollection = all.allowMacAddressCollection =
      all.allowAndroidIdCollection = true;
  PrivacyConfig onlyAndroidId;
  onlyAndroidId.allowAndroidIdCollection = true;
  // The order matters: `expected` in each row below is read with the same index, so its last
  // column is AndroidId.
  const DataCollectionType types[] = {DataCollectionType::DeviceInfo, DataCollectionType::AppList,
                                      DataCollectionType::MacAddress,
                                      DataCollectionType::AndroidId};
  struct Case {
    const char* name;
    PrivacyConfig config;
    bool storedConsent;
    bool expected[4];
  };
  const Case cases[] = {
      {"no consent, everything allowed", all, false, {false, false, false, false}},
      {"consent, the defaults", PrivacyConfig{}, true, {false, false, false, false}},
      {"consent, everything allowed", all, true, {true, true, true, true}},
      {"consent, the system id only", onlyAndroidId, true, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivacyConfig::Replace(c.config);
    // Removes the consent of the row before. No manager exists during these rows, so the stored
    // key alone decides.
    Settings::DeleteAll();
    if (c.storedConsent) Settings::SetInt(PrivacyPolicyManager::kAgreedKey, 1);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(PrivacyConfig::IsDataCollectionAllowed(types[i]), c.expected[i]) << i;
  }
  // With a manager, its decision counts, not the stored one.
  Settings::SetInt(PrivacyPolicyManager::kAgreedKey, 1);
  PrivacyConfig::Replace(all);
  // The new manager has not agreed although the key was just set to 1, so the refusal below can
  // only come from the manager. Setting its flag then turns the answer round while the stored key
  // stays the same.
  GameObject::Create("PrivacyPolicyManager")->AddComponent<PrivacyPolicyManager>();
  EXPECT_FALSE(PrivacyConfig::IsDataCollectionAllowed(DataCollectionType::AndroidId));
  PrivacyPolicyManager::Instance()->hasUserAgreed = true;
  EXPECT_TRUE(PrivacyConfig::IsDataCollectionAllowed(DataCollectionType::AndroidId));
}

TEST_F(PrivacyStep, AMissingFileReadsAsNoneAndABadFieldKeepsItsDefault) {
  EXPECT_FALSE(PrivacyConfig::LoadFile(dir_.path() + "/none.json"));
  // A text where a flag belongs and a number where an address belongs, in otherwise valid JSON:
  // the file must load, with only those fields falling back.
  Storage::WriteText("bad.json", "{\"allowAndroidIdCollection\": \"yes\", \"privacyPolicyUrl\": 7}");
  std::optional<PrivacyConfig> odd = PrivacyConfig::LoadFile(dir_.path() + "/bad.json");
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd->allowAndroidIdCollection) << "a field of the wrong type keeps its default";
  EXPECT_TRUE(odd->privacyPolicyUrl.empty());
  // The file does not mention this field, so its default, true, has to survive the load.
  EXPECT_TRUE(odd->strictPrivacyMode);
}

}  // namespace
}  // namespace vd
