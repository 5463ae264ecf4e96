// The desktop rewarded-video provider: start-up, loads, and the clip on its
// own canvas.
#include "platform/providers/desktop_rewarded_video.h"

#include <fmt/format.h>

#include <cassert>
#include <cmath>
#include <utility>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/texture.h"
#include "platform/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/standalone_input_module.h"
#include "platform/ui/text.h"

namespace vd {

// Plays a pretend rewarded advert on the desktop and reports it through the game's listener
// interfaces. The SDK object keeps little itself: its calls find or create one driver component,
// which holds the start, ready and load flags and queues delayed answers as routines. A finished
// load hands out an ad object; showing it passes shared ownership to the driver, whose Update
// advances the clock, sends the callbacks and redraws the canvas. The two sides refer to each
// other through playing_ and a weak driver handle, so disposing of an ad stops its clip. Init,
// Start and Load must succeed in that order before anything can be shown.
class DesktopRewardVideoAd;

// The provider's per-run state and its per-frame work, on "RewardedVideoSDK".
class DesktopAdDriver : public Component {
 public:
  bool initialized = false;
  // Set as soon as Start is accepted, while ready follows only after the start delay, so a second
  // Start inside that delay is already a duplicate.
  bool started = false;
  bool ready = false;
  // True from an accepted load until its answer is about to be delivered; it is what limits the
  // provider to one load at a time.
  bool loadInFlight = false;
  // The listener the game put on the clip shown last (not kept alive here).
  std::weak_ptr<RewardAdInteractionListener> lastListener;

  void Awake() override { DontDestroyOnLoad(gameObject()); }
  void Update() override;
  // The canvas is a separate root object that survives scene loads, so it would stay on screen if
  // the driver went without closing it.
  void OnDestroy() override { CloseScreen(); }

  // Runs `deliver` on a later frame, `seconds` of real time from now.
  void Later(float seconds, std::function<void()> deliver) {
    StartCoroutine(DeliverLater(seconds, std::move(deliver)));
  }
  void Play(std::shared_ptr<DesktopRewardVideoAd> ad);
  void Stop(const DesktopRewardVideoAd* ad);
  void OnCloseButton();
  void OnBarClicked();

 private:
  // A member, not static: clang 14 with the address sanitizer (the fuzz
  // build) cannot emit a routine that is a free or static function.
  Routine DeliverLater(float seconds, std::function<void()> deliver);
  void BuildScreen();
  void CloseScreen();
  void Animate();
  void Skip();
  void Close();
  void Notify(const std::function<void(RewardAdInteractionListener&)>& event);

