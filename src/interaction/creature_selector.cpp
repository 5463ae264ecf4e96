/*
 * Turns short clicks into the selection of one creature and keeps its displays in step: the disc,
 * the status bar, the camera's following and the info panel. Update reads the pointer first, then
 * either drops a selection whose creature is gone or refreshes the bar and the disc.
 * SelectCreature and DeselectCreature switch all the displays together. hasSelection_ is held
 * apart from the creature reference, so a selection whose reference has become null still gets its
 * clean-up.
 */
#include "interaction/creature_selector.h"

#include <fmt/format.h>

#include <cmath>

#include "interaction/creature_picker.h"
#include "interaction/interaction_manager.h"
#include "interaction/logarithmic_zoom.h"
#include "interaction/unified_camera_controller.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/sprite_renderer.h"
#include "platform/texture.h"
#include "platform/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "simulation/creature.h"
#include "simulation/game_enums.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

constexpr Color kDiscColor{1, 0.92156863f, 0.015686275f, 1};
constexpr Color kDiscTint{1, 1, 0, 0.3f};
constexpr int kDiscPixels = 64;
// 64 pixels at 100 per unit make the sprite 0.64 units wide at scale 1.
constexpr float kDiscPixelsPerUnit = 100;
constexpr int kDiscSortingOrder = 100;
// Shared by all three bars: health is shown as it is, hunger is subtracted from this range, and
// the remaining lifespan is scaled to it.
constexpr float kBarRange = 100;
constexpr Color kBarText{0.2f, 0.2f, 0.2f, 1};
constexpr float kMinTrackingSize = 1;
constexpr float kMaxTrackingSize = 10;
constexpr float kDiametersInView = 4;

struct BarSpec {
  const char* label;
  Vector2 anchorMin, anchorMax;
  Color fill;
};
// BuildStatusBar picks these by index, so the order must stay health, satiety, lifespan. The
// anchors stack them as thirds of the bar's height.
constexpr BarSpec kBars[] = {
    {"生命值", {0.3f, 0.67f}, {0.65f, 1}, {0.8f, 0.2f, 0.2f, 1}},
    {"饱食度", {0.3f, 0.34f}, {0.65f, 0.67f}, {0.9f, 0.6f, 0.1f, 1}},
    {"寿命", {0.3f, 0}, {0.65f, 0.34f}, {0.6f, 0.4f, 0.8f, 1}},
};

bool PointerOverUi() {
  EventSystem* es = EventSystem::current();
  return es && es->IsPointerOverGameObject();
}

const char* SpeciesTitle(CreatureType t) {
  switch (t) {
    case CreatureType::Red: return "红色生物";
    case CreatureType::Green: return "绿色生物";
    case CreatureType::Yellow: return "黄色生物";
  }
  // Reached only by a value that none of the cases lists.
  return "未知生物";
}

// The null test must come first, as the others read through the pointer. A creature at zero health
// counts as gone even before it is marked dead.
bool Gone(const Creature* c) {
  return !c || c->gameObject()->destroyPending() || !c->gameObject()->activeInHierarchy() ||
         c->isDead() || c->health <= 0;
}

std::shared_ptr<Sprite> DiscSprite() {
  auto tex = Texture2D::Create(kDiscPixels, kDiscPixels);
  const float c = kDiscPixels / 2.0f;
  for (int j = 0; j < kDiscPixels; ++j)
    for (int i = 0; i < kDiscPixels; ++i) {
      const float r = std::hypot(i - c, j - c);
      Color px{0, 0, 0, 0};
      // Opacity falls from 1 at the centre to 0.5 at radius 30, passing 0.75 at radius 15. Pixels
      // farther out stay clear, which leaves a margin around the disc inside the 64 pixel square.
      if (r <= c - 2) px = {kDiscColor.r, kDiscColor.g, kDiscColor.b, 1 - 0.5f * r / (c - 2)};
      tex->SetPixel(i, j, px);
    }
  tex->Apply();
  return Sprite::Create(tex, {0, 0, kDiscPixels, kDiscPixels}, {0.5f, 0.5f}, kDiscPixelsPerUnit);
}

