/*
 * Marks the selected creature with a turning ring and describes it in a text panel. Start builds
 * both hidden, after a camera has been found; selecting shows them and deselecting hides them.
 * From then on Update moves and turns the ring each frame, while the panel's text is written only
 * when ShowCreatureInfo runs. The objects are held through Refs that are looked up and tested at
 * each use, so calls that come before Start, or after the ring or panel is gone, pass over the
 * missing piece.
 */
#include "interaction/interaction_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "interaction/creature_selector.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sprite_renderer.h"
#include "platform/texture.h"
#include "platform/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "simulation/creature.h"
#include "simulation/game_enums.h"
#include "ui_common/color_vision_aid.h"
#include "ui_common/message_display.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

constexpr Color kRingColor{1, 0.92156863f, 0.015686275f, 1};
constexpr int kRingSortingOrder = 10;
constexpr int kRingPixels = 128;
constexpr Color kDetailColor{0, 1, 1, 1};
constexpr float kDetailSeconds = 3;
constexpr float kHealthyAbove = 50;
constexpr float kHungryAbove = 70;
constexpr float kNormalAbove = 30;
constexpr int kFallbackSortingOrder = 100;

// Colours both the panel's title and the species swatch; a value outside the three cases falls
// through to white.
Color TitleColor(CreatureType t) {
  switch (t) {
    case CreatureType::Red: return {1, 0, 0, 1};
    case CreatureType::Green: return {0, 1, 0, 1};
    case CreatureType::Yellow: return {1, 0.92156863f, 0.015686275f, 1};
  }
  return Color::white();
}

// A ring of the given radius and line width, as a sprite.
std::shared_ptr<Sprite> RingSprite(float radius, float width) {
  auto tex = Texture2D::Create(kRingPixels, kRingPixels);
  const float outer = radius + width / 2;
  // Pixels per unit are chosen so that the line's outer edge touches the texture's border: radius
  // 1.5 and width 0.1 give 128 / 3.1, about 41.3. A wider line lowers this figure, so the sprite
  // grows and the radius stays 1.5 units.
  const float ppu = kRingPixels / (2 * outer);
  const float c = kRingPixels / 2.0f;
  for (int j = 0; j < kRingPixels; ++j)
    for (int i = 0; i < kRingPixels; ++i) {
      const float r = std::hypot(i + 0.5f - c, j + 0.5f - c) / ppu;
      // Coverage is measured in pixels from the line's edge: 0.5 exactly on the edge, 1 from half
      // a pixel inside, 0 from half a pixel outside, which smooths both rims.
      const float cover = Mathf::Clamp01((width / 2 - std::fabs(r - radius)) * ppu + 0.5f);
      Color px = kRingColor;
      px.a = cover;
      // A notch, so the turning shows.
      if (i + 0.5f > c && std::fabs(j + 0.5f - c) < 2) px.a = 0;
      tex->SetPixel(i, j, px);
    }
  tex->Apply();
  return Sprite::Create(tex, {0, 0, kRingPixels, kRingPixels}, {0.5f, 0.5f}, ppu);
}

// Takes the creature's x and y only; the ring stays at z 0 whatever the creature's depth.
void PlaceRing(GameObject& ring, const Creature& c) {
  const Vector3 p = c.transform().position();
  ring.transform().SetPosition({p.x, p.y, 0});
}

}  // namespace

void InteractionManager::Awake() {
  mainCamera = Camera::main();
  if (!mainCamera.Get()) Log::Error("InteractionManager: 主相机未找到！尝试延迟获取...");
}

// Second and last try for the camera. On failure nothing is built, and the ring and panel Refs
// stay empty.
void InteractionManager::Start() {
  if (!mainCamera.Get()) mainCamera = Camera::main();
  if (!mainCamera.Get()) {
    Log::Error("InteractionManager: Start中仍然无法找到主相机！组件将被禁用。");
    SetEnabled(false);
    return;
  }
  BuildRing();
  BuildPanel();
}

void InteractionManager::BuildRing() {
  GameObject* go = GameObject::Create("SelectionIndicator");
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = RingSprite(kRingRadius, kRingWidth);
  r->sortingOrder = kRingSortingOrder;
  go->SetActive(false);
  selectionIndicator = go;
}

