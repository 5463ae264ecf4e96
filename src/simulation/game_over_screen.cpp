/*
 * Builds the end-of-game cover, text and button on the HUD's canvas, or on one made here when
 * there is none. The only state is a reference to the text object, kept in the simulation context:
 * Show() consults it through IsShowing() before building and sets it last. Pressing the button
 * runs ReturnToMainMenu(), which leaves the world and destroys that canvas.
 */
#include "simulation/game_over_screen.h"

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/standalone_input_module.h"
#include "platform/ui/text.h"
#include "simulation/simulation_context.h"
#include "simulation/simulation_services.h"

namespace vd::GameOverScreen {
namespace {

// Returned by reference, so Show() can store the new text through it.
Ref<GameObject>& ShownText() { return SimulationContext::Current().gameOverText; }

GameObject* Child(std::string name, GameObject* parent) {
  GameObject* go = GameObject::Create(std::move(name));
  go->AddComponent<RectTransform>();
  go->transform().SetParent(&parent->transform(), false);
  return go;
}

Text* AddText(GameObject* go, const char* text, int size) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->font = Font::CreateDynamicFontFromOSFont("Arial", size);
  t->fontSize = size;
  t->color = Color::white();
  t->alignment = TextAnchor::MiddleCenter;
  return t;
}

GameObject* CreateOwnCanvas() {
  GameObject* go = GameObject::Create("GameOverCanvas");
  go->AddComponent<RectTransform>();
  auto* canvas = go->AddComponent<Canvas>();
  canvas->renderMode = Canvas::RenderMode::ScreenSpaceOverlay;
  canvas->sortingOrder = 100;
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  go->AddComponent<GraphicRaycaster>();
  return go;
}

// The button takes presses only while an event system turns input into
// events; a world started without any screen has none yet.
void EnsureEventSystem() {
  if (EventSystem::current()) return;
  GameObject* es = GameObject::Create("EventSystem");
  es->AddComponent<EventSystem>();
  es->AddComponent<StandaloneInputModule>();
}

// Restores the time scale even when no exit service is registered. The canvas is resolved only
// after ExitWorld(), so one that went away with the world is skipped.
void ReturnToMainMenu(Ref<GameObject> canvas) {
  Time::SetTimeScale(1);
  if (WorldExitSource* exit = Service<WorldExitSource>::Get()) exit->ExitWorld();
  if (GameObject* go = canvas.Get()) Destroy(go);
}

}  // namespace

bool IsShowing() {
  GameObject* text = ShownText().Get();
  // A text already marked for destruction counts as gone, so a new screen can be built before the
  // old one disappears.
  return text && !text->destroyPending();
}

GameObject* Show() {
  if (IsShowing()) {
    // The text is a direct child of the canvas, so its parent is the object the first Show()
    // returned.
    Transform* parent = ShownText().Get()->transform().parent();
    return parent ? parent->gameObject() : nullptr;
  }
  GameObject* canvas = GameObject::Find("GameCanvas");
  if (!canvas) canvas = CreateOwnCanvas();
  EnsureEventSystem();

  // Created before its siblings, so that the text and button are drawn over the cover.
  GameObject* background = Child("Background", canvas);
  RectTransform::Of(background)->SetStretched(0, 0, 0, 0);
  background->AddComponent<Image>()->color = Color(0, 0, 0, 0.8f);

  GameObject* text = Child("GameOverText", canvas);
  RectTransform::Of(text)->SetAnchored({0.5f, 0.6f}, {0, 0}, {900, 300});
  // Five lines of 48 are taller than the 300 the box gives them; cut to the
  // box, the last line (the warning about the reset) would be lost.
  AddText(text, kText, 48)->verticalOverflow = VerticalWrapMode::Overflow;

  GameObject* button = Child("ReturnButton", canvas);
  RectTransform::Of(button)->SetAnchored({0.5f, 0.3f}, {0, 0}, {300, 80});
  button->AddComponent<Image>()->color = Color(0.2f, 0.6f, 0.9f, 1);
  // The listener outlives this call, so it captures a reference it can test, not the raw pointer.
  Ref<GameObject> target(canvas);
  button->AddComponent<Button>()->onClick.AddListener([target] { ReturnToMainMenu(target); });
  GameObject* label = Child("ButtonText", button);
  RectTransform::Of(label)->SetStretched(0, 0, 0, 0);
  AddText(label, kButtonLabel, 32);

  ShownText() = Ref<GameObject>(text);
  return canvas;
}

}  // namespace vd::GameOverScreen
