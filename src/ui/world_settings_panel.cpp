/*
 * Builds a modal panel with four sliders for a world's starting creatures and trees, and hands the
 * chosen numbers to its owner through callbacks. Start creates the widgets; each slider keeps the
 * number beside it up to date, and the start button reads the sliders back as whole numbers.
 * Either button calls its callback, if one is set, and then closes the panel for good by
 * destroying it together with its canvas. A panel therefore gives one answer, and the owner has to
 * set the callbacks before a button is pressed.
 */
#include "ui/world_settings_panel.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/control_builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "ui_common/ui_common.h"

namespace vd {
namespace {

// A slider that no longer exists counts as 0.
int WholeValue(const Ref<Slider>& s) {
  const Slider* slider = s.Get();
  // Halves to even, though the sliders hold whole numbers anyway.
  return slider ? static_cast<int>(std::nearbyint(slider->value())) : 0;
}

}  // namespace

void WorldSettingsPanel::Show() { gameObject()->SetActive(true); }
void WorldSettingsPanel::Hide() { gameObject()->SetActive(false); }

void WorldSettingsPanel::Start() {
  // A canvas assigned before Start is used as it is; otherwise the panel makes its own. Close
  // destroys either one, so a canvas handed in should hold nothing that must outlive the panel.
  if (!canvas.Get()) canvas = UI::CreateCanvas("SettingsCanvas", 100, 0);
  UI::EnsureEventSystem();
  GameObject* root = canvas.Get()->gameObject();

  GameObject* background = UI::CreateObject("Background", root);
  UI::SetStretched(background);
  UI::AddImage(background, {0, 0, 0, 0.5f});

  GameObject* panel = UI::CreateObject("SettingsPanel", root);
  UI::SetAnchored(panel, {0.5f, 0.5f}, {0, 0}, {700, 550});
  UI::AddImage(panel, {0.85f, 0.85f, 0.85f, 1});
  GameObject* bar = UI::CreateObject("TitleBar", panel);
  UI::SetTopBar(bar, 80, 40);
  UI::AddImage(bar, UIColors::TitleBar);
  GameObject* title = UI::CreateObject("Title", bar);
  UI::SetStretched(title);
  UI::CreateSafeTextComponent(title, "初始化世界", 32, Color::white(), TextAnchor::MiddleCenter,
                              FontStyle::Bold);
  GameObject* subtitle = UI::CreateObject("Subtitle", panel);
  UI::SetAnchored(subtitle, {0.5f, 1}, {0, -110}, {600, 30});
  UI::CreateSafeTextComponent(subtitle, "设置初始生物和树木数量", 20, Color{0.4f, 0.4f, 0.4f, 1});

  GameObject* sliders = UI::CreateObject("SlidersContainer", panel);
  UI::SetAnchored(sliders, {0.5f, 0.5f}, {0, -20}, {600, 300});
  // Rows are 60 apart and 50 tall, from 80 down to -100, so the lowest ends at -125, inside the
  // container's 150. The three creature rows share one maximum, but it applies to each slider
  // separately, not to their sum.
  Row red = CreateSliderRow(sliders, "红色生物", 80, defaultRedCreatureCount, maxCreatureCount,
                            {0.9f, 0.3f, 0.3f, 1});
  Row green = CreateSliderRow(sliders, "绿色生物", 20, defaultGreenCreatureCount,
                              maxCreatureCount, {0.3f, 0.8f, 0.3f, 1});
  Row yellow = CreateSliderRow(sliders, "黄色生物", -40, defaultYellowCreatureCount,
                               maxCreatureCount, {0.9f, 0.9f, 0.3f, 1});
  Row trees = CreateSliderRow(sliders, "树木数量", -100, defaultTreeCount, maxTreeCount,
                              {0.4f, 0.7f, 0.4f, 1});
  redCreatureSlider = red.slider;
  greenCreatureSlider = green.slider;
  yellowCreatureSlider = yellow.slider;
  treeCountSlider = trees.slider;
  redCreatureText = red.value;
  greenCreatureText = green.value;
  yellowCreatureText = yellow.value;
  treeCountText = trees.value;

  GameObject* buttons = UI::CreateObject("ButtonContainer", panel);
  UI::SetAnchored(buttons, {0.5f, 0}, {0, 40}, {400, 60});
  // The buttons sit on the canvas, which can be a different object from the panel, so their
  // handlers check that the panel still exists.
  Ref<WorldSettingsPanel> self(this);
  auto button = [&](const char* label, float x, Color color) {
    return UI::CreateButton(buttons, std::string(label) + "Button", label, {0.5f, 0.5f}, {x, 0},
                            {150, 50}, color, 20, FontStyle::Bold);
  };
  startButton = button("开始游戏", -100, UIColors::ConfirmButton);
  startButton.Get()->onClick.AddListener([self] {
    if (WorldSettingsPanel* p = self.Get()) p->OnStartButtonClicked();
  });
  cancelButton = button("取消", 100, UIColors::CancelButton);
  // The same mark the create-world dialog uses: it makes the back key press "取消".
  ModalPanel::Mark(panel, cancelButton.Get());
  cancelButton.Get()->onClick.AddListener([self] {
    if (WorldSettingsPanel* p = self.Get()) p->OnCancelButtonClicked();
  });

  // The first numbers are written by hand: the rows start with empty text, and their listeners are
  // attached only after the sliders have received their initial values.
  red.value->text = fmt::format("{0}", defaultRedCreatureCount);
  green.value->text = fmt::format("{0}", defaultGreenCreatureCount);
  yellow.value->text = fmt::format("{0}", defaultYellowCreatureCount);
  trees.value->text = fmt::format("{0}", defaultTreeCount);
}

// Makes a label, a slider from 0 to `maximum` and a number in the slider's colour. The number
// stays empty until the slider moves or the caller fills it in.
WorldSettingsPanel::Row WorldSettingsPanel::CreateSliderRow(GameObject* container,
                                                            const char* label, float y,
                                                            int initial, int maximum,
                                                            Color theme) {
  GameObject* row = UI::CreateObject(std::string(label) + "Group", container);
  UI::SetAnchored(row, {0.5f, 0.5f}, {0, y}, {500, 50});

  GameObject* labelGo = UI::CreateObject("Label", row);
  UI::SetAnchored(labelGo, {0, 0.5f}, {60, 0}, {120, 40});
  UI::CreateSafeTextComponent(labelGo, label, 20, Color{0.3f, 0.3f, 0.3f, 1},
                              TextAnchor::MiddleLeft);

  GameObject* valueGo = UI::CreateObject("Value", row);
  UI::SetAnchored(valueGo, {1, 0.5f}, {-30, 0}, {60, 40});
  Text* value = UI::CreateSafeTextComponent(valueGo, "", 24, theme, TextAnchor::MiddleCenter,
                                            FontStyle::Bold);

  GameObject* go = UI::CreateObject("Slider", row);
  UI::SetAnchored(go, {0.5f, 0.5f}, {0, 0}, {250, 30});
  UIControls::SliderLook look;
  look.fill = theme;
  look.handleSize = {20, 20};
  look.bandMin = 0.25f;
  look.bandMax = 0.75f;
  look.backgroundInsets = look.fillInsets = look.handleAreaInsets = {5, 5, 0, 0};
  look.handleShadow = UIControls::Effect{{0, 0, 0, 0.3f}, {1, -1}};
  // Lowest value, highest value, starting value, and whole numbers only.
  Slider* s = UIControls::BuildSlider(
      go, look, {0, static_cast<float>(maximum), static_cast<float>(initial), true});
  Ref<Text> valueRef(value);
  s->onValueChanged.AddListener([valueRef](float v) {
    Text* t = valueRef.Get();
    if (!t) return;
    // Rounds halves to even as WholeValue does, so the number shown is the number sent: 2.5 would
    // give 2 in both.
    std::string shown = fmt::format("{0:.0f}", v);
    if (t->text != shown) t->text = std::move(shown);
  });
  return {s, value};
}

void WorldSettingsPanel::OnStartButtonClicked() {
  // A destroyed object can linger until its destruction is carried out. Without this check a
  // second press in that time would start the world twice.
  if (destroyPending() || gameObject()->destroyPending()) return;
  // All four are read before the callback runs, so nothing it does to the panel can change the
  // numbers.
  const int red = WholeValue(redCreatureSlider), green = WholeValue(greenCreatureSlider),
            yellow = WholeValue(yellowCreatureSlider), trees = WholeValue(treeCountSlider);
  if (OnStartWorld) OnStartWorld(red, green, yellow, trees);
  Close();
}

// Guarded like the start button, so after one of them has closed the panel the other does nothing.
void WorldSettingsPanel::OnCancelButtonClicked() {
  if (destroyPending() || gameObject()->destroyPending()) return;
  if (OnCancel) OnCancel();
  Close();
}

void WorldSettingsPanel::Close() {
  // The canvas may sit on the panel's own object, which the next line destroys anyway; the
  // comparison avoids destroying it twice.
  if (Canvas* c = canvas.Get(); c && c->gameObject() != gameObject()) Destroy(c->gameObject());
  Destroy(gameObject());
}

}  // namespace vd