void InteractionManager::BuildPanel() {
  // Keeps a second call from building a second panel.
  if (infoPanel.Get()) return;
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) {
    // No HUD (a world shown without one): a canvas of the panel's own, which
    // goes with this manager. Never the main screens' canvas, whose children
    // come back on when the player leaves.
    Log::Warning("未找到Canvas，尝试创建新的Canvas");
    canvas = UI::CreateCanvas(kFallbackCanvasName, kFallbackSortingOrder, 0)->gameObject();
    // Set only on this path, which is how OnDestroy tells an own canvas from a shared one.
    ownCanvas_ = canvas;
    UI::EnsureEventSystem();  // for its close button
    Log::Info("成功创建新的Canvas");
  }
  GameObject* panel = UI::CreateObject("CreatureInfoPanel", canvas);
  UI::SetAnchored(panel, {0.5f, 0.5f}, {0, 0}, {350, 250});
  UI::AddImage(panel, {0, 0, 0, 0.8f});
  infoPanel = panel;
  GameObject* title = UI::CreateObject("Title", panel);
  UI::SetAnchored(title, {0.5f, 1}, {0, -20}, {280, 30});
  infoTitle = UI::CreateSafeTextComponent(title, "", 20, Color::white(), TextAnchor::MiddleCenter,
                                          FontStyle::Bold);
  // With the colour-vision setting on: a patch of the species' colour
  // carrying its mark, left of the title.
  GameObject* swatch = UI::CreateObject("SpeciesSwatch", panel);
  UI::SetAnchored(swatch, {0, 1}, {40, -20}, {26, 26});
  infoSwatch = UI::AddImage(swatch, Color::white());
  GameObject* mark = UI::CreateObject("Mark", swatch);
  UI::SetStretched(mark);
  infoMark = UI::AddImage(mark, Color::white());
  // Stays hidden until ShowCreatureInfo finds the colour-vision setting on.
  swatch->SetActive(false);
  GameObject* text = UI::CreateObject("InfoText", panel);
  UI::SetStretched(text, 20, 20, 0, 30, {0, 0.2f}, {1, 0.8f});
  Text* t = UI::CreateSafeTextComponent(text, "", 16, Color::white(), TextAnchor::UpperLeft);
  t->lineSpacing = 1.2f;
  infoText = t;
  Log::Info("跳过状态条创建，仅创建基本信息面板");
  GameObject* close = UI::CreateObject("CloseButton", panel);
  UI::SetAnchored(close, {1, 1}, {-20, -20}, {40, 40});
  UI::AddImage(close, {0.8f, 0.2f, 0.2f, 0.8f});
  GameObject* closeText = UI::CreateObject("CloseText", close);
  UI::SetStretched(closeText);
  UI::CreateSafeTextComponent(closeText, "×", 24, Color::white(), TextAnchor::MiddleCenter,
                              FontStyle::Bold);
  Button* closeButton = close->AddComponent<Button>();
  // Not a modal panel for the back key: it belongs to the selection, so the
  // first Escape lets the creature go and the panel goes with it.
  closeButton->onClick.AddListener([self = Ref<InteractionManager>(this)] {
    // The Ref is looked up at the click, so a click that outlives the manager does nothing. Only
    // the panel is hidden; the ring and the selection stay.
    if (InteractionManager* m = self.Get()) m->HideInfoPanel();
  });
  panel->SetActive(false);
}

// Null is ignored and leaves the present selection alone; clearing it takes DeselectCreature.
// Passing the creature already selected runs through a deselect and reopens the panel with fresh
// values.
void InteractionManager::SelectCreature(Creature* creature) {
  if (!creature) return;
  if (selectedCreature.Get()) DeselectCreature();
  selectedCreature = creature;
  if (GameObject* ring = selectionIndicator.Get()) {
    ring->SetActive(true);
    // Placed at once, so the ring does not show at the previous creature's spot until the next
    // Update.
    PlaceRing(*ring, *creature);
  }
  ShowCreatureInfo();
}

// Can be called with nothing selected: each step then changes nothing.
void InteractionManager::DeselectCreature() {
  selectedCreature = nullptr;
  if (GameObject* ring = selectionIndicator.Get()) ring->SetActive(false);
  HideInfoPanel();
}

void InteractionManager::HideInfoPanel() {
  if (GameObject* panel = infoPanel.Get()) panel->SetActive(false);
}

