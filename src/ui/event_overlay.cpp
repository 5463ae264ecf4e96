/*
 * Shows the random events on the HUD. Start builds the status bar once and leaves it hidden. Each
 * Update then reads the GameEventSystem on the same object, makes a banner when its count of
 * started events has changed, and brings the bar in line with the current event. Banner and bar
 * take their colours from one table, so an event type has the same mood in both. The bar's parts
 * are held by Ref and tested before use, so a missing HUD leaves the refresh with nothing to do.
 */
#include "ui/event_overlay.h"

#include <algorithm>
#include <string>

#include "interaction/creature_selector.h"
#include "platform/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/event_banner_animation.h"
#include "ui_common/main_screen_layout.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

constexpr Vector2 kStatusPlace{0, -50};  // the bar's centre below the top edge
// Room left between the bar and a selected creature's status strip above it.
constexpr float kBelowCreatureStrip = 5;

// Good news in green, bad news in red, anything else in grey.
struct Look {
  Color banner;
  Color statusText;
};
constexpr Look kGood{{0.2f, 0.7f, 0.2f, 0.9f}, {0, 1, 0, 1}};
constexpr Look kBad{{0.8f, 0.2f, 0.2f, 0.9f}, {1, 0.4f, 0.4f, 1}};
constexpr Look kPlain{{0.5f, 0.5f, 0.5f, 0.9f}, {1, 1, 1, 1}};

// The switch names each type and has no default, so a compiler that warns about unhandled enum
// values can point out a new type here. The return after it gives a value outside the list the
// plain look.
const Look& LookOf(EcoEventType type) {
  switch (type) {
    case EcoEventType::FoodAbundance:
    case EcoEventType::BabyBoom:
    case EcoEventType::Evolution:
    case EcoEventType::Harmony: return kGood;
    case EcoEventType::Drought:
    case EcoEventType::Disease:
    case EcoEventType::Predation: return kBad;
    case EcoEventType::Migration: return kPlain;
  }
  return kPlain;
}

}  // namespace

Color EventOverlay::BannerColor(EcoEventType type) { return LookOf(type).banner; }
Color EventOverlay::StatusTextColor(EcoEventType type) { return LookOf(type).statusText; }

void EventOverlay::Start() {
  CreateStatusBar();
}

void EventOverlay::CreateStatusBar() {
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) return;
  GameObject* bar = UI::CreateObject("EventStatus", canvas);
  UI::SetAnchored(bar, {0.5f, 1}, kStatusPlace, {400, 60});
  UI::AddImage(bar, {0, 0, 0, 0.6f});
  // A selected creature's status strip takes the same top centre; while it
  // is shown the bar stands just below it instead of covering its bars.
  auto* clear = bar->AddComponent<KeepClearOf>();
  clear->vertical = true;
  clear->side = -1;
  // The resting height is the constant that also placed the bar above, so moving kStatusPlace
  // keeps the two in agreement.
  clear->at = kStatusPlace.y;
  clear->gap = kBelowCreatureStrip;

  GameObject* name = UI::CreateObject("EventName", bar);
  UI::SetStretched(name, 20, 0, 0, 0, {0, 0.5f}, {0.7f, 1});
  eventNameText = UI::CreateSafeTextComponent(name, "等待事件...", 18, Color::white(),
                                              TextAnchor::MiddleLeft, FontStyle::Bold);

  GameObject* bg = UI::CreateObject("TimeBg", bar);
  UI::SetStretched(bg, 20, 20, 10, 0, {0, 0}, {1, 0.4f});
  UI::AddImage(bg, {0.2f, 0.2f, 0.2f, 0.8f});
  GameObject* fill = UI::CreateObject("TimeFill", bg);
  // The rectangle is kept, not the image: UpdateStatusBar drains the bar by pulling in the right
  // anchor of this rectangle.
  eventTimeFill = UI::SetStretched(fill);
  UI::AddImage(fill, {0.8f, 0.6f, 0.2f, 1});

  bar->SetActive(false);
  eventStatusPanel = bar;
}

GameObject* EventOverlay::CreateEventBanner(const GameEventSystem::GameEvent& e) {
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) return nullptr;
  GameObject* banner = UI::CreateObject("EventBanner", canvas);
  UI::SetAnchored(banner, {0.5f, 0.8f}, {0, 0}, {600, 100});
  // It only tells: presses go through it to the world or panel below.
  UI::AddImage(banner, BannerColor(e.type))->raycastTarget = false;
  GameObject* label = UI::CreateObject("Text", banner);
  UI::SetStretched(label);
  Text* t = UI::CreateSafeTextComponent(label, "<b>" + e.name + "</b>\n" + e.description, 24,
                                        Color::white(), TextAnchor::MiddleCenter);
  if (t) {
    t->supportRichText = true;
    t->raycastTarget = false;
  }
  // The duration covers both fades: of the 3 seconds, 0.5 go to sliding in and 0.5 to sliding out,
  // which leaves 2 at rest.
  banner->AddComponent<EventBannerAnimation>()->displayDuration = 3;
  return banner;
}

void EventOverlay::Update() {
  const GameEventSystem* events = gameObject()->GetComponent<GameEventSystem>();
  if (!events) return;
  if (events->eventsStarted() != bannersShown_) {
    // Caught up before the event is looked at: a start whose event is already over is counted as
    // seen and not announced late. If several starts fall between two updates, one banner is made,
    // for the event that is current now.
    bannersShown_ = events->eventsStarted();
    if (const GameEventSystem::GameEvent* e = events->GetCurrentEvent()) CreateEventBanner(*e);
  }
  UpdateStatusBar(*events);
}

void EventOverlay::UpdateStatusBar(const GameEventSystem& events) {
  GameObject* bar = eventStatusPanel.Get();
  if (!bar) return;
  const GameEventSystem::GameEvent* e = events.GetCurrentEvent();
  if (!e) {
    if (bar->activeSelf()) bar->SetActive(false);
    return;
  }
  if (!bar->activeSelf()) bar->SetActive(true);
  if (auto* clear = bar->GetComponent<KeepClearOf>()) {
    CreatureSelector* selector = CreatureSelector::Instance();
    GameObject* strip = selector ? selector->statusBar.Get() : nullptr;
    // Looked up again on each update while an event lasts, because the selector or its strip may
    // appear after the bar was built. Without a selector the bar has nothing to keep clear of.
    if (clear->other.Get() != strip) clear->other = strip;
  }
  if (Text* t = eventNameText.Get()) {
    if (t->text != e->name) t->text = e->name;
    const Color c = StatusTextColor(e->type);
    if (!(t->color == c)) {
      t->color = c;
      UI::KeepLegibleOnItsBox(t);  // each event has its own colour
    }
  }
  if (RectTransform* fill = eventTimeFill.Get()) {
    // With 12 of 30 seconds left the share is 0.4 and the fill covers the left 40%. A duration of
    // zero gives an empty bar instead of a division by zero.
    const float share = e->duration > 0 ? events.GetEventTimeRemaining() / e->duration : 0;
    fill->anchorMax = {std::clamp(share, 0.0f, 1.0f), 1};
  }
}

}  // namespace vd
