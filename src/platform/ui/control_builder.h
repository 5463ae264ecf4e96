// One builder per control: a slider, a toggle and a button are put together
// the same way on every screen, and only their look (colours, handle size,
// insets, effects) is passed in. A screen places the control's object itself
// (anchor, size) and hands it here to be filled in, so whatever a screen does
// not set looks the same everywhere: the press tints, the disabled grey, the
// handle's travel, the checkmark's place.
//
// The builders name the parts "Background", "Fill Area"/"Fill", "Handle
// Slide Area"/"Handle", "Checkmark" and "Text", which playtests and the
// screens' own code look up by path.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/math.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_types.h"

namespace vd {

class Button;
class GameObject;
class Selectable;
class Slider;
class Text;
class Toggle;

namespace UIControls {

// Insets from the parent's edges, in canvas units.
struct Edges {
  float left = 0, right = 0, bottom = 0, top = 0;
};

// A drop shadow or outline: colour and offset.
struct Effect {
  Color color;
  Vector2 offset;
};

// Buttons the player cannot use now are drawn this grey (multiplied over
// their colour), on every screen.
inline constexpr Color kDisabledTint{0.6f, 0.6f, 0.6f, 1};

struct SliderLook {
  Color background{0.8f, 0.8f, 0.8f, 1};
  Color fill{0.2f, 0.6f, 0.9f, 1};
  Color handle{1, 1, 1, 1};
  // Width and height; a height of 0 spans the slide area's height.
  Vector2 handleSize{20, 0};
  // The background and the fill area lie in this band of the slider's
  // height (0..1), less their insets.
  float bandMin = 0, bandMax = 1;
  Edges backgroundInsets;
  Edges fillInsets{5, 5, 5, 5};
  Edges handleAreaInsets{5, 5, 5, 5};
  std::optional<Effect> handleShadow;
  std::optional<Effect> handleOutline;
};

struct SliderRange {
  float min = 0, max = 1, value = 0;
  bool wholeNumbers = false;
};

struct ToggleLook {
  Color background{0.3f, 0.3f, 0.3f, 1};
  Color checkmark{0, 1, 0, 1};
  Vector2 checkmarkSize{40, 40};
};

struct LabelLook {
  int fontSize = 20;
  Color color{1, 1, 1, 1};
  FontStyle fontStyle = FontStyle::Normal;
  Edges insets;
  std::optional<Effect> shadow;
};

struct ButtonLook {
  Color color{1, 1, 1, 1};
  std::optional<Effect> shadow;
  std::optional<Effect> outline;
  // Highlight and press tint the button by its own colour (x1.2 and x0.8)
  // instead of the toolkit's neutral greys.
  bool tintByColor = false;
  LabelLook label;
};

// Contrast between two colours as the eye weighs it (1 to 21; alpha ignored).
float ContrastRatio(Color a, Color b);
// The least contrast a text a player must read keeps with what is behind it.
inline constexpr float kLeastContrast = 3;
// When `text`'s colour (or a rich-text run's) falls short of kLeastContrast
// against `behind`, gives it a drop shadow in black (white for a dark run),
// so the colours it was given can stay; one it has already is kept. Returns
// whether it added one.
bool KeepLegible(Text& text, Color behind);

// Draws a control that still takes presses (its refusal is its own answer)
// as if disabled, while `refused`: the disabled grey in every state. Off
// again, it has the toolkit's plain tints.
void DrawRefused(Selectable& control, bool refused);

// Fills `go` (placed by the caller) with a left-to-right slider: its
// "Background", "Fill Area" with "Fill", and "Handle Slide Area" with
// "Handle". The value is set without notifying.
Slider* BuildSlider(GameObject* go, const SliderLook& look, const SliderRange& range);

// Fills `go` with a toggle: "Background" filling it (the target graphic) and
// a centred "Checkmark", shown while on. The state is set without notifying.
Toggle* BuildToggle(GameObject* go, const ToggleLook& look, bool on);

// Gives `go` an image in the look's colour, its effects, a Button and a
// "Text" label filling it less the label's insets. `font` null: the
// toolkit's default font.
Button* BuildButton(GameObject* go, const ButtonLook& look, std::string_view label,
                    std::shared_ptr<Font> font);

}  // namespace UIControls
}  // namespace vd