// Returns the slider and hands the number's text back through valueText, so that RefreshStatusBar
// can write both. The bar starts full.
Slider* CreateBar(GameObject* parent, const BarSpec& spec, Ref<Text>& valueText) {
  GameObject* go = UI::CreateObject(fmt::format("{0}Slider", spec.label), parent);
  UI::SetStretched(go, 10, 10, 5, 5, spec.anchorMin, spec.anchorMax);
  GameObject* bg = UI::CreateObject("Background", go);
  UI::SetStretched(bg);
  UI::AddImage(bg, {0.85f, 0.85f, 0.85f, 1});
  GameObject* area = UI::CreateObject("Fill Area", go);
  UI::SetStretched(area);
  GameObject* fill = UI::CreateObject("Fill", area);
  UI::SetStretched(fill);
  UI::AddImage(fill, spec.fill);
  GameObject* label = UI::CreateObject("Label", go);
  UI::SetStretched(label, 0, 0, 0, 0, {0, 0}, {0.6f, 1});
  UI::CreateSafeTextComponent(label, spec.label, 12, kBarText, TextAnchor::MiddleCenter,
                              FontStyle::Bold);
  GameObject* value = UI::CreateObject("ValueLabel", go);
  UI::SetStretched(value, 0, 0, 0, 0, {0.6f, 0}, {1, 1});
  valueText = UI::CreateSafeTextComponent(value, "100", 12, kBarText, TextAnchor::MiddleCenter,
                                          FontStyle::Bold);
  auto* s = go->AddComponent<Slider>();
  s->fillRect = RectTransform::Of(fill);
  s->direction = Slider::Direction::LeftToRight;
  // The bar only displays a value; the player cannot drag it.
  s->SetInteractable(false);
  s->SetMinValue(0);
  s->SetMaxValue(kBarRange);
  s->SetValueWithoutNotify(kBarRange);
  return s;
}

}  // namespace

void SelectionIndicatorAnimation::Update() {
  time += Time::deltaTime() * pulseSpeed;
  // Maps the sine from -1..1 to 0..1 and then to minScale..maxScale. baseScale comes from
  // PlaceDisc, so the pulse follows the zoom without being restarted.
  const float pulse = minScale + (maxScale - minScale) * Mathf::Clamp01((std::sin(time) + 1) / 2);
  const float s = baseScale * pulse;
  transform().SetLocalScale({s, s, s});
  if (auto* r = GetComponent<SpriteRenderer>())
    r->color.a = 0.2f + 0.3f * Mathf::Clamp01((std::sin(1.5f * time) + 1) / 2);
}

// Four diameters fit between the view's centre and its side edge, unless the limits cut in. Scale
// 0.5 is a diameter of 1, which at 16:9 gives 4 / 1.78 = 2.25; scale 3 would give 13.5 and is held
// at 10.
float CreatureSelector::TrackingSize(const Creature& creature, float aspect) {
  const float diameter = 2 * creature.transform().localScale().x;
  return Mathf::Clamp(diameter * kDiametersInView / aspect, kMinTrackingSize, kMaxTrackingSize);
}

// Starts with no selection and a hidden bar. The controller is sought on the main camera, then
// anywhere in the scene; with none, creatures can still be selected but are not followed or zoomed
// to.
void CreatureSelector::Start() {
  if (GameObject* d = selectionIndicator.Get()) Destroy(d);
  if (GameObject* b = statusBar.Get()) Destroy(b);
  selectedCreature = nullptr;
  hasSelection_ = false;
  if (Camera* cam = Camera::main()) cameraController = cam->GetComponent<UnifiedCameraController>();
  if (!cameraController.Get()) {
    cameraController = FindObjectOfType<UnifiedCameraController>();
    if (!cameraController.Get()) Log::Warning("CreatureSelector: 未找到UnifiedCameraController");
  }
  BuildStatusBar();
  if (GameObject* b = statusBar.Get()) b->SetActive(false);
}

void CreatureSelector::BuildStatusBar() {
  GameObject* parent = statusBarParent.Get();
  // A parent assigned beforehand wins over the HUD canvas. With neither, no bar is built, and
  // selection still works because each use of the bar and its parts tests for null.
  if (!parent)
    if (GameObject* c = HudCanvas::Find()) parent = c;
  if (!parent) {
    Log::Error("CreatureSelector: 未找到Canvas作为状态栏父对象");
    return;
  }
  GameObject* bar = UI::CreateObject("CreatureStatusBar", parent);
  UI::SetStretched(bar, 10, 10, -100, 10, {0.2f, 1}, {0.8f, 1});
  UI::AddImage(bar, {0.96f, 0.96f, 0.96f, 1});
  UI::AddShadow(bar, {0, 0, 0, 0.15f}, {2, -2});
  UI::AddOutline(bar, {0.2f, 0.6f, 0.9f, 1}, {2, 2});
  statusBar = bar;
  GameObject* name = UI::CreateObject("CreatureName", bar);
  UI::SetStretched(name, 10, 10, 0, 0, {0, 0.5f}, {0.3f, 1});
  creatureNameText = UI::CreateSafeTextComponent(name, "生物", 16, kBarText,
                                                 TextAnchor::MiddleLeft, FontStyle::Bold);
  healthSlider = CreateBar(bar, kBars[0], healthValueText);
  hungerSlider = CreateBar(bar, kBars[1], hungerValueText);
  lifespanSlider = CreateBar(bar, kBars[2], lifespanValueText);
}

