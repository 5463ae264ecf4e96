#include "ui_common/message_display.h"

#include <string>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/text.h"
#include "simulation/simulation_context.h"
#include "ui_common/main_screen_layout.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

// The registered toast display and the cached standard font, kept in the
// game's context so the one reset forgets them.
struct ToastState {
  Ref<MessageDisplay> instance;
  std::shared_ptr<Font> standardFont;
};

ToastState& State() { return ContextState<ToastState>(); }

// A one-line strip is 30 high; a message of more lines (line breaks, or a
// line too long for the strip) grows it, line by line, by the text's own
// height plus kTextPadding above and below.
constexpr float kMessageHeight = 30;
constexpr int kTextPadding = 2;  // one line of 18 is 26 high: 30 in all
constexpr int kTextInset = 20;   // left and right
constexpr float kStackSpacing = 5;
constexpr float kVisibleShare = 0.7f;
// The column's lowest toast keeps this far above the HUD's bottom row of
// buttons; the canvas is a 1920-wide one, so a screen wider than 16:9 is
// less high and would otherwise bring the column down over the buttons.
constexpr float kAboveBottomRow = 10;
constexpr const char* kBottomRowButton = "DetailsButton";

// The toast's own font: the system "Arial" at 18, else the built-in fonts.
std::shared_ptr<Font> ToastFont() {
  if (auto f = Font::CreateDynamicFontFromOSFont("Arial", 18)) return f;
  if (auto f = Font::GetBuiltinResource("Arial.ttf")) return f;
  return Font::GetBuiltinResource("LegacyRuntime.ttf");
}

}  // namespace

MessageDisplay* MessageDisplay::Instance() { return State().instance.Get(); }

void MessageDisplay::Awake() { State().instance = this; }

void MessageDisplay::Start() {
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) return;  // no HUD: every toast is dropped
  GameObject* column = UI::CreateObject("MessageContainer", canvas);
  column->AddComponent<StaysOnTop>();  // a toast answers what is done in a panel
  RectTransform* rt = RectTransform::Of(column);
  rt->anchorMin = {0.5f, 0.2f};
  rt->anchorMax = {0.5f, 0.4f};
  rt->sizeDelta = {600, 200};
  rt->anchoredPosition = {0, 0};
  auto* layout = column->AddComponent<VerticalLayoutGroup>();
  layout->spacing = kStackSpacing;
  layout->childAlignment = TextAnchor::LowerCenter;
  layout->childControlWidth = true;
  layout->childControlHeight = true;  // each strip as high as its lines
  layout->childForceExpandWidth = true;
  layout->childForceExpandHeight = false;
  if (Transform* row = canvas->transform().Find(kBottomRowButton)) {
    auto* clear = column->AddComponent<KeepClearOf>();
    clear->other = row->gameObject();
    clear->vertical = true;
    clear->side = 1;
    clear->gap = kAboveBottomRow;
  }
  messageContainer = column;
}

void MessageDisplay::ShowMessage(std::string_view message, Color color, float duration) {
  GameObject* column = messageContainer.Get();
  if (!column) return;
  // Above whatever was opened on the HUD canvas since the column was made
  // (the world shop and its mask, the attribute panel), so a panel's own
  // news is not dimmed behind it.
  column->transform().SetAsLastSibling();
  GameObject* strip = UI::CreateObject("Message", column);
  RectTransform::Of(strip)->sizeDelta = {0, kMessageHeight};
  // A toast only tells: presses go through it to what lies below.
  UI::AddImage(strip, {0, 0, 0, 0.7f})->raycastTarget = false;
  strip->AddComponent<CanvasGroup>()->alpha = 1;
  auto* size = strip->AddComponent<LayoutElement>();
  size->minHeightValue = kMessageHeight;
  size->flexibleHeightValue = 0;  // its lines' height, never the column's spare room
  auto* fit = strip->AddComponent<VerticalLayoutGroup>();
  fit->padding = {kTextInset, kTextInset, kTextPadding, kTextPadding};
  fit->childAlignment = TextAnchor::MiddleCenter;
  fit->childControlWidth = fit->childControlHeight = true;
  fit->childForceExpandWidth = fit->childForceExpandHeight = true;
  GameObject* textGo = UI::CreateObject("Text", strip);
  auto* text = textGo->AddComponent<Text>();
  text->text = std::string(message);
  text->font = ToastFont();
  text->fontSize = 18;
  text->color = color;
  text->alignment = TextAnchor::MiddleCenter;
  text->raycastTarget = false;
  StartCoroutine(FadeOut(Ref<GameObject>(strip), duration));
}

Routine MessageDisplay::FadeOut(Ref<GameObject> message, float duration) {
  co_await WaitSeconds(duration * kVisibleShare);
  const float fadeTime = duration * (1 - kVisibleShare);
  float elapsed = 0;
  while (true) {
    GameObject* strip = message.Get();
    if (!strip) co_return;  // gone with its canvas
    if (!(elapsed < fadeTime)) {
      Destroy(strip);
      co_return;
    }
    if (auto* group = strip->GetComponent<CanvasGroup>()) group->alpha = 1 - elapsed / fadeTime;
    co_await WaitFrame();
    elapsed += Time::deltaTime();
  }
}

void MessageDisplay::ShowWith(std::string_view message, Color color) {
  if (MessageDisplay* d = Instance()) d->ShowMessage(message, color, kDefaultDuration);
}
void MessageDisplay::Show(std::string_view message) { ShowWith(message, kWhite); }
void MessageDisplay::ShowSuccess(std::string_view message) { ShowWith(message, kSuccess); }
void MessageDisplay::ShowWarning(std::string_view message) { ShowWith(message, kWarning); }
void MessageDisplay::ShowError(std::string_view message) { ShowWith(message, kError); }

namespace FontManager {

std::shared_ptr<Font> GetStandardFont() {
  ToastState& s = State();
  if (s.standardFont) return s.standardFont;
  if (auto f = Font::GetBuiltinResource("LegacyRuntime.ttf")) {
    Log::Info("使用内置运行时字体");
    return s.standardFont = f;
  }
  if (auto f = Font::GetBuiltinResource("Arial.ttf")) {
    Log::Info("使用Arial字体");
    return s.standardFont = f;
  }
  if (auto f = Font::CreateDynamicFontFromOSFont("Arial", 14)) {
    Log::Info("使用系统Arial字体");
    return s.standardFont = f;
  }
  Log::Error("无法获取任何标准字体！");
  return nullptr;
}

void ClearCache() {
  State().standardFont.reset();
  Log::Info("字体缓存已清理");
}

}  // namespace FontManager
}  // namespace vd