  // The clip on screen, or null when idle. Holding it here keeps the ad alive while it plays even
  // if the game drops its own pointer.
  std::shared_ptr<DesktopRewardVideoAd> playing_;
  bool showPending_ = false;  // the show is reported on the frame after Show()
  // Real seconds since the show was reported. It keeps growing after the clip's end, because the
  // scripted close is measured on the same clock.
  float elapsed_ = 0;
  // Separates the two halves of a showing: before it is set the close button skips, afterwards it
  // closes with the reward already reported.
  bool ended_ = false;
  Ref<GameObject> canvas_;
  Ref<Image> background_;
  Ref<RectTransform> sun_;
  Ref<RectTransform> critters_[5];
  Ref<RectTransform> progressFill_;
  Ref<Text> countdown_;
  Ref<Text> closeLabel_;
  Ref<Button> closeButton_;
  // Drawn on the first show and reused for the sun and the critters of every later clip.
  std::shared_ptr<Sprite> disc_;
};

class DesktopRewardVideoAd : public RewardVideoAd,
                             public std::enable_shared_from_this<DesktopRewardVideoAd> {
 public:
  DesktopRewardVideoAd(DesktopAdDriver* driver, AdOutcome outcome)
      : driver_(driver), outcome_(outcome) {}

  void SetInteractionListener(std::shared_ptr<RewardAdInteractionListener> listener,
                              bool callbackOnMainThread) override {
    assert(callbackOnMainThread && "the desktop provider delivers on the main thread only");
    (void)callbackOnMainThread;
    // A listener set after Dispose is dropped, otherwise a disposed ad could start reporting
    // again.
    if (!disposed_) interaction_ = std::move(listener);
  }
  void SetDownloadListener(std::shared_ptr<AdDownloadListener> listener,
                           bool callbackOnMainThread) override {
    assert(callbackOnMainThread && "the desktop provider delivers on the main thread only");
    (void)callbackOnMainThread;
    // A clip installs nothing: the listener is kept and never called.
    if (!disposed_) download_ = std::move(listener);
  }
  // An ad can be shown once. The flag is set before the driver decides, so an ad refused because
  // another clip is playing is used up as well. shared_from_this needs the ad to be owned by a
  // shared_ptr, which the load ensures by using make_shared.
  void Show() override {
    if (shown_ || disposed_) return;
    shown_ = true;
    if (DesktopAdDriver* d = driver_.Get()) d->Play(shared_from_this());
  }
  // Listeners are released before the driver is told, so stopping the clip reports nothing, not
  // even OnAdClose. Repeated calls do nothing.
  void Dispose() override {
    if (disposed_) return;
    disposed_ = true;
    interaction_.reset();
    download_.reset();
    if (DesktopAdDriver* d = driver_.Get()) d->Stop(this);
  }

  bool disposed() const { return disposed_; }
  AdOutcome outcome() const { return outcome_; }
  // The listener as it is now; null once disposed.
  std::shared_ptr<RewardAdInteractionListener> interaction() const { return interaction_; }

 private:
  Ref<DesktopAdDriver> driver_;
  AdOutcome outcome_;
  std::shared_ptr<RewardAdInteractionListener> interaction_;
  std::shared_ptr<AdDownloadListener> download_;
  bool shown_ = false;
  bool disposed_ = false;
};

namespace {

DesktopAdSdk g_desktop;
// Not owned: whoever installs an SDK must keep it alive until another pointer, or null to return
// to the desktop provider, replaces it.
AdSdk* g_installed = nullptr;

constexpr Color kSkyA{0.05f, 0.16f, 0.32f, 1};
constexpr Color kSkyB{0.08f, 0.32f, 0.26f, 1};
constexpr Color kCritterColors[] = {{0.9f, 0.3f, 0.3f, 1},
                                    {0.3f, 0.8f, 0.3f, 1},
                                    {0.95f, 0.85f, 0.3f, 1},
                                    {0.3f, 0.8f, 0.3f, 1},
                                    {0.9f, 0.3f, 0.3f, 1}};
constexpr float kCritterSize = 120;
constexpr float kCritterHop = 90;
// On a 1920-wide canvas a critter's lap is 1920 + 120 = 2040 pixels, about 7.8 seconds at this
// speed, so none completes a full lap within the six-second clip.
constexpr float kCritterSpeed = 260;  // reference pixels a second
constexpr float kButtonSize = 90;

// Does not clamp t; the caller keeps it within 0 to 1.
Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

GameObject* Element(const char* name, GameObject* parent) {
  GameObject* go = GameObject::Create(name);
  go->AddComponent<RectTransform>();
  go->transform().SetParent(&parent->transform(), false);
  return go;
}

RectTransform* Place(GameObject* go, Vector2 anchor, Vector2 position, Vector2 size) {
  RectTransform* rt = RectTransform::Of(go);
  rt->SetAnchored(anchor, position, size);
  return rt;
}

void Stretch(GameObject* go) {
  RectTransform* rt = RectTransform::Of(go);
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->anchoredPosition = {0, 0};
  rt->sizeDelta = {0, 0};
}

Image* Fill(GameObject* go, Color color) {
  auto* img = go->AddComponent<Image>();
  img->color = color;
  return img;
}

Text* Label(GameObject* go, std::string text, int size, Color color, TextAnchor alignment,
            FontStyle style = FontStyle::Normal) {
  auto* t = go->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = size;
  t->color = color;
  t->alignment = alignment;
  t->fontStyle = style;
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  return t;
}

// Tests pixel centres against a radius of 64. Pixel (0, 63) lies 63.5 and 0.5 from the middle,
// 4032.5 squared against 4096, so it is white; the corner (0, 0) gives 8064.5 and stays clear.
std::shared_ptr<Sprite> DiscSprite() {
  constexpr int kSize = 128;
  auto tex = Texture2D::Create(kSize, kSize);
  const float r = kSize / 2.0f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
      tex->SetPixel(x, y, dx * dx + dy * dy <= r * r ? Color::white() : Color::clear());
    }
  tex->Apply();
  return Sprite::Create(tex, RectInt{0, 0, kSize, kSize}, {0.5f, 0.5f}, 100);
}

}  // namespace