void CreatureSelector::ShowDisc() {
  // Built at the first selection and then reused: deselecting only hides it, and ClearAllStates
  // makes the next selection build another.
  if (!selectionIndicator.Get()) {
    GameObject* go = GameObject::Create("SelectionIndicator");
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = DiscSprite();
    r->color = kDiscTint;
    r->sortingOrder = kDiscSortingOrder;
    go->AddComponent<SelectionIndicatorAnimation>();
    selectionIndicator = go;
  }
  selectionIndicator.Get()->SetActive(true);
  // Placed at once, so a reused disc does not reappear where the previous creature was.
  PlaceDisc();
}

void CreatureSelector::SelectCreature(Creature* creature) {
  if (!creature) return;
  InteractionManager* info = InteractionManager::Instance();
  if (creature == selectedCreature.Get()) {
    // Tapped again: the selection, zoom and following stay as they are; its
    // info panel shows again (after "×" this is the way back to it).
    if (info) info->SelectCreature(creature);
    return;
  }
  // The previous selection is let go completely before the new one is stored. The two fields must
  // then be set before ShowDisc and RefreshStatusBar, which both read selectedCreature and do
  // nothing without it.
  DeselectCreature();
  selectedCreature = creature;
  hasSelection_ = true;
  ShowDisc();
  if (GameObject* b = statusBar.Get()) b->SetActive(true);
  RefreshStatusBar();
  StartTracking(*creature);
  if (info) info->SelectCreature(creature);
  Log::Info("选中生物: {0}", ToString(creature->creatureType));
}

void CreatureSelector::StartTracking(Creature& creature) {
  UnifiedCameraController* controller = cameraController.Get();
  if (!controller) return;
  // Following needs only the controller, so it is set before the main camera is looked up; without
  // that camera only the zoom is left out.
  controller->SetTrackingTarget(&creature.transform());
  Camera* cam = Camera::main();
  if (!cam) return;
  const float aspect = Screen::aspect();
  const float size = TrackingSize(creature, aspect);
  // The camera's size is written directly only when the controller has no zoom component to go
  // through.
  if (LogarithmicZoom* zoom = controller->zoomSystem()) {
    zoom->SetActualZoom(size, true);
  } else {
    cam->orthographicSize = size;
  }
  Log::Info("跟踪生物时自动缩放到: {0}，生物直径: {1}，屏幕比例: {2}", size,
            2 * creature.transform().localScale().x, aspect);
}

void CreatureSelector::DeselectCreature() {
  if (!hasSelection_) return;
  // Cleared before the controller and the info panel are told, so a call back into this method
  // from either would return at the guard.
  hasSelection_ = false;
  selectedCreature = nullptr;
  if (GameObject* d = selectionIndicator.Get()) d->SetActive(false);
  if (GameObject* b = statusBar.Get()) b->SetActive(false);
  if (UnifiedCameraController* c = cameraController.Get()) c->SetTrackingTarget(nullptr);
  if (InteractionManager* info = InteractionManager::Instance()) info->DeselectCreature();
  Log::Info("取消选中生物");
}

void CreatureSelector::ClearAllStates() {
  // Must run before the references are dropped, since it uses them to hide the disc and the bar.
  DeselectCreature();
  if (GameObject* d = selectionIndicator.Get()) Destroy(d);
  if (GameObject* b = statusBar.Get()) Destroy(b);
  selectionIndicator = nullptr;
  statusBar = nullptr;
  healthSlider = hungerSlider = lifespanSlider = nullptr;
  creatureNameText = healthValueText = hungerValueText = lifespanValueText = nullptr;
  Log::Info("CreatureSelector状态已完全清理");
}

