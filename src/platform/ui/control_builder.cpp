/*
 * Builds sliders, toggles and buttons from look structs onto an object the caller supplies. The
 * builders create child objects, place and paint them, and add the control component; sliders and
 * toggles are then handed the graphics and rects they drive. Child order matters, since later
 * siblings draw over earlier ones. BuildButton also passes its label through KeepLegible, which
 * measures text against the colour behind it and can add a shadow where contrast falls short.
 * DrawRefused recolours an existing control.
 */
#include "platform/ui/control_builder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/shadow.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace vd::UIControls {
namespace {

GameObject* Child(const char* name, GameObject* parent) {
  GameObject* go = GameObject::Create(name);
  go->AddComponent<RectTransform>();
  // false keeps the fresh local values, so the child starts out relative to its parent, wherever
  // that stands.
  go->transform().SetParent(&parent->transform(), false);
  return go;
}

RectTransform* Stretch(GameObject* go, const Edges& e, Vector2 anchorMin = {0, 0},
                       Vector2 anchorMax = {1, 1}) {
  RectTransform* rt = RectTransform::Of(go);
  rt->SetStretched(e.left, e.right, e.bottom, e.top, anchorMin, anchorMax);
  return rt;
}

Image* Paint(GameObject* go, Color c) {
  auto* img = go->AddComponent<Image>();
  img->color = c;
  return img;
}

template <typename T>
void AddEffect(GameObject* go, const std::optional<Effect>& e) {
  if (!e) return;
  auto* s = go->AddComponent<T>();
  s->effectColor = e->color;
  s->effectDistance = e->offset;
}

}  // namespace