// ---------------------------------------------------------------- the SDK

AdSdk& AdSdk::Current() {
  return g_installed ? *g_installed : g_desktop;
}

void AdSdk::Install(AdSdk* sdk) {
  g_installed = sdk;
}

DesktopAdSdk& DesktopAdSdk::Default() {
  return g_desktop;
}

std::optional<AdOutcome> DesktopAdSdk::OutcomeFromName(std::string_view name) {
  if (name == "complete") return AdOutcome::Complete;
  if (name == "skip") return AdOutcome::Skip;
  if (name == "fail") return AdOutcome::Fail;
  if (name == "none") return AdOutcome::NoFill;
  if (name == "player") return AdOutcome::Player;
  return std::nullopt;
}

// After an engine reset the old handle resolves to null, so the next call builds a new driver with
// all flags false, and Init and Start are needed again.
DesktopAdDriver* DesktopAdSdk::Driver() {
  if (DesktopAdDriver* d = driver_.Get()) return d;
  DesktopAdDriver* d = GameObject::Create(kObjectName)->AddComponent<DesktopAdDriver>();
  driver_ = d;
  return d;
}

void DesktopAdSdk::Init(const AdSdkConfig& config) {
  // The journal entry comes before any check, so refused calls are recorded too.
  calls_.emplace_back("Init");
  config_ = config;
  DesktopAdDriver* driver = Driver();
  if (driver->initialized) {
    Log::Warning("本地激励视频: 已初始化，忽略重复初始化");
    return;
  }
  driver->initialized = true;
  Log::Info("本地激励视频: 初始化 - 应用: {0}, 聚合: {1}", config.appName,
            config.useMediation ? "开" : "关");
}

void DesktopAdSdk::Start(std::function<void(bool, const std::string&)> onStarted) {
  calls_.emplace_back("Start");
  DesktopAdDriver* driver = Driver();
  if (!driver->initialized) {
    // Even an immediate refusal goes through Later, with a delay of 0, so that the callback never
    // runs inside Start.
    driver->Later(0, [onStarted] { onStarted(false, "未初始化"); });
    return;
  }
  if (driver->started) {
    driver->Later(0, [onStarted] { onStarted(false, "重复启动"); });
    return;
  }
  driver->started = true;
  // The delayed answer holds a weak handle rather than the raw pointer, since the driver may be
  // gone by the time it runs.
  Ref<DesktopAdDriver> self(driver);
  driver->Later(kStartDelay, [self, onStarted] {
    if (DesktopAdDriver* d = self.Get()) d->ready = true;
    onStarted(true, "本地激励视频已就绪");
  });
}

std::shared_ptr<RewardAdInteractionListener> DesktopAdSdk::lastInteractionListener() const {
  const DesktopAdDriver* driver = driver_.Get();
  return driver ? driver->lastListener.lock() : nullptr;
}

bool DesktopAdSdk::IsReady() const {
  const DesktopAdDriver* driver = driver_.Get();
  return driver && driver->ready;
}

