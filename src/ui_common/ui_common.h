// Shared building blocks of the game's screens: the layout convention
// (anchored and stretched rectangles in reference pixels of the 1920x1080
// design), the standard colours of the screens, and the font chain that asks
// for "Arial" and falls back to the engine's built-in fonts.
//
// Every helper takes the parent explicitly and names the object it makes, so
// screens can find each other's objects by name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/ui/font.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_types.h"

namespace vd {

class Button;
class Toggle;
class Canvas;
class Image;
class ScrollRect;
class Text;
class Toggle;
class VerticalLayoutGroup;

namespace UIColors {
inline constexpr Color TitleBar{0.2f, 0.6f, 0.9f, 1};
inline constexpr Color CloseButton{0.8f, 0.2f, 0.2f, 1};
inline constexpr Color Mask{0, 0, 0, 0.6f};
inline constexpr Color ContentPanel{0.96f, 0.96f, 0.96f, 1};
inline constexpr Color ConfirmButton{0.2f, 0.7f, 0.2f, 1};
inline constexpr Color CancelButton{0.7f, 0.2f, 0.2f, 1};
inline constexpr Color BodyText{0.2f, 0.2f, 0.2f, 1};
inline constexpr Color Title{1, 1, 1, 1};
}  // namespace UIColors

namespace UI {

inline constexpr float kDesignWidth = 1920;
inline constexpr float kDesignHeight = 1080;

// A new UI object with a RectTransform, child of `parent` (a root when null).
GameObject* CreateObject(std::string name, Transform* parent);
GameObject* CreateObject(std::string name, GameObject* parent);

// Anchored at a point of the parent, centre `position` from it, size w x h.
RectTransform* SetAnchored(GameObject* go, Vector2 anchor, Vector2 position, Vector2 size);
// Spans the parent's anchorMin..anchorMax less insets (left, right, bottom, top).
RectTransform* SetStretched(GameObject* go, float left = 0, float right = 0, float bottom = 0,
                            float top = 0, Vector2 anchorMin = {0, 0}, Vector2 anchorMax = {1, 1});
// Stretched across the parent's top edge: `height` tall, its centre
// `centreBelowTop` below the edge (a title bar: 80 and 40).
RectTransform* SetTopBar(GameObject* go, float height, float centreBelowTop);
// Stretched across the bottom edge, centre `centreAboveBottom` above it.
RectTransform* SetBottomBar(GameObject* go, float height, float centreAboveBottom);

// A screen-space canvas scaled from 1920x1080 (match 0: width, 1: height)
// with a raycaster, on a new root object.
Canvas* CreateCanvas(std::string name, int sortingOrder, float matchWidthOrHeight);
// The scene's "EventSystem" object with its input module, made when missing.
GameObject* EnsureEventSystem();

Image* AddImage(GameObject* go, Color color);
void AddShadow(GameObject* go, Color color, Vector2 offset);
void AddOutline(GameObject* go, Color color, Vector2 offset);

// The font chain of the screens: the operating-system font `fontName` at
// `size`, else the built-in runtime font, else the built-in "Arial.ttf",
// else the operating-system "Arial" at 16, else an empty font named
// "Arial"; each failure is logged, until every road has failed once in
// this run: from then on the empty font comes without a word. Never null.
std::shared_ptr<Font> GetSafeFont(std::string_view fontName, int size);

// Adds a text to `parent` itself (null parent: logs and returns null).
// Colour defaults to opaque black.
Text* CreateSafeTextComponent(GameObject* parent, std::string_view text, int fontSize,
                              std::optional<Color> color = std::nullopt,
                              TextAnchor alignment = TextAnchor::MiddleCenter,
                              FontStyle fontStyle = FontStyle::Normal);

// Gives the text a drop shadow when its colours (its own, or a rich-text run's)
// stand out less than 3:1 from the boxes it lies on; the colours stay.
// CreateSafeTextComponent does this for every text it makes.
void KeepLegibleOnItsBox(Text* text);

// Lowers the text's font size to the largest size, down to `minSize`, at
// which its lines fit the height of its rectangle at its rectangle's width
// (the size a descent one step at a time would stop at). For a
// fixed text in a fixed box whose font's line height the layout cannot know
// in advance: the text stays whole and inside the box instead of being cut
// or running over its neighbours. Returns the size it settled on.
int ShrinkToFitHeight(Text* text, int minSize);

// A child object `name` filling `parent` less insets, with a text.
Text* CreateLabel(GameObject* parent, std::string name, std::string_view text, int fontSize,
                  Color color, TextAnchor alignment = TextAnchor::MiddleCenter,
                  FontStyle fontStyle = FontStyle::Normal, float insetX = 0, float insetY = 0);

// A settings row `name` + "Option", 600x80 centred `position` from the
// centre of `area`: the name (28, body text, left) and at the right a 100x50
// "Toggle", dark grey, with a green 40x40 "Checkmark" while it is on. Starts
// at `on` without notifying.
Toggle* CreateOptionRow(GameObject* area, std::string_view name, Vector2 position, bool on);

// A box's red "×" in its top-right corner: "CloseButton", 60 square, 30 in
// from both edges, with a "Text" label.
Button* CreateCloseButton(GameObject* box);

// A button object `name` with an image in `color` and a "Text" child label
// (20 by default, white, centred) filling it, anchored like SetAnchored: the
// plain button of the in-world screens.
Button* CreateButton(GameObject* parent, std::string name, std::string_view label, Vector2 anchor,
                     Vector2 position, Vector2 size, Color color, int fontSize = 20,
                     FontStyle style = FontStyle::Normal);

// The menu-button look of the main screens and their dialogs: an object
// `label` + "Button" in `color` with a drop shadow and a light outline, and a
// "Text" label (24 bold white, shadowed) filling it less 10 left and right
// and 5 top and bottom. Pressing tints it by the colour x1.2, holding by
// x0.8 (every channel), disabled grey.
Button* CreateMenuButton(GameObject* parent, std::string_view label, Vector2 anchor,
                         Vector2 position, Vector2 size, Color color);

// The on/off switch of the settings screens: an object `name`, placed like
// SetAnchored, with a dark background and a green checkmark 40 square.
Toggle* CreateSettingsToggle(GameObject* parent, std::string name, Vector2 anchor, Vector2 position,
                             Vector2 size, bool on);

// A list that scrolls vertically inside `area`: a masked "Viewport" inset by
// 10 and a "Content" column that grows down from its top, laid out by a
// vertical layout group (spacing and padding 10, heights not stretched); the
// caller sets what else its rows need.
struct VerticalScrollList {
  GameObject* viewport;
  RectTransform* content;
  VerticalLayoutGroup* layout;
  ScrollRect* scroll;
};
VerticalScrollList AddVerticalScrollList(GameObject* area);

}  // namespace UI
}  // namespace vd