// Needs both a live selected creature and a panel; otherwise it returns without touching what is
// on screen.
void InteractionManager::ShowCreatureInfo() {
  Creature* c = selectedCreature.Get();
  GameObject* panel = infoPanel.Get();
  if (!c || !panel) return;
  panel->SetActive(true);
  if (Text* title = infoTitle.Get()) {
    title->text = fmt::format("{0}生物", ToString(c->creatureType));
    title->color = TitleColor(c->creatureType);
  }
  if (Image* swatch = infoSwatch.Get()) {
    // Read at each showing, so a changed setting reaches the panel the next time it is opened or
    // refreshed.
    const bool on = ColorVisionAid::Enabled();
    if (swatch->gameObject()->activeSelf() != on) swatch->gameObject()->SetActive(on);
    swatch->color = TitleColor(c->creatureType);
    ColorVisionAid::ShowMark(infoMark.Get(), c->creatureType);
  }
  if (Text* text = infoText.Get()) {
    const Vector3 p = c->transform().position();
    text->text = fmt::format("生命值: {0:.0f}/100\n饥饿度: {1:.0f}/100\n移动速度: {2:.1f}\n位置: ({3:.1f}, {4:.1f})",
                             c->health, c->hunger, c->moveSpeed, p.x, p.y);
  }
}

// Selects the creature first if it is not the selected one, then fills the panel and adds a short
// toast with worded states.
void InteractionManager::ShowDetailedCreatureInfo(Creature* creature) {
  if (!creature) return;
  if (creature != selectedCreature.Get()) {
    // The selector keeps the two selections the same.
    if (CreatureSelector* selector = CreatureSelector::Instance()) selector->SelectCreature(creature);
    // Direct fallback for when there is no selector, or when its call did not make this creature
    // the manager's selection.
    if (creature != selectedCreature.Get()) SelectCreature(creature);
  }
  // Also reopens the panel for a creature that was already selected but whose panel had been
  // closed.
  ShowCreatureInfo();
  if (MessageDisplay* toast = MessageDisplay::Instance()) {
    // The limits are strict and use the unrounded values: health 50 reads as weak, and 50.4 as
    // healthy although the panel prints 50. Hunger 71 is hungry, 70 normal, and 30 already full.
    const char* state = creature->health > kHealthyAbove ? "健康" : "虚弱";
    const char* hunger = creature->hunger > kHungryAbove   ? "饥饿"
                         : creature->hunger > kNormalAbove ? "正常"
                                                           : "饱腹";
    toast->ShowMessage(fmt::format("{0}生物详情\n状态: {1}\n饥饿程度: {2}", ToString(creature->creatureType),
                                   state, hunger),
                       kDetailColor, kDetailSeconds);
  }
}

void InteractionManager::Update() {
  if (Input::GetKeyDown(KeyCode::Space) && selectedCreature.Get()) ShowCreatureInfo();
  GameObject* ring = selectionIndicator.Get();
  Creature* c = selectedCreature.Get();
  if (ring && c && ring->activeSelf()) {
    PlaceRing(*ring, *c);
    // Follows the scaled frame time: 1.5 degrees in a frame of 1/60 s, and none while that time
    // stands still.
    ring->transform().SetRotation(ring->transform().rotation() +
                                  kRingTurnDegreesPerSecond * Time::deltaTime());
    FitRingLine(*ring);
  }
}

void InteractionManager::FitRingLine(GameObject& ring) {
  const Camera* cam = mainCamera.Get();
  auto* r = ring.GetComponent<SpriteRenderer>();
  const float scale = std::fabs(ring.transform().lossyScale().x);
  // The scale and the units per pixel must be positive, since the scale is a divisor below.
  if (!cam || !r || scale <= 0 || cam->UnitsPerPixel() <= 0) return;
  // One screen pixel in the ring's own units, at most the ring's radius.
  const float pixel = cam->UnitsPerPixel() / scale;
  // At scale 1 and 0.3 units per pixel the line becomes 0.3 wide; closer in it stays 0.1, and far
  // out it stops at 1.5.
  const float wanted = std::min(kRingRadius, std::max(kRingWidth, pixel));
  // Redrawn only when the width has to change by a fifth, or go back to its
  // own: a zoom glide costs a handful of redraws, not one a frame.
  const bool back = wanted == kRingWidth && ringLineWidth_ != kRingWidth;
  // Drawn at 0.3, a wanted 0.35 is left alone and 0.37 redraws. The way back needs its own test:
  // from 0.121 to 0.1 is less than a fifth, so the line would otherwise stay too wide.
  if (!back && std::fabs(wanted - ringLineWidth_) <= 0.2f * ringLineWidth_) return;
  // Must change together with the sprite, because the next comparison assumes it is the width
  // drawn.
  ringLineWidth_ = wanted;
  r->sprite = RingSprite(kRingRadius, wanted);
}

void InteractionManager::OnDestroy() {
  if (GameObject* ring = selectionIndicator.Get()) Destroy(ring);
  // The panel is destroyed by itself because it may sit on the shared HUD canvas, which is left
  // standing.
  if (GameObject* panel = infoPanel.Get()) Destroy(panel);
  if (GameObject* canvas = ownCanvas_.Get()) Destroy(canvas);
}

}  // namespace vd