// Compares relative luminance, lighter over darker, so the order of the arguments does not matter:
// white and black give 1.05 / 0.05 = 21, equal colours 1. Alpha is ignored.
float ContrastRatio(Color a, Color b) {
  auto lum = [](Color c) {
    auto lin = [](float v) {
      return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
  };
  const float la = lum(a), lb = lum(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Returns true only when it adds a shadow; false means the contrast suffices or a strong enough
// edge is there already.
bool KeepLegible(Text& text, Color behind) {
  // The runs that fall short: the text's own colour, or those of its
  // coloured runs.
  std::vector<Color> shortOf;
  if (ContrastRatio(text.color, behind) < kLeastContrast) shortOf.push_back(text.color);
  if (text.supportRichText) {
    std::vector<RichTextSpan> spans;
    ParseRichText(text.text, spans);
    for (const RichTextSpan& s : spans)
      if (s.style.hasColor && ContrastRatio(s.style.color, behind) < kLeastContrast)
        shortOf.push_back(s.style.color);
  }
  if (shortOf.empty()) return false;
  for (auto& c : text.gameObject()->components())
    if (auto* fx = dynamic_cast<Shadow*>(c.get()); fx && fx->effectColor.a >= 0.5f)
      return false;  // it has its edge already
  // One shadow for all of them: dark unless a run is too dark for it. A
  // drop shadow rather than an outline: thin strokes stay clean at a phone's
  // small scale.
  const Color black{0, 0, 0, 0.55f}, white{1, 1, 1, 0.7f};
  bool darkWorks = true;
  // The ratio ignores alpha, so each run is held against solid black; a single failing run turns
  // the shared shadow white.
  for (Color c : shortOf) darkWorks = darkWorks && ContrastRatio(c, black) >= kLeastContrast;
  const Color edge = darkWorks ? black : white;
  auto* o = text.gameObject()->AddComponent<Shadow>();
  o->effectColor = edge;
  o->effectDistance = {1, -1};
  return true;
}

void DrawRefused(Selectable& control, bool refused) {
  ColorBlock& c = control.colors;
  const ColorBlock plain;
  const Color normal = refused ? kDisabledTint : plain.normalColor;
  // normalColor doubles as the record of the current state, so repeated calls change nothing until
  // the state flips.
  if (c.normalColor == normal) return;
  c.normalColor = normal;
  c.highlightedColor = refused ? kDisabledTint : plain.highlightedColor;
  c.pressedColor = refused ? kDisabledTint : plain.pressedColor;
  c.selectedColor = refused ? kDisabledTint : plain.selectedColor;
  c.disabledColor = kDisabledTint;
}

Slider* BuildSlider(GameObject* go, const SliderLook& look, const SliderRange& range) {
  // The band is a vertical fraction of the control: 0.25 to 0.75 keeps background and fill in the
  // middle half before insets, while the handle area spans the full height.
  const Vector2 bandMin{0, look.bandMin}, bandMax{1, look.bandMax};
  GameObject* bg = Child("Background", go);
  Stretch(bg, look.backgroundInsets, bandMin, bandMax);
  Paint(bg, look.background);
  GameObject* fillArea = Child("Fill Area", go);
  Stretch(fillArea, look.fillInsets, bandMin, bandMax);
  GameObject* fill = Child("Fill", fillArea);
  Stretch(fill, {});
  Paint(fill, look.fill);
  GameObject* area = Child("Handle Slide Area", go);
  Stretch(area, look.handleAreaInsets);
  GameObject* handle = Child("Handle", area);
  RectTransform* hrt = Stretch(handle, {});
  if (look.handleSize.y > 0) {
    // A fixed height, centred in the slide area.
    const float areaHeight = RectTransform::Of(area)->rect().height;
    // On a stretched axis sizeDelta adds to the anchored span: a 30 high handle in a 40 high area
    // gets -10. The area is measured now, so `go` needs its size before this call.
    hrt->sizeDelta = {look.handleSize.x, look.handleSize.y - areaHeight};
  } else {
    hrt->sizeDelta = {look.handleSize.x, 0};
  }
  Image* handleImage = Paint(handle, look.handle);
  AddEffect<Shadow>(handle, look.handleShadow);
  AddEffect<Outline>(handle, look.handleOutline);

  auto* s = go->AddComponent<Slider>();
  s->targetGraphic = handleImage;
  s->fillRect = RectTransform::Of(fill);
  s->handleRect = hrt;
  s->direction = Slider::Direction::LeftToRight;
  s->wholeNumbers = range.wholeNumbers;
  // The limits go in before the value, so the value never meets the ones a new Slider starts with.
  s->SetMinValue(range.min);
  s->SetMaxValue(range.max);
  s->SetValueWithoutNotify(range.value);
  return s;
}

Toggle* BuildToggle(GameObject* go, const ToggleLook& look, bool on) {
  GameObject* bg = Child("Background", go);
  Stretch(bg, {});
  Image* bgImage = Paint(bg, look.background);
  GameObject* check = Child("Checkmark", bg);
  RectTransform::Of(check)->SetAnchored({0.5f, 0.5f}, {0, 0}, look.checkmarkSize);
  Image* checkImage = Paint(check, look.checkmark);
  auto* toggle = go->AddComponent<Toggle>();
  toggle->targetGraphic = bgImage;
  toggle->graphic = checkImage;
  toggle->colors.disabledColor = kDisabledTint;
  // Set after `graphic`, so the checkmark is attached when the state is applied.
  toggle->SetIsOnWithoutNotify(on);
  return toggle;
}

Button* BuildButton(GameObject* go, const ButtonLook& look, std::string_view label,
                    std::shared_ptr<Font> font) {
  Paint(go, look.color);
  AddEffect<Shadow>(go, look.shadow);
  AddEffect<Outline>(go, look.outline);
  auto* b = go->AddComponent<Button>();
  if (look.tintByColor) {
    // A channel of 0.5 becomes 0.6 highlighted and 0.4 pressed.
    b->colors.highlightedColor = look.color * 1.2f;
    b->colors.pressedColor = look.color * 0.8f;
    b->colors.colorMultiplier = 1;
    b->colors.fadeDuration = 0.1f;
  }
  b->colors.disabledColor = kDisabledTint;
  GameObject* textGo = Child("Text", go);
  const Edges& in = look.label.insets;
  Stretch(textGo, in);
  auto* t = textGo->AddComponent<Text>();
  t->text = std::string(label);
  t->font = std::move(font);
  t->fontSize = look.label.fontSize;
  t->color = look.label.color;
  t->alignment = TextAnchor::MiddleCenter;
  t->fontStyle = look.label.fontStyle;
  // Must come before KeepLegible, which takes a shadow of alpha 0.5 or more as edge enough and
  // adds no second one.
  AddEffect<Shadow>(textGo, look.label.shadow);
  // White on a light or saturated button colour: an edge keeps the label
  // readable and both colours as they are.
  KeepLegible(*t, look.color);
  return b;
}

}  // namespace vd::UIControls
