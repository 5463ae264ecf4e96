#include "ui/game_over_screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/ecosystem_views.h"
#include "ui_common/ui_common.h"
#include "worlds/ecosystem_recorder.h"
#include "worlds/hud_canvas.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

Text* AddText(GameObject* go, const char* text, int size) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->font = Font::CreateDynamicFontFromOSFont("Arial", size);
  t->fontSize = size;
  t->color = Color::white();
  t->alignment = TextAnchor::MiddleCenter;
  UI::KeepLegibleOnItsBox(t);
  return t;
}

void ReturnToMainMenu(Ref<GameObject> canvas) {
  Time::SetTimeScale(1);
  if (WorldExitSource* exit = Service<WorldExitSource>::Get()) exit->ExitWorld();
  if (GameObject* go = canvas.Get()) Destroy(go);
}

constexpr int kSummarySize = 28;
constexpr Color kSummaryColor{0.85f, 0.85f, 0.85f, 1};

}  // namespace

std::string GameOverScreen::RunSummary(float playSeconds, int peak,
                                       const PerSpecies<SpeciesLedger>& ledgers) {
  struct Cause {
    const char* name;
    int32_t SpeciesLedger::*field;
  };
  constexpr Cause kCauses[] = {{"饥饿", &SpeciesLedger::starved},
                               {"衰老", &SpeciesLedger::diedOfAge},
                               {"被捕食", &SpeciesLedger::killed},
                               {"其他", &SpeciesLedger::otherDeaths}};
  const char* commonest = "无";
  int32_t most = 0;
  for (const Cause& c : kCauses) {
    int32_t n = 0;
    for (const SpeciesLedger& l : ledgers) n += l.*c.field;
    if (n > most) most = n, commonest = c.name;
  }
  return fmt::format("本局：游戏时长 {0} · 最多同时 {1} 只生物 · 最常见的死因：{2}",
                     EcosystemViews::DurationText(playSeconds), peak, commonest);
}

void GameOverScreen::LateUpdate() {
  // The frame after the cover went up: the last death is in the chronicle.
  Text* t = summary_.Get();
  if (!t || !t->text.empty()) return;
  float played = 0;
  int peak = 0;
  PerSpecies<SpeciesLedger> ledgers{};
  if (WorldManager* worlds = WorldManager::Instance()) {
    worlds->SaveCurrentWorld();
    if (const WorldSaveData* w = worlds->GetCurrentWorld()) {
      played = w->totalPlayTime;
      peak = w->maxCreaturesAlive;
    }
    const EcosystemRecorder& rec = worlds->session().ecosystem();
    ledgers = rec.ledgers();
    for (const PopulationSample& s : rec.history().Samples())
      peak = std::max(peak, static_cast<int>(std::lround(s.creatures[0] + s.creatures[1] +
                                                         s.creatures[2])));
  }
  t->text = RunSummary(played, peak, ledgers);
}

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
  // The screen gives the size and the box; closer lines (0.8) make the five
  // fit it instead of spilling over the account below.
  Text* over = AddText(text, kText, 48);
  over->verticalOverflow = VerticalWrapMode::Overflow;
  over->lineSpacing = 0.8f;

  // An account of the run, from the world's record and its chronicle.
  // (a child of the text, so the cover keeps its three parts).
  GameObject* summary = UI::CreateObject("RunSummary", text);
  UI::SetAnchored(summary, {0.5f, 0}, {0, -50}, {1400, 50});
  Text* summaryText = AddText(summary, "", kSummarySize);
  summaryText->color = kSummaryColor;
  summary_ = summaryText;

  GameObject* button = UI::CreateObject("ReturnButton", canvas);
  UI::SetAnchored(button, {0.5f, 0.3f}, {0, 0}, {300, 80});
  UI::AddImage(button, Color(0.2f, 0.6f, 0.9f, 1));
  Ref<GameObject> target(canvas);
  button->AddComponent<Button>()->onClick.AddListener([target] { ReturnToMainMenu(target); });
  GameObject* label = UI::CreateObject("ButtonText", button);
  UI::SetStretched(label);
  AddText(label, kButtonLabel, 32);

  // The cover stays over whatever the HUD shows later; it has no way back.
  for (GameObject* part : {background, text, button}) ModalPanel::Mark(part, nullptr);
  text_ = Ref<GameObject>(text);
  return canvas;
}

}  // namespace vd
