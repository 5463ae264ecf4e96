/*
 * Settles whether the player consents and reports it through two events and the hasUserAgreed
 * flag. Start runs CheckPrivacyStatus, which either raises OnPrivacyAgreed at once or starts the
 * routine that builds the dialog, whose buttons then finish the decision. OnPrivacyAgreed means
 * that start-up may go on: the failure paths raise it too, so code that needs real consent must
 * read hasUserAgreed. privacyCanvas doubles as the mark that the dialog is still open.
 */
#include "startup/privacy_policy_manager.h"

#include <exception>
#include <string>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/frame_probe.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/storage.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/url_opener.h"
#include "simulation/simulation_services.h"
#include "startup/device_id_manager.h"
#include "startup/privacy_config.h"
#include "startup/startup_failure.h"
#include "ui_common/ui_common.h"

namespace vd {
namespace {

constexpr Color kTextColor{0.2f, 0.2f, 0.2f, 1};

// Null when the text could not be made; CreatePrivacyDialog turns that into its false result.
Text* AddDialogText(GameObject* go, const char* text, int size, Color color, FontStyle style) {
  return UI::CreateSafeTextComponent(go, text, size, color, TextAnchor::MiddleCenter, style);
}

}  // namespace

void PrivacyPolicyManager::Awake() {
  DontDestroyOnLoad(gameObject());
  // Provided before the decision is taken, so until then HasUserAgreed answers false.
  Service<AdConsent>::Provide(this, this);
}

// Comes straight from the configuration record, without the consent test that the two answers
// below include.
bool PrivacyPolicyManager::StrictPrivacyMode() const { return PrivacyConfig::Get().strictPrivacyMode; }

bool PrivacyPolicyManager::AllowsDeviceInfo() const {
  return PrivacyConfig::IsDataCollectionAllowed(DataCollectionType::DeviceInfo);
}

// The configuration has no kind of its own for the advertising id, so the AndroidId permission
// decides.
bool PrivacyPolicyManager::AllowsAdvertisingId() const {
  return PrivacyConfig::IsDataCollectionAllowed(DataCollectionType::AndroidId);
}

// The first call may generate and store an identifier; later ones get the cached value.
std::string PrivacyPolicyManager::DeviceId() const { return DeviceIDManager::GetDeviceID(); }

void PrivacyPolicyManager::Start() {
  try {
    Log::Info("PrivacyPolicyManager: Start方法开始");
    CheckPrivacyStatus();
  } catch (const std::exception& e) {
    // CheckPrivacyStatus catches its own exceptions, so what arrives here comes from its handler,
    // for example from a listener that threw while OnPrivacyAgreed was raised there.
    LogStartupFailure("PrivacyPolicyManager Start失败", e);
  }
}

void PrivacyPolicyManager::CheckPrivacyStatus() {
  try {
    Log::Info("PrivacyPolicyManager: 检查隐私政策状态");
    if (consentForThisRun) {
      Log::Info("PrivacyPolicyManager: 本次运行视为已同意隐私政策（不保存）");
      hasUserAgreed = true;
      OnPrivacyAgreed.Invoke();
      return;
    }
    // Exactly 1 counts as agreement; a missing key reads as 0 and leads to the dialog.
    const bool agreed = Settings::GetInt(kAgreedKey, 0) == 1;
    Log::Info("PrivacyPolicyManager: 用户是否已同意隐私政策: {0}", agreed ? "True" : "False");
    if (agreed) {
      Log::Info("PrivacyPolicyManager: 用户已同意隐私政策，继续游戏");
      // Set before the event, so that listeners already see the consent.
      hasUserAgreed = true;
      OnPrivacyAgreed.Invoke();
      return;
    }
    Log::Info("PrivacyPolicyManager: 用户未同意，准备显示隐私政策弹窗");
    StartCoroutine(ShowPrivacyPolicyDialog());
  } catch (const std::exception& e) {
    LogStartupFailure("PrivacyPolicyManager CheckPrivacyStatus失败", e);
    // Releases the launcher's wait. An exception thrown by a listener above also ends here and
    // raises the event again, so listeners must bear being called twice.
    OnPrivacyAgreed.Invoke();
  }
}

Routine PrivacyPolicyManager::ShowPrivacyPolicyDialog() {
  // Guarded as a whole: a routine that died on its way to the dialog would
  // leave the start-up waiting for a decision nobody can make.
  bool failed = false;
  try {
    Log::Info("PrivacyPolicyManager: 开始显示隐私政策弹窗");
    co_await WaitFrame();
    Log::Info("PrivacyPolicyManager: 创建隐私政策Canvas");
    CreatePrivacyCanvas();
    Log::Info("PrivacyPolicyManager: 创建隐私政策弹窗");
    if (CreatePrivacyDialog()) {
      Log::Info("PrivacyPolicyManager: 隐私政策弹窗创建完成");
    } else {
      // A text the toolkit could not make leaves its place empty; a consent
      // dialog missing one of its texts asks the player something unclear.
      LogStartupFailure("PrivacyPolicyManager ShowPrivacyPolicyDialog失败", "弹窗的文字未能全部创建",
                        "PrivacyPolicyManager::CreatePrivacyDialog");
      failed = true;
    }
  } catch (const std::exception& e) {
    LogStartupFailure("PrivacyPolicyManager ShowPrivacyPolicyDialog失败", e);
    failed = true;
  }
  // Both kinds of failure meet here. The canvas may not exist yet, hence the test; if it does, it
  // has to go, because its mask would keep taking the presses meant for the game.
  if (failed) {
    if (Canvas* canvas = privacyCanvas.Get()) Destroy(canvas->gameObject());
    OnPrivacyAgreed.Invoke();
  }
}

void PrivacyPolicyManager::CreatePrivacyCanvas() {
  Canvas* canvas = UI::CreateCanvas("PrivacyCanvas", kSortingOrder, 0);
  // Stored before the event system is set up, so that the failure path can find and remove the
  // canvas if that step throws.
  privacyCanvas = canvas;
  UI::EnsureEventSystem();
}

// Needs CreatePrivacyCanvas to have run, since the canvas handle is used untested. A missing text
// does not stop the building; it makes the result false and the caller removes the whole dialog.
bool PrivacyPolicyManager::CreatePrivacyDialog() {
  const ProbeTimer probe(FrameCause::Start);
  bool whole = true;
  GameObject* canvas = privacyCanvas.Get()->gameObject();

  // Takes every press that misses the dialog, so nothing behind it reacts.
  GameObject* mask = UI::CreateObject("PrivacyMask", canvas);
  UI::SetStretched(mask);
  UI::AddImage(mask, Color(0, 0, 0, 0.8f));

  GameObject* dialog = UI::CreateObject("PrivacyDialog", canvas);
  UI::SetAnchored(dialog, {0.5f, 0.5f}, {0, 0}, {800, 600});
  UI::AddImage(dialog, Color(0.95f, 0.95f, 0.95f, 1));

  GameObject* title = UI::CreateObject("Title", dialog);
  UI::SetTopBar(title, 80, 40);
  whole &= AddDialogText(title, "《Verdalis》隐私政策", 48, kTextColor, FontStyle::Bold) != nullptr;

  GameObject* content = UI::CreateObject("ContentArea", dialog);
  UI::SetStretched(content, 40, 40, 120, 80);

  GameObject* mainText = UI::CreateObject("MainText", content);
  UI::SetStretched(mainText, 0, 0, 0, 0, {0, 0.4f}, {1, 1});
  Text* body = AddDialogText(
      mainText,
      "欢迎使用《Verdalis》！\n\n为了保障您的权益，请您阅读并同意我们的隐私政策。\n\n"
      "我们承诺保护您的个人信息安全。",
      36, kTextColor, FontStyle::Normal);
  if (body) {
    body->lineSpacing = 1.3f;
    // Six lines of 36 at 1.3 (the long sentence wraps) are taller than their
    // box with the fonts' real line height: cut to the box, the promise in
    // the last line would be lost; let run over, they would cover the title
    // and the link. The size comes down until the whole text fits.
    UI::ShrinkToFitHeight(body, 20);
  }
  whole &= body != nullptr;

  GameObject* link = UI::CreateObject("PrivacyLink", content);
  // Covers 0.1 to 0.4 of the content area's height, directly below the main text, which starts at
  // 0.4.
  UI::SetStretched(link, 0, 0, 0, 0, {0, 0.1f}, {1, 0.4f});
  whole &= AddDialogText(link, "点击查看《隐私政策》", 32, Color(0.2f, 0.5f, 1, 1),
                         FontStyle::Bold) != nullptr;
  auto* linkButton = link->AddComponent<Button>();
  linkButton->transition = Selectable::Transition::None;
  Ref<PrivacyPolicyManager> self(this);
  linkButton->onClick.AddListener([self] {
    if (PrivacyPolicyManager* m = self.Get()) m->OnPrivacyLinkClicked();
  });

  struct Choice {
    const char* label;
    float x;
    Color color;
    void (PrivacyPolicyManager::*press)();
  };
  // The buttons sit 200 apart and are 150 wide, which leaves 50 between them.
  const Choice choices[] = {
      {"拒绝", -100, Color(0.8f, 0.3f, 0.3f, 1), &PrivacyPolicyManager::OnRejectClicked},
      {"同意", 100, Color(0.3f, 0.7f, 0.3f, 1), &PrivacyPolicyManager::OnAgreeClicked},
  };
  for (const Choice& c : choices) {
    Button* button = UI::CreateButton(dialog, std::string("Button_") + c.label, c.label,
                                      {0.5f, 0}, {c.x, 40}, {150, 60}, c.color);
    if (Text* label = button->gameObject()->GetComponentInChildren<Text>(true)) {
      label->font = UI::GetSafeFont("Arial", 36);
      label->fontSize = 36;
      label->fontStyle = FontStyle::Bold;
    } else {
      whole = false;
    }
    // The listener outlives the local array, so it keeps its own copy of the member pointer.
    auto press = c.press;
    button->onClick.AddListener([self, press] {
      if (PrivacyPolicyManager* m = self.Get()) (m->*press)();
    });
  }
  return whole;
}

void PrivacyPolicyManager::OnAgreeClicked() {
  // A second press before the dialog has gone decides nothing new.
  if (!privacyCanvas.Get()) return;
  Settings::SetInt(kAgreedKey, 1);
  // A failed save does not take back the consent: it still holds for this run.
  if (!Settings::Save())
    Log::Warning("隐私政策同意未能保存，下次启动时将再次询问: {0}", Storage::DataDir());
  hasUserAgreed = true;
  if (Canvas* canvas = privacyCanvas.Get()) Destroy(canvas->gameObject());
  // Cleared at once, so a second press stops at the test above even if the canvas object is still
  // there.
  privacyCanvas = nullptr;
  OnPrivacyAgreed.Invoke();
  Log::Info("用户已同意隐私政策");
}

void PrivacyPolicyManager::OnRejectClicked() {
  Log::Info("用户拒绝了隐私政策，即将退出游戏");
  // Raised before quitting so that listeners hear of it; the launcher's listener ends its wait on
  // this as well. hasUserAgreed stays false.
  OnPrivacyRejected.Invoke();
  Application::Quit(0);
}

void PrivacyPolicyManager::OnPrivacyLinkClicked() {
  Log::Info("打开隐私政策网页");
  // The reference is good until the record is replaced, so it is used here and not kept.
  const std::string& url = PrivacyConfig::Get().privacyPolicyUrl;
  std::string error;
  if (!UrlOpener::Current().OpenURL(url, &error))
    Log::Warning("无法打开隐私政策网页 {0}: {1}", url, error);
}

}  // namespace vd