void DesktopAdSdk::LoadRewardVideoAd(const RewardAdRequest& request,
                                     std::shared_ptr<RewardAdLoadListener> listener,
                                     bool callbackOnMainThread) {
  assert(callbackOnMainThread && "the desktop provider delivers on the main thread only");
  (void)callbackOnMainThread;
  calls_.emplace_back("Load");
  lastRequest_ = request;
  DesktopAdDriver* driver = Driver();
  // Readiness is tested before the in-flight flag, and neither refusal sets that flag, so a
  // refused load never blocks the next one.
  if (!driver->ready) {
    driver->Later(0, [listener] { listener->OnError(kNotReadyCode, "SDK未启动"); });
    return;
  }
  if (driver->loadInFlight) {
    driver->Later(0, [listener] { listener->OnError(kTooFrequentCode, "请求过于频繁"); });
    return;
  }
  driver->loadInFlight = true;
  // The outcome is fixed when the load is asked for; changing it during the delay affects only
  // later loads.
  const AdOutcome chosen = outcome;
  Ref<DesktopAdDriver> self(driver);
  driver->Later(kLoadDelay, [self, listener, chosen] {
    DesktopAdDriver* d = self.Get();
    if (!d) return;
    // Cleared before the listener is called, so the listener can ask for another load from inside
    // its callback.
    d->loadInFlight = false;
    if (chosen == AdOutcome::NoFill) {
      listener->OnError(kNoFillCode, "没有可展示的广告");
      return;
    }
    auto ad = std::make_shared<DesktopRewardVideoAd>(d, chosen);
    listener->OnRewardVideoAdLoad(ad);
    // The cached reports come at least a frame after the load report, which gives the game the ad
    // first. The lambda shares ownership of the ad until then, and a dispose in between cancels
    // both reports.
    d->Later(0, [listener, ad] {
      if (ad->disposed()) return;
      listener->OnRewardVideoCached();
      listener->OnRewardVideoCached(ad);
    });
  });
}

// ---------------------------------------------------------------- the clip

void DesktopAdDriver::Play(std::shared_ptr<DesktopRewardVideoAd> ad) {
  // The refused ad gets only OnVideoError, with no OnAdClose, and the clip already playing is
  // untouched. Its listener is looked up on delivery, so disposing of the ad first silences the
  // error.
  if (playing_) {
    // One screen, one clip: a second show while one plays is a play error.
    Later(0, [ad] {
      if (auto l = ad->interaction()) l->OnVideoError();
    });
    return;
  }
  playing_ = std::move(ad);
  // Taken once, at the show; a listener set on the ad later receives the callbacks but is not
  // recorded here.
  lastListener = playing_->interaction();
  elapsed_ = 0;
  ended_ = false;
  showPending_ = true;
  BuildScreen();
  Log::Info("本地激励视频: 开始播放");
}

void DesktopAdDriver::Stop(const DesktopRewardVideoAd* ad) {
  // Disposing of an ad that is not on screen must not take down the one that is.
  if (playing_.get() != ad) return;
  playing_.reset();
  CloseScreen();
}

void DesktopAdDriver::Notify(const std::function<void(RewardAdInteractionListener&)>& event) {
  if (!playing_) return;
  // Held for the call: the listener may dispose of the ad while it runs.
  std::shared_ptr<DesktopRewardVideoAd> ad = playing_;
  if (auto listener = ad->interaction()) event(*listener);
}

