#include "ui/game_over_screen.h"

#include <string>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

Text* AddText(GameObject* go, const char* text, int size) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->font = Font::CreateDynamicFontFromOSFont("Arial", size);
  t->fontSize = size;
  t->color = Color::white();
  t->alignment = TextAnchor::MiddleCenter;
  return t;
}

void ReturnToMainMenu(Ref<GameObject> canvas) {
  Time::SetTimeScale(1);
  if (WorldExitSource* exit = Service<WorldExitSource>::Get()) exit->ExitWorld();
  if (GameObject* go = canvas.Get()) Destroy(go);
}

}  // namespace

void GameOverScreen::Awake() {
  Service<GameOverScreenSource>::Provide(this, this);
}

void GameOverScreen::OnDestroy() {
  Service<GameOverScreenSource>::Withdraw(this);
}

bool GameOverScreen::IsShowing() const {
  GameObject* text = text_.Get();
  return text && !text->destroyPending();
}

GameObject* GameOverScreen::Show() {
  if (IsShowing()) {
    Transform* parent = text_.Get()->transform().parent();
    return parent ? parent->gameObject() : nullptr;
  }
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) canvas = UI::CreateCanvas("GameOverCanvas", 100, 0)->gameObject();
  // The button takes presses only while an event system turns input into
  // events; a world started without any screen has none yet.
  UI::EnsureEventSystem();

  GameObject* background = UI::CreateObject("Background", canvas);
  UI::SetStretched(background);
  UI::AddImage(background, Color(0, 0, 0, 0.8f));

  GameObject* text = UI::CreateObject("GameOverText", canvas);
  UI::SetAnchored(text, {0.5f, 0.6f}, {0, 0}, {900, 300});
  // Five lines of 48 are taller than the 300 the box gives them; cut to the
  // box, the last line (the warning about the reset) would be lost.
  AddText(text, kText, 48)->verticalOverflow = VerticalWrapMode::Overflow;

  GameObject* button = UI::CreateObject("ReturnButton", canvas);
  UI::SetAnchored(button, {0.5f, 0.3f}, {0, 0}, {300, 80});
  UI::AddImage(button, Color(0.2f, 0.6f, 0.9f, 1));
  Ref<GameObject> target(canvas);
  button->AddComponent<Button>()->onClick.AddListener([target] { ReturnToMainMenu(target); });
  GameObject* label = UI::CreateObject("ButtonText", button);
  UI::SetStretched(label);
  AddText(label, kButtonLabel, 32);

  text_ = Ref<GameObject>(text);
  return canvas;
}

}  // namespace vd
