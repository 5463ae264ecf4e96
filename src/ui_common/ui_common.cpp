#include "ui_common/ui_common.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "platform/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/control_builder.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/mask.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/shadow.h"
#include "platform/ui/standalone_input_module.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "simulation/simulation_context.h"

namespace vd::UI {

GameObject* CreateObject(std::string name, Transform* parent) {
  GameObject* go = GameObject::Create(std::move(name));
  go->AddComponent<RectTransform>();
  if (parent) go->transform().SetParent(parent, false);
  return go;
}

GameObject* CreateObject(std::string name, GameObject* parent) {
  return CreateObject(std::move(name), parent ? &parent->transform() : nullptr);
}

RectTransform* SetAnchored(GameObject* go, Vector2 anchor, Vector2 position, Vector2 size) {
  RectTransform* rt = RectTransform::Of(go);
  rt->SetAnchored(anchor, position, size);
  return rt;
}

RectTransform* SetStretched(GameObject* go, float left, float right, float bottom, float top,
                            Vector2 anchorMin, Vector2 anchorMax) {
  RectTransform* rt = RectTransform::Of(go);
  rt->SetStretched(left, right, bottom, top, anchorMin, anchorMax);
  return rt;
}

RectTransform* SetTopBar(GameObject* go, float height, float centreBelowTop) {
  RectTransform* rt = RectTransform::Of(go);
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, height};
  rt->anchoredPosition = {0, -centreBelowTop};
  return rt;
}

RectTransform* SetBottomBar(GameObject* go, float height, float centreAboveBottom) {
  RectTransform* rt = RectTransform::Of(go);
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0};
  rt->sizeDelta = {0, height};
  rt->anchoredPosition = {0, centreAboveBottom};
  return rt;
}

Canvas* CreateCanvas(std::string name, int sortingOrder, float match) {
  GameObject* go = GameObject::Create(std::move(name));
  go->AddComponent<RectTransform>();
  auto* canvas = go->AddComponent<Canvas>();
  canvas->sortingOrder = sortingOrder;
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {kDesignWidth, kDesignHeight};
  scaler->matchWidthOrHeight = match;
  go->AddComponent<GraphicRaycaster>();
  return canvas;
}

GameObject* EnsureEventSystem() {
  if (EventSystem* es = EventSystem::current()) return es->gameObject();
  GameObject* go = GameObject::Create("EventSystem");
  go->AddComponent<EventSystem>();
  go->AddComponent<StandaloneInputModule>();
  return go;
}

Image* AddImage(GameObject* go, Color color) {
  auto* img = go->AddComponent<Image>();
  img->color = color;
  return img;
}

void AddShadow(GameObject* go, Color color, Vector2 offset) {
  auto* s = go->AddComponent<Shadow>();
  s->effectColor = color;
  s->effectDistance = offset;
}

void AddOutline(GameObject* go, Color color, Vector2 offset) {
  auto* s = go->AddComponent<Outline>();
  s->effectColor = color;
  s->effectDistance = offset;
}

namespace {
// Set once every road of the font chain has failed in this run. The screens
// ask for a font for every label; with no font on the machine one report
// says it all, where one per label would bury the rest of the log.
struct FontChainFailure {
  bool reported = false;
};
}  // namespace

std::shared_ptr<Font> GetSafeFont(std::string_view fontName, int size) {
  bool& reported = ContextState<FontChainFailure>().reported;
  std::shared_ptr<Font> font;
  std::string error;
  font = Font::CreateDynamicFontFromOSFont(fontName, size, &error);
  if (!font && !reported) Log::Warning("无法创建系统字体 {0}: {1}", fontName, error);
  if (!font) {
    font = Font::GetBuiltinResource("LegacyRuntime.ttf", &error);
    if (!font && !reported) Log::Warning("{0}", error);
  }
  if (!font) {
    font = Font::GetBuiltinResource("Arial.ttf", &error);
    if (!font && !reported) Log::Warning("无法获取Arial字体: {0}", error);
  }
  if (!font) {
    font = Font::CreateDynamicFontFromOSFont("Arial", 16, &error);
    if (!font && !reported) Log::Warning("无法创建默认字体: {0}", error);
  }
  if (!font) {
    if (!reported) Log::Error("所有字体获取方式都失败，创建默认字体对象（文字将无法显示）");
    reported = true;
    font = std::make_shared<Font>("Arial", size, false);
  }
  return font;
}