void DesktopAdDriver::Update() {
  if (!playing_) return;
  // The frame that reports the show adds no time, so the clip's clock starts on the following
  // frame.
  if (showPending_) {
    showPending_ = false;
    Notify([](RewardAdInteractionListener& l) { l.OnAdShow(); });
    return;
  }
  const AdOutcome outcome = playing_->outcome();
  elapsed_ += Time::unscaledDeltaTime();
  if (!ended_) {
    // Scripted failure and skip are tested before the normal end. After a single long frame that
    // takes the clock from 0 to 7 seconds, a Fail clip still fails and a Skip clip still skips,
    // and neither earns a reward.
    if (outcome == AdOutcome::Fail && elapsed_ >= DesktopAdSdk::kFailAfter) {
      Log::Warning("本地激励视频: 播放出错");
      Notify([](RewardAdInteractionListener& l) { l.OnVideoError(); });
      Close();
      return;
    }
    if (outcome == AdOutcome::Skip && elapsed_ >= DesktopAdSdk::kSkipAfter) {
      Skip();
      return;
    }
    if (elapsed_ >= DesktopAdSdk::kClipSeconds) {
      ended_ = true;
      Log::Info("本地激励视频: 播放完成");
      // The reward is a separate Notify, which looks at playing_ again: a listener that disposes
      // of the ad in OnVideoComplete therefore gets no OnRewardArrived.
      Notify([](RewardAdInteractionListener& l) { l.OnVideoComplete(); });
      Notify([](RewardAdInteractionListener& l) {
        l.OnRewardArrived(true, 0, RewardExtra{"奖励", 1});
      });
      // A callback may have disposed of the ad and closed the canvas, leaving nothing to animate.
      if (!playing_) return;
    }
  } else if (outcome == AdOutcome::Complete &&
             elapsed_ >= DesktopAdSdk::kClipSeconds + DesktopAdSdk::kScriptedCloseAfter) {
    Close();
    return;
  }
  Animate();
}

void DesktopAdDriver::OnCloseButton() {
  // Presses are ignored until the show has been reported, so OnAdClose cannot come before
  // OnAdShow. Between then and the skip time a press does nothing either.
  if (!playing_ || showPending_) return;
  if (ended_) {
    Close();
  } else if (elapsed_ >= DesktopAdSdk::kSkipAfter) {
    Skip();
  }
}

void DesktopAdDriver::OnBarClicked() {
  Notify([](RewardAdInteractionListener& l) { l.OnAdVideoBarClick(); });
}

void DesktopAdDriver::Skip() {
  Log::Info("本地激励视频: 已跳过");
  Notify([](RewardAdInteractionListener& l) { l.OnSkippedVideo(); });
  Close();
}

void DesktopAdDriver::Close() {
  // The ad is moved out and the canvas removed before OnAdClose runs, so a listener that shows the
  // next ad from that callback finds the driver idle and its new canvas is left alone. The local
  // pointer keeps the ad alive through the call.
  std::shared_ptr<DesktopRewardVideoAd> ad = std::move(playing_);
  CloseScreen();
  if (!ad) return;
  Log::Info("本地激励视频: 已关闭");
  if (auto listener = ad->interaction()) listener->OnAdClose();
}

void DesktopAdDriver::CloseScreen() {
  if (GameObject* c = canvas_.Get()) {
    // Destroy takes effect only at the end of the frame, so the canvas is switched off first to
    // disappear at once. The handle would still resolve until then, which is why it is reset
    // below.
    c->SetActive(false);
    Destroy(c);
  }
  canvas_.Reset();
}

// Both arguments are taken by value because the routine outlives the call that started it. A delay
// of zero or less still waits for a frame, so delivery is never immediate.
Routine DesktopAdDriver::DeliverLater(float seconds, std::function<void()> deliver) {
  if (seconds > 0)
    co_await WaitSecondsRealtime(seconds);
  else
    co_await WaitFrame();
  deliver();
}