void CreatureSelector::Input() {
  // Written as vd::Input because the plain name means this method inside the class.
  if (vd::Input::touchCount() > 1) pressLive_ = false;  // a pinch is no tap
  if (vd::Input::GetMouseButtonDown(0)) {
    // pressLive_ marks a press that may still become a click. It is false from the start for a
    // press on the UI, so the release that follows selects and deselects nothing.
    pressLive_ = !PointerOverUi();
    if (!pressLive_) return;
    mouseDownPosition = vd::Input::mousePosition();
    // Unscaled time, so the click limit does not change with the game's speed.
    mouseDownTime = Time::unscaledTimeAsDouble();
    isDragging = false;
    return;
  }
  if (!pressLive_) return;
  const Vector2 p = vd::Input::mousePosition();
  const float d = Vector2::Distance(p, mouseDownPosition);
  if (vd::Input::GetMouseButtonUp(0)) {
    pressLive_ = false;
    // A release over the UI is no click either, even when the press began in the world.
    if (PointerOverUi()) return;
    const double t = Time::unscaledTimeAsDouble() - mouseDownTime;
    if (d < DRAG_THRESHOLD && t < CLICK_MAX_TIME) {
      Camera* cam = Camera::main();
      // A click that hits no creature clears the selection.
      Creature* hit = cam ? CreaturePicker::PickAtScreen(*cam, p) : nullptr;
      if (hit) SelectCreature(hit);
      else DeselectCreature();
    } else {
      Log::Info("检测到拖动操作：距离={0:.1f}px, 时间={1:.2f}s", d, t);
    }
    return;
  }
  if (vd::Input::GetMouseButton(0) && d > DRAG_THRESHOLD) isDragging = true;
}

void CreatureSelector::RefreshStatusBar() {
  Creature* c = selectedCreature.Get();
  if (!c) return;
  if (Text* t = creatureNameText.Get()) {
    const char* title = SpeciesTitle(c->creatureType);
    if (t->text != title) t->text = title;
  }
  // Writes a slider or text only when its content differs, since this runs on every frame of a
  // selection. Exact comparison is enough: a false difference costs just one more write.
  const auto set = [](Slider* s, Text* t, float v, const std::string& label) {
    if (s && s->value() != v) s->SetValueWithoutNotify(v);
    if (t && t->text != label) t->text = label;
  };
  const float health = std::max(0.0f, c->health);
  set(healthSlider.Get(), healthValueText.Get(), health, fmt::format("{0:.0f}", health));
  // The bar shows fullness, the reverse of hunger: hunger 30 reads 70, and hunger above 100 reads
  // 0.
  const float satiety = Mathf::Clamp(kBarRange - c->hunger, 0.0f, kBarRange);
  set(hungerSlider.Get(), hungerValueText.Get(), satiety, fmt::format("{0:.0f}", satiety));
  const float lifespan = c->Lifespan();
  // The age is subtracted in double and only then narrowed, so it stays precise when the clock has
  // grown large.
  const float remaining =
      std::max(0.0f, lifespan - static_cast<float>(Time::timeAsDouble() - c->BirthTime()));
  // A lifespan of 200 s at age 150 s leaves 50 s, shown as a quarter of the bar and "50s". A
  // lifespan of zero gives an empty bar instead of a division by zero.
  const float bar = lifespan > 0 ? Mathf::Clamp01(remaining / lifespan) * kBarRange : 0;
  set(lifespanSlider.Get(), lifespanValueText.Get(), bar, fmt::format("{0:.0f}s", remaining));
}

// Scaling with the orthographic size keeps the disc equally large on screen at every zoom: size 5
// gives a base scale of 0.5 and size 10 gives 1.
void CreatureSelector::PlaceDisc() {
  GameObject* disc = selectionIndicator.Get();
  Creature* c = selectedCreature.Get();
  if (!disc || !c) return;
  const Vector3 p = c->transform().position();
  disc->transform().SetPosition({p.x, p.y, 0});
  // A tenth of the view's half height; the pulse breathes around it.
  if (auto* anim = disc->GetComponent<SelectionIndicatorAnimation>())
    if (Camera* cam = Camera::main()) anim->baseScale = cam->orthographicSize / 10;
}

void CreatureSelector::Update() {
  Input();
  if (hasSelection_) {
    if (Gone(selectedCreature.Get())) {
      Log::Info("选中的生物已死亡，自动取消选择");
      DeselectCreature();
    } else {
      RefreshStatusBar();
      PlaceDisc();
    }
  }
}

// The disc is an object of its own and the bar hangs under another parent, so neither would go
// along with this component. The controller is released too, or it would keep following the
// creature.
void CreatureSelector::OnDestroy() {
  if (UnifiedCameraController* c = cameraController.Get()) c->SetTrackingTarget(nullptr);
  if (GameObject* d = selectionIndicator.Get()) Destroy(d);
  if (GameObject* b = statusBar.Get()) Destroy(b);
  Log::Info("CreatureSelector已销毁，跟随状态已清理");
}

}  // namespace vd
