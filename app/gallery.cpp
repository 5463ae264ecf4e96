/*
 * Builds one UI scene in code. BuildGallery creates the canvas and its titled panels, and fills
 * them through small helpers that each create one control under a parent and return its component,
 * so the caller can restyle it, lock it or attach a listener. Listeners write into labels made
 * earlier in the same build, so a label has to exist before the control that reports to it.
 * RegisterGalleryScene ties the builder to the scene name, and the scene must be registered before
 * it is loaded by that name.
 */
#include "gallery.h"

#include <fmt/format.h>

#include <string>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/mask.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "simulation/world_camera.h"
#include "ui_common/ui_common.h"

namespace vd {
namespace {

// Creates a titled panel and returns it as the parent for its controls. The title bar is a child
// of the panel, so controls placed from the panel's top edge must leave room for its 44 units.
GameObject* Section(GameObject* parent, std::string name, std::string_view title, Vector2 topLeft,
                    Vector2 size) {
  GameObject* s = UI::CreateObject(std::move(name), parent);
  auto* rt = RectTransform::Of(s);
  // Both anchors sit on the parent's top-left corner, so sizeDelta below is the panel's full size
  // and not a difference from the parent's.
  rt->anchorMin = rt->anchorMax = {0, 1};
  rt->pivot = {0, 1};
  // Callers give y downward from the top, while anchored positions grow upward, hence the sign: a
  // topLeft of {30, 90} becomes {30, -90}.
  rt->anchoredPosition = {topLeft.x, -topLeft.y};
  rt->sizeDelta = size;
  UI::AddImage(s, UIColors::ContentPanel);
  UI::AddShadow(s, {0, 0, 0, 0.15f}, {4, -4});
  GameObject* bar = UI::CreateObject("TitleBar", s);
  UI::SetTopBar(bar, 44, 22);
  UI::AddImage(bar, UIColors::TitleBar);
  UI::CreateLabel(bar, "Title", title, 24, UIColors::Title, TextAnchor::MiddleCenter,
                  FontStyle::Bold);
  return s;
}

// Returns the text component and not its object, so callers can set the style or line spacing and
// capture it in listeners. The name is the object's, by which a path finds it, and is independent
// of the text shown.
Text* Label(GameObject* parent, std::string name, std::string_view text, Vector2 anchor,
            Vector2 pos, Vector2 size, int fontSize = 20, Color color = UIColors::BodyText,
            TextAnchor align = TextAnchor::MiddleLeft) {
  GameObject* go = UI::CreateObject(std::move(name), parent);
  UI::SetAnchored(go, anchor, pos, size);
  return UI::CreateSafeTextComponent(go, text, fontSize, color, align);
}

// CreateMenuButton takes no object name, so the button is renamed after it is made. The names keep
// buttons with similar labels apart in object paths.
Button* MenuButton(GameObject* parent, std::string name, std::string_view label, Vector2 anchor,
                   Vector2 pos, Vector2 size, Color color) {
  Button* b = UI::CreateMenuButton(parent, label, anchor, pos, size, color);
  b->gameObject()->SetName(std::move(name));
  return b;
}

// Builds a row with a caption on the left and the switch on the right. The given name goes to the
// row, while the returned component sits on its child, so the path of the switch is
// "MusicOption/Toggle". A negative y lies below the parent's top edge.
Toggle* MakeToggle(GameObject* parent, std::string name, std::string_view label, float y, bool on) {
  GameObject* row = UI::CreateObject(std::move(name), parent);
  UI::SetAnchored(row, {0.5f, 1}, {0, y}, {520, 50});
  Label(row, "Name", label, {0, 0.5f}, {150, 0}, {280, 40}, 22);
  GameObject* tg = UI::CreateObject("Toggle", row);
  UI::SetAnchored(tg, {1, 0.5f}, {-60, 0}, {90, 44});
  GameObject* bg = UI::CreateObject("Background", tg);
  UI::SetStretched(bg);
  Image* bgImage = UI::AddImage(bg, {0.3f, 0.3f, 0.3f, 1});
  GameObject* check = UI::CreateObject("Checkmark", bg);
  UI::SetAnchored(check, {0.5f, 0.5f}, {0, 0}, {36, 36});
  Image* checkImage = UI::AddImage(check, {0, 1, 0, 1});
  auto* t = tg->AddComponent<Toggle>();
  t->targetGraphic = bgImage;
  t->graphic = checkImage;
  // Sets the first state without raising onValueChanged. A label that mirrors the toggle must
  // therefore start with the matching text itself.
  t->SetIsOnWithoutNotify(on);
  return t;
}

// Builds a row with a slider from 0 to 100 and a number beside it in the fill colour. The number
// label is also handed out through valueLabel when that is not null. The returned component sits
// on the row's child "Slider".
Slider* MakeSlider(GameObject* parent, std::string name, float y, float value, Color fill,
                   Text** valueLabel) {
  GameObject* row = UI::CreateObject(std::move(name), parent);
  UI::SetAnchored(row, {0.5f, 1}, {0, y}, {520, 50});
  GameObject* sgo = UI::CreateObject("Slider", row);
  UI::SetAnchored(sgo, {0, 0.5f}, {190, 0}, {360, 30});
  GameObject* bg = UI::CreateObject("Background", sgo);
  UI::SetStretched(bg, 0, 0, 8, 8);
  UI::AddImage(bg, {0.8f, 0.8f, 0.8f, 1});
  GameObject* fillArea = UI::CreateObject("Fill Area", sgo);
  // The fill area and the handle's slide area below are both inset by 5 at the left and right, so
  // the end of the fill and the handle travel over the same span.
  UI::SetStretched(fillArea, 5, 5, 8, 8);
  GameObject* fillGo = UI::CreateObject("Fill", fillArea);
  UI::SetStretched(fillGo);
  UI::AddImage(fillGo, fill);
  GameObject* area = UI::CreateObject("Handle Slide Area", sgo);
  UI::SetStretched(area, 5, 5);
  GameObject* handle = UI::CreateObject("Handle", area);
  auto* hrt = UI::SetStretched(handle);
  // On stretched anchors sizeDelta is added to the span between them: 0 keeps the handle as high
  // as its area, and 20 gives it a width of its own.
  hrt->sizeDelta = {20, 0};
  Image* handleImage = UI::AddImage(handle, Color::white());
  UI::AddOutline(handle, {0.2f, 0.2f, 0.2f, 0.5f}, {1, 1});
  auto* s = sgo->AddComponent<Slider>();
  s->targetGraphic = handleImage;
  s->fillRect = RectTransform::Of(fillGo);
  s->handleRect = hrt;
  // The maximum and the whole-number rule are in place before the value goes in, so a start value
  // such as 35 is taken against 100 and not against the default maximum.
  s->SetMaxValue(100);
  s->wholeNumbers = true;
  s->SetValueWithoutNotify(value);
  // The first number is written here because the value was set without a notification. The
  // listener below rounds to whole numbers and this format does not, so pass whole start values:
  // 35 shows "35", but 35.5 would show "35.5" until the first change.
  Text* label = Label(row, "Value", fmt::format("{0}", value), {1, 0.5f}, {-50, 0}, {90, 40}, 24,
                      fill, TextAnchor::MiddleCenter);
  label->fontStyle = FontStyle::Bold;
  // The listener holds a plain pointer to the label. Label and slider are children of the same
  // row, so they go away together when the row is destroyed.
  s->onValueChanged.AddListener([label](float v) { label->text = fmt::format("{0:.0f}", v); });
  if (valueLabel) *valueLabel = label;
  return s;
}

// Builds a framed input field with separate text objects for the typed text and the placeholder.
// The limit is set before the first text, which goes in last, once the field has all its parts,
// and raises no change event.
InputField* MakeInput(GameObject* parent, std::string name, float y, std::string_view text,
                      int limit) {
  GameObject* go = UI::CreateObject(std::move(name), parent);
  UI::SetAnchored(go, {0.5f, 1}, {0, y}, {520, 50});
  UI::AddImage(go, {0.98f, 0.98f, 0.98f, 1});
  UI::AddShadow(go, {0, 0, 0, 0.08f}, {2, -2});
  UI::AddOutline(go, {0.2f, 0.6f, 0.9f, 0.3f}, {1, 1});
  GameObject* tgo = UI::CreateObject("Text", go);
  UI::SetStretched(tgo, 10, 10);
  Text* t = UI::CreateSafeTextComponent(tgo, "", 24, UIColors::BodyText, TextAnchor::MiddleLeft);
  GameObject* pgo = UI::CreateObject("Placeholder", go);
  UI::SetStretched(pgo, 10, 10);
  Text* p = UI::CreateSafeTextComponent(pgo, "请输入世界名称", 24, Color{0.5f, 0.5f, 0.5f, 0.7f},
                                        TextAnchor::MiddleLeft);
  auto* f = go->AddComponent<InputField>();
  f->textComponent = t;
  f->placeholder = p;
  f->characterLimit = limit;
  f->SetTextWithoutNotify(text);
  return f;
}

// The panels form three columns 600 wide at x = 30, 660 and 1290, with gaps of 30. Two panels
// share each column with a gap of 20 and end at 1050: 90 + 330 + 20 + 610 on the left, for
// example. When one panel grows, its neighbour must shrink or move.
void BuildGallery() {
  // A camera that already exists is kept with its own background colour; the dark one here belongs
  // to a camera made for this scene.
  if (!Camera::main()) WorldCamera::CreateMain()->backgroundColor = {0.1f, 0.12f, 0.15f, 1};
  UI::EnsureEventSystem();
  Canvas* canvas = UI::CreateCanvas("Canvas", 0, 0.5f);
  GameObject* root = canvas->gameObject();
  GameObject* bg = UI::CreateObject("Background", root);
  UI::SetStretched(bg);
  UI::AddImage(bg, {0.92f, 0.94f, 0.96f, 1});

  GameObject* header = UI::CreateObject("Header", root);
  UI::SetTopBar(header, 70, 35);
  UI::AddImage(header, UIColors::TitleBar);
  UI::CreateLabel(header, "Title", "🎨 控件画廊 UI Gallery", 36, UIColors::Title,
                  TextAnchor::MiddleCenter, FontStyle::Bold);

  // Buttons in their four states, and one that counts clicks.
  GameObject* buttons = Section(root, "Buttons", "按钮 Buttons", {30, 90}, {600, 330});
  const Color green = UIColors::ConfirmButton, blue{0.2f, 0.6f, 0.9f, 1};
  MenuButton(buttons, "NormalButton", "普通", {0.5f, 1}, {-145, -100}, {250, 60}, green);
  MenuButton(buttons, "HighlightedButton", "高亮", {0.5f, 1}, {145, -100}, {250, 60}, green)
      ->PreviewState(SelectionState::Highlighted);
  MenuButton(buttons, "PressedButton", "按下", {0.5f, 1}, {-145, -180}, {250, 60}, green)
      ->PreviewState(SelectionState::Pressed);
  MenuButton(buttons, "DisabledButton", "禁用", {0.5f, 1}, {145, -180}, {250, 60}, green)
      ->SetInteractable(false);
  Button* click = MenuButton(buttons, "ClickButton", "点击我 👆", {0.5f, 1}, {-145, -270},
                             {250, 60}, blue);
  // This label serves two sources: the click button here and the start buttons of the list rows
  // further down, which replace its text.
  Text* count = Label(buttons, "ClickCount", "点击次数: 0", {0.5f, 1}, {145, -270}, {250, 60}, 24,
                      UIColors::BodyText, TextAnchor::MiddleCenter);
  // The counter must outlive this function, so the listener shares ownership of it. A list row
  // overwrites the label but not the counter: after three clicks and a row's button, the next
  // click shows 4.
  auto clicks = std::make_shared<int>(0);
  click->onClick.AddListener([count, clicks] { count->text = fmt::format("点击次数: {0}", ++*clicks); });

  // Toggles and sliders.
  GameObject* toggles = Section(root, "Toggles", "开关与滑块 Toggles & Sliders", {30, 440},
                                {600, 610});
  // Created before the music toggle so that its listener can capture it. The text has to agree
  // with that toggle's start state, which is on.
  Text* toggleState = Label(toggles, "ToggleState", "背景音乐: 开", {0.5f, 1}, {0, -275},
                            {520, 36}, 20, {0.4f, 0.4f, 0.4f, 1}, TextAnchor::MiddleCenter);
  MakeToggle(toggles, "MusicOption", "背景音乐 🎵", -80, true)
      ->onValueChanged.AddListener(
          [toggleState](bool on) { toggleState->text = on ? "背景音乐: 开" : "背景音乐: 关"; });
  MakeToggle(toggles, "SoundOption", "音效 (关)", -140, false);
  MakeToggle(toggles, "LockedOption", "通知 (禁用)", -200, true)->SetInteractable(false);
  // The start values cover both ends of the range and two points between: 0, 35, 100, and 60 on
  // the locked slider.
  MakeSlider(toggles, "RedSlider", -340, 0, {0.9f, 0.3f, 0.3f, 1}, nullptr);
  MakeSlider(toggles, "GreenSlider", -410, 35, {0.3f, 0.8f, 0.3f, 1}, nullptr);
  MakeSlider(toggles, "YellowSlider", -480, 100, {0.9f, 0.9f, 0.3f, 1}, nullptr);
  MakeSlider(toggles, "LockedSlider", -550, 60, {0.4f, 0.7f, 0.4f, 1}, nullptr)
      ->SetInteractable(false);

  // Input fields: placeholder, text with emoji, focused with a selection.
  GameObject* inputs = Section(root, "Inputs", "输入框 Input fields", {660, 90}, {600, 300});
  MakeInput(inputs, "EmptyInput", -90, "", 0);
  MakeInput(inputs, "FilledInput", -160, "我的第一个世界 🌍", 0);
  // The text has nine characters, six Chinese, a space and two Latin letters, so one more can be
  // typed before the limit of 10.
  InputField* focused = MakeInput(inputs, "LimitedInput", -230, "最多十个字符 ok", 10);
  // Selecting the field's object gives it the focus. Without a current event system the gallery is
  // still complete, but no field is focused.
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(focused->gameObject());

  // Texts: alignment grid, rich text, wrapping, effects.
  GameObject* texts = Section(root, "Texts", "文字 Texts", {660, 410}, {600, 640});
  // The names follow the order of the TextAnchor values, because the loop casts its index to that
  // type. Reordering one without the other puts the wrong name on a cell.
  const char* names[9] = {"左上", "上中", "右上", "左中", "居中", "右中", "左下", "下中", "右下"};
  for (int i = 0; i < 9; ++i) {
    GameObject* cell = UI::CreateObject(fmt::format("Align{0}", i), texts);
    // The remainder picks the column and the quotient the row: i = 5 gives column 2 and row 1, so
    // x = 180 and y = -157. Steps of 180 and 62 against cells of 170 by 56 leave gaps of 10 and 6.
    UI::SetAnchored(cell, {0.5f, 1}, {-180.0f + 180.0f * (i % 3), -95.0f - 62.0f * (i / 3)},
                    {170, 56});
    UI::AddImage(cell, {0.85f, 0.88f, 0.92f, 1});
    UI::CreateLabel(cell, "Text", names[i], 18, UIColors::BodyText, static_cast<TextAnchor>(i));
  }
  // Besides well-formed tags the text holds a colour with an alpha of 80 hexadecimal, about half,
  // and ends in a tag with an unknown colour name that is never closed, to show how malformed
  // markup is drawn.
  Text* rich = Label(texts, "RichText",
                     "<color=#2A5490><size=24><b>钻石商店</b></size></color> 每次可获得 "
                     "<color=#F7DC6F><b>100 钻石</b></color> <color=red>红</color>"
                     "<color=#00AA0080>半透明</color> <b>粗体</b> <size=14>小字</size> "
                     "<b>坏标签<color=nope></b>",
                     {0.5f, 1}, {0, -330}, {540, 70}, 20);
  rich->lineSpacing = 1.2f;
  Label(texts, "WrapText",
        "长段中文会在任何地方换行，而 English words wrap only at spaces，标点不会出现在行首。"
        "Emoji 🌍🏪⚙️📊❓💎🏆📝 stay whole.",
        {0.5f, 1}, {0, -440}, {540, 120}, 20, UIColors::BodyText, TextAnchor::UpperLeft)
      ->lineSpacing = 1.3f;
  Text* shadowText = Label(texts, "ShadowText", "🌍 选择世界", {0.5f, 1}, {-135, -555},
                           {260, 60}, 36, {0.15f, 0.15f, 0.15f, 1}, TextAnchor::MiddleCenter);
  shadowText->fontStyle = FontStyle::Bold;
  UI::AddShadow(shadowText->gameObject(), {0, 0, 0, 0.3f}, {2, -2});
  Text* outlineText = Label(texts, "OutlineText", "描边 Outline", {0.5f, 1}, {135, -555},
                            {260, 60}, 32, Color::white(), TextAnchor::MiddleCenter);
  outlineText->fontStyle = FontStyle::Bold;
  UI::AddOutline(outlineText->gameObject(), {0.2f, 0.4f, 0.8f, 1}, {2, 2});

  // A clipped scroll list laid out by groups, and a half-transparent group.
  GameObject* lists = Section(root, "Lists", "滚动列表 Scroll & layout", {1290, 90}, {600, 700});
  GameObject* area = UI::CreateObject("ScrollArea", lists);
  // The inset of 64 is the title bar's 44 plus the same margin of 20 as on the other sides.
  UI::SetStretched(area, 20, 20, 20, 64);
  UI::AddImage(area, {0.9f, 0.9f, 0.9f, 1});
  UI::VerticalScrollList list = UI::AddVerticalScrollList(area);
  // The rows set their own height of 80 below; the column layout must not control it.
  list.layout->childControlHeight = false;
  GameObject* content = list.content->gameObject();
  // Twelve rows of 80 need at least 960 units, more than the panel's 700, so the list has
  // something to scroll.
  for (int i = 1; i <= 12; ++i) {
    GameObject* row = UI::CreateObject(fmt::format("WorldItem_{0}", i), content);
    RectTransform::Of(row)->sizeDelta = {0, 80};
    UI::AddImage(row, i % 2 ? Color{0.85f, 0.85f, 0.85f, 1} : Color{0.8f, 0.85f, 0.9f, 1});
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->padding = {20, 20, 10, 10};
    h->spacing = 20;
    // The children keep the widths they are given. Paddings of 20 and 20, the text's 330, a
    // spacing of 20 and the button's 150 add up to 540, which fits the 560 left between the area's
    // side margins.
    h->childControlWidth = false;
    h->childForceExpandWidth = false;
    h->childAlignment = TextAnchor::MiddleLeft;
    GameObject* info = UI::CreateObject("Info", row);
    RectTransform::Of(info)->sizeDelta = {330, 60};
    UI::CreateSafeTextComponent(info, fmt::format("世界 {0} 🌱 大小: 20x20", i), 22,
                                UIColors::BodyText, TextAnchor::MiddleLeft);
    Button* enter = UI::CreateButton(row, "开始游戏Button", "开始游戏", {0, 0}, {0, 0},
                                     {150, 40}, UIColors::ConfirmButton);
    // The row number is captured by value, so each button keeps its own number after the loop has
    // moved on.
    enter->onClick.AddListener([count, i] { count->text = fmt::format("进入世界 {0}", i); });
  }
  GameObject* faded = Section(root, "Faded", "半透明组 Group alpha 0.5", {1290, 810}, {600, 240});
  // The group sits on the panel itself, so its title bar and button fade along with the
  // background.
  faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
  MenuButton(faded, "FadedButton", "💎 钻石: 100", {0.5f, 0.5f}, {0, -20}, {300, 70},
             UIColors::CancelButton);
}

}  // namespace

// Only ties the builder to the name; main calls this on a normal game start too, where the gallery
// is never loaded.
void RegisterGalleryScene() { SceneManager::Register(kGallerySceneName, BuildGallery); }

}  // namespace vd