void DesktopAdDriver::BuildScreen() {
  CloseScreen();
  if (!disc_) disc_ = DiscSprite();
  GameObject* root = GameObject::Create(DesktopAdSdk::kCanvasName);
  root->AddComponent<RectTransform>();
  DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = DesktopAdSdk::kSortingOrder;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  scaler->matchWidthOrHeight = 0.5f;
  root->AddComponent<GraphicRaycaster>();
  if (!EventSystem::current()) {
    GameObject* es = GameObject::Create("EventSystem");
    es->AddComponent<EventSystem>();
    es->AddComponent<StandaloneInputModule>();
  }
  canvas_ = root;
  // The button handlers capture this weak handle, so a click that arrives after the driver is gone
  // is ignored.
  Ref<DesktopAdDriver> self(this);

  // The picture: it takes every press, so nothing below reacts.
  GameObject* bg = Element("Video", root);
  Stretch(bg);
  background_ = Fill(bg, kSkyA);

  GameObject* sun = Element("Sun", bg);
  sun_ = Place(sun, {0.5f, 0.5f}, {0, 0}, {260, 260});
  Image* sunImage = Fill(sun, {1, 0.85f, 0.35f, 1});
  sunImage->sprite = disc_;
  // Decorations and labels do not take presses; they fall through to the picture, or to the button
  // a label sits on.
  sunImage->raycastTarget = false;

  for (int i = 0; i < 5; ++i) {
    GameObject* c = Element("Critter", bg);
    critters_[i] = Place(c, {0, 0}, {0, 0}, {kCritterSize, kCritterSize});
    Image* img = Fill(c, kCritterColors[i]);
    img->sprite = disc_;
    img->raycastTarget = false;
  }

  GameObject* title = Element("Title", bg);
  Place(title, {0.5f, 0.5f}, {0, 140}, {1400, 140});
  Label(title, "奇幻生态园", 110, Color::white(), TextAnchor::MiddleCenter, FontStyle::Bold)
      ->raycastTarget = false;
  GameObject* subtitle = Element("Subtitle", bg);
  Place(subtitle, {0.5f, 0.5f}, {0, 30}, {1400, 60});
  Label(subtitle, "养一片属于你的森林 · 免费试玩", 44, {0.9f, 0.95f, 1, 1},
        TextAnchor::MiddleCenter)
      ->raycastTarget = false;

  GameObject* tag = Element("AdTag", bg);
  Place(tag, {0, 1}, {70, -45}, {100, 50});
  Fill(tag, {0, 0, 0, 0.5f})->raycastTarget = false;
  GameObject* tagText = Element("Text", tag);
  Stretch(tagText);
  Label(tagText, "广告", 26, Color::white(), TextAnchor::MiddleCenter)->raycastTarget = false;

  GameObject* count = Element("Countdown", bg);
  Place(count, {1, 1}, {-330, -50}, {440, 60});
  Fill(count, {0, 0, 0, 0.5f})->raycastTarget = false;
  GameObject* countText = Element("Text", count);
  Stretch(countText);
  countdown_ = Label(countText, "", 28, Color::white(), TextAnchor::MiddleCenter);
  countdown_->raycastTarget = false;

  GameObject* close = Element("CloseButton", bg);
  Place(close, {1, 1}, {-60, -50}, {kButtonSize, 60});
  Image* closeImage = Fill(close, {0, 0, 0, 0.6f});
  auto* button = close->AddComponent<Button>();
  button->targetGraphic = closeImage;
  button->onClick.AddListener([self] {
    if (DesktopAdDriver* d = self.Get()) d->OnCloseButton();
  });
  closeButton_ = button;
  GameObject* closeText = Element("Text", close);
  Stretch(closeText);
  closeLabel_ = Label(closeText, "×", 30, {1, 1, 1, 0.4f}, TextAnchor::MiddleCenter);
  closeLabel_->raycastTarget = false;

  GameObject* bar = Element("DownloadBar", bg);
  Place(bar, {0.5f, 0}, {0, 120}, {560, 90});
  Image* barImage = Fill(bar, {0.2f, 0.7f, 0.35f, 1});
  auto* barButton = bar->AddComponent<Button>();
  barButton->targetGraphic = barImage;
  barButton->onClick.AddListener([self] {
    if (DesktopAdDriver* d = self.Get()) d->OnBarClicked();
  });
  GameObject* barText = Element("Text", bar);
  Stretch(barText);
  Label(barText, "立即试玩", 40, Color::white(), TextAnchor::MiddleCenter, FontStyle::Bold)
      ->raycastTarget = false;

  GameObject* track = Element("Progress", bg);
  RectTransform* trackRect = RectTransform::Of(track);
  trackRect->anchorMin = {0, 0};
  trackRect->anchorMax = {1, 0};
  trackRect->pivot = {0.5f, 0};
  trackRect->anchoredPosition = {0, 0};
  trackRect->sizeDelta = {0, 12};
  Fill(track, {1, 1, 1, 0.2f})->raycastTarget = false;
  GameObject* fill = Element("Fill", track);
  RectTransform* fillRect = RectTransform::Of(fill);
  fillRect->anchorMin = {0, 0};
  // Both anchors sit on the track's left edge, so the bar's width is exactly sizeDelta.x, which
  // Animate sets each frame.
  fillRect->anchorMax = {0, 1};
  fillRect->pivot = {0, 0.5f};
  fillRect->anchoredPosition = {0, 0};
  fillRect->sizeDelta = {0, 0};
  Fill(fill, {1, 0.85f, 0.35f, 1})->raycastTarget = false;
  progressFill_ = fillRect;

  // Puts everything in its time-zero position and disables the close button now, rather than
  // leaving the default layout until the first animated frame.
  Animate();
}