namespace {
// What is drawn under a point, bottom first: every image of the canvas drawn
// before an element, blended over a base colour.
// Two grounds at once (a light and a dark world under the canvas): one walk
// of the boxes below serves both.
struct Under {
  Vector2 at;  // canvas units
  std::array<Color, 2> colour;
  void Over(GameObject* go) {
    auto* image = go->GetComponent<Image>();
    if (!image || !image->enabled() || !go->activeSelf() || image->color.a <= 0.05f) return;
    const Rect r = RectTransform::Of(go)->canvasRect();
    if (at.x < r.xMin() || at.x > r.xMax() || at.y < r.yMin() || at.y > r.yMax()) return;
    const Color& l = image->color;
    for (Color& c : colour)
      c = {c.r + (l.r - c.r) * l.a, c.g + (l.g - c.g) * l.a, c.b + (l.b - c.b) * l.a, 1};
  }
  void OverAll(GameObject* go) {  // a branch drawn before: it and its children
    if (!go->activeSelf()) return;
    Over(go);
    for (Transform* c : go->transform().children()) OverAll(c->gameObject());
  }
};

// The colour behind `go`'s centre on its canvas, over each base where
// nothing opaque is drawn.
std::array<Color, 2> ColourBehind(GameObject* go, std::array<Color, 2> base) {
  std::vector<Transform*> chain;  // the canvas's child first, `go` last
  for (Transform* t = &go->transform(); t && t->parent(); t = t->parent()) chain.push_back(t);
  std::reverse(chain.begin(), chain.end());
  Under u{RectTransform::Of(go)->canvasRect().center(), base};
  for (size_t i = 0; i < chain.size(); ++i) {
    for (Transform* sibling : chain[i]->parent()->children()) {
      if (sibling == chain[i]) break;
      u.OverAll(sibling->gameObject());
    }
    if (i + 1 < chain.size()) u.Over(chain[i]->gameObject());
  }
  return u.colour;
}
}  // namespace

void KeepLegibleOnItsBox(Text* text) {
  if (!text) return;
  // Whatever lies under the canvas, a light or a dark world: both must do.
  for (Color behind : ColourBehind(text->gameObject(), {Color{1, 1, 1, 1}, Color{0, 0, 0, 1}}))
    UIControls::KeepLegible(*text, behind);
}

Text* CreateSafeTextComponent(GameObject* parent, std::string_view text, int fontSize,
                              std::optional<Color> color, TextAnchor alignment,
                              FontStyle fontStyle) {
  if (!parent) {
    Log::Error("CreateSafeTextComponent: parent is null");
    return nullptr;
  }
  try {
    auto* t = parent->AddComponent<Text>();
    t->text = std::string(text);
    t->font = GetSafeFont("Arial", fontSize);
    t->fontSize = fontSize;
    t->color = color.value_or(Color{0, 0, 0, 1});
    t->alignment = alignment;
    t->fontStyle = fontStyle;
    // Where the colours a screen gives fall short of the box behind, an
    // edge keeps them readable.
    KeepLegibleOnItsBox(t);
    return t;
  } catch (const std::exception& e) {
    Log::Error("CreateSafeTextComponent error: {0}", e.what());
    return nullptr;
  }
}

int ShrinkToFitHeight(Text* text, int minSize) {
  const float height = RectTransform::Of(text->gameObject())->rect().height;
  float tried = 0;  // the height of the last size tried
  auto fits = [&](int size) {
    text->fontSize = size;
    tried = text->preferredHeight();
    return tried <= height + 0.5f;
  };
  // A text's height grows with its size, so the largest size that fits lies
  // in [fitting, tooTall) and each try narrows it. Each try lays the whole
  // text out at a new size (its every character measured anew), so the first
  // one is aimed. A text's height grows as its size where its lines are its
  // own and about as the square where it wraps (taller lines, and more of
  // them); a dialog's text is some of each, so the aim takes the power 1.5.
  // That guess and its neighbour usually settle it; halving the range
  // finishes the rest.
  const int start = text->fontSize;
  if (start <= minSize || fits(start)) {
    text->fontSize = start;
    return start;
  }
  int fitting = minSize, tooTall = start;
  auto tryAt = [&](int size) {
    if (size <= fitting || size >= tooTall) return;
    if (fits(size))
      fitting = size;
    else
      tooTall = size;
  };
  const float aim =
      static_cast<float>(start) * std::pow(std::max(0.0f, height + 0.5f) / tried, 1 / 1.5f);
  const int guess = aim >= static_cast<float>(minSize) && aim < static_cast<float>(start)
                        ? static_cast<int>(aim)
                        : minSize;
  tryAt(guess);
  tryAt(fitting == guess ? guess + 1 : guess - 1);
  while (tooTall - fitting > 1) tryAt(fitting + (tooTall - fitting) / 2);
  text->fontSize = fitting;
  return fitting;
}