// Derives the whole picture from elapsed_ and ended_, keeping no animation state of its own. Each
// handle is resolved again on use, and a missing element is skipped.
void DesktopAdDriver::Animate() {
  GameObject* root = canvas_.Get();
  if (!root) return;
  const float t = elapsed_;
  const float clip = DesktopAdSdk::kClipSeconds;
  // Capped at 1 because the clock runs on past the clip's end, which leaves the sun and the
  // progress bar at their final positions.
  const float progress = std::min(t / clip, 1.0f);
  if (Image* bg = background_.Get())
    bg->color = Lerp(kSkyA, kSkyB, 0.5f + 0.5f * std::sin(t * 0.9f));
  RectTransform* canvasRect = RectTransform::Of(root);
  const float width = canvasRect ? canvasRect->rect().width : 1920;
  const float height = canvasRect ? canvasRect->rect().height : 1080;
  if (RectTransform* sun = sun_.Get())
    sun->anchoredPosition = {(progress - 0.5f) * width * 0.7f,
                             height * 0.22f + std::sin(progress * 3.14159f) * height * 0.1f};
  for (int i = 0; i < 5; ++i) {
    RectTransform* c = critters_[i].Get();
    if (!c) continue;
    // The lap includes one critter width, so x wraps from just past the right edge to -60. The
    // five start a fifth of a lap apart: on a 1920-wide canvas critter 1 begins at 408 - 60 = 348.
    const float span = width + kCritterSize;
    const float x =
        std::fmod(t * kCritterSpeed + static_cast<float>(i) * span / 5, span) - kCritterSize / 2;
    const float hop = std::fabs(std::sin(t * 4 + static_cast<float>(i) * 1.3f)) * kCritterHop;
    c->anchoredPosition = {x, 200 + hop};
  }
  if (RectTransform* fill = progressFill_.Get()) fill->sizeDelta = {width * progress, 0};

  // Rounds up, so 2.3 seconds in shows 4. The small subtraction absorbs error in the summed clock:
  // at 0.99999 the remainder 5.00001 would otherwise still show 6 instead of 5.
  std::string count =
      ended_ ? std::string("奖励已获得")
             : fmt::format("{0} 秒后可获得奖励", static_cast<int>(std::ceil(clip - t - 1e-4f)));
  if (Text* label = countdown_.Get(); label && label->text != count) label->text = count;
  const bool canSkip = !ended_ && t >= DesktopAdSdk::kSkipAfter;
  const char* closeText = ended_ ? "关闭" : canSkip ? "跳过" : "×";
  // The colour can be set together with the text because the label changes exactly when the button
  // becomes usable or the clip ends; BuildScreen's initial faded "×" already matches the first
  // state.
  if (Text* label = closeLabel_.Get(); label && label->text != closeText) {
    label->text = closeText;
    label->color = ended_ || canSkip ? Color::white() : Color{1, 1, 1, 0.4f};
  }
  if (Button* b = closeButton_.Get(); b && b->interactable() != (ended_ || canSkip))
    b->SetInteractable(ended_ || canSkip);
}

}  // namespace vd