Text* CreateLabel(GameObject* parent, std::string name, std::string_view text, int fontSize,
                  Color color, TextAnchor alignment, FontStyle fontStyle, float insetX,
                  float insetY) {
  GameObject* go = CreateObject(std::move(name), parent);
  SetStretched(go, insetX, insetX, insetY, insetY);
  return CreateSafeTextComponent(go, text, fontSize, color, alignment, fontStyle);
}

Toggle* CreateOptionRow(GameObject* area, std::string_view name, Vector2 position, bool on) {
  GameObject* row = CreateObject(std::string(name) + "Option", area);
  SetAnchored(row, {0.5f, 0.5f}, position, {600, 80});
  GameObject* label = CreateObject("Name", row);
  SetAnchored(label, {0, 0.5f}, {120, 0}, {200, 60});
  CreateSafeTextComponent(label, name, 28, UIColors::BodyText, TextAnchor::MiddleLeft);
  return CreateSettingsToggle(row, "Toggle", {1, 0.5f}, {-80, 0}, {100, 50}, on);
}

Button* CreateCloseButton(GameObject* box) {
  GameObject* go = CreateObject("CloseButton", box);
  SetAnchored(go, {1, 1}, {-30, -30}, {60, 60});
  UIControls::ButtonLook look;
  look.color = UIColors::CloseButton;
  look.label.fontSize = 36;
  return UIControls::BuildButton(go, look, "×", GetSafeFont("Arial", 36));
}

Button* CreateButton(GameObject* parent, std::string name, std::string_view label, Vector2 anchor,
                     Vector2 position, Vector2 size, Color color, int fontSize, FontStyle style) {
  GameObject* go = CreateObject(std::move(name), parent);
  SetAnchored(go, anchor, position, size);
  UIControls::ButtonLook look;
  look.color = color;
  look.label.fontSize = fontSize;
  look.label.fontStyle = style;
  return UIControls::BuildButton(go, look, label, GetSafeFont("Arial", fontSize));
}

Button* CreateMenuButton(GameObject* parent, std::string_view label, Vector2 anchor,
                         Vector2 position, Vector2 size, Color color) {
  GameObject* go = CreateObject(std::string(label) + "Button", parent);
  SetAnchored(go, anchor, position, size);
  UIControls::ButtonLook look;
  look.color = color;
  look.shadow = UIControls::Effect{{0, 0, 0, 0.15f}, {3, -3}};
  look.outline = UIControls::Effect{{1, 1, 1, 0.3f}, {1, 1}};
  look.tintByColor = true;
  look.label = {24,
                Color::white(),
                FontStyle::Bold,
                {10, 10, 5, 5},
                UIControls::Effect{{0, 0, 0, 0.25f}, {1, -1}}};
  return UIControls::BuildButton(go, look, label, GetSafeFont("Arial", 24));
}

Toggle* CreateSettingsToggle(GameObject* parent, std::string name, Vector2 anchor, Vector2 position,
                             Vector2 size, bool on) {
  GameObject* go = CreateObject(std::move(name), parent);
  SetAnchored(go, anchor, position, size);
  return UIControls::BuildToggle(go, UIControls::ToggleLook{}, on);
}

VerticalScrollList AddVerticalScrollList(GameObject* area) {
  VerticalScrollList l;
  l.viewport = CreateObject("Viewport", area);
  SetStretched(l.viewport, 10, 10, 10, 10);
  AddImage(l.viewport, {1, 1, 1, 0.01f});
  l.viewport->AddComponent<Mask>()->showMaskGraphic = false;
  GameObject* content = CreateObject("Content", l.viewport);
  l.content = RectTransform::Of(content);
  l.content->anchorMin = {0, 1};
  l.content->anchorMax = {1, 1};
  l.content->pivot = {0.5f, 1};
  l.content->anchoredPosition = {0, 0};
  l.content->sizeDelta = {0, 0};
  l.layout = content->AddComponent<VerticalLayoutGroup>();
  l.layout->spacing = 10;
  l.layout->padding = {10, 10, 10, 10};
  l.layout->childForceExpandHeight = false;
  content->AddComponent<ContentSizeFitter>()->verticalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  l.scroll = area->AddComponent<ScrollRect>();
  l.scroll->content = l.content;
  l.scroll->viewport = RectTransform::Of(l.viewport);
  l.scroll->horizontal = false;
  l.scroll->vertical = true;
  return l;
}

}  // namespace vd::UI
