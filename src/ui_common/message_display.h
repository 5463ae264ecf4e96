// MessageDisplay: short toast messages over a running world, and
// FontManager, the one cached standard font for code-built texts.
//
// The toasts stand in a column in the lower middle of the HUD canvas
// ("GameCanvas"; the main canvas is never used, since its children come
// back on when the player leaves). The column is laid out by a vertical
// layout group: oldest first, the stack sitting on the column's bottom edge,
// so the newest is lowest and a removed message's gap closes. On a screen
// wider than 16:9 the column rises just enough to stay clear of the HUD's
// bottom row of buttons, and each new toast brings the column above the
// panels opened on the canvas since. Toasts take no presses. Each toast is
// a dark strip of coloured text, 30 high for one line and growing to fit a
// message of several lines (line breaks or wrapping); it stays for 70 % of its
// duration and fades over the rest, on the scaled clock: a paused world
// holds every toast as it is (a toast shown while paused stays fully
// readable), a faster one shortens them. Each fade is a routine of its own.
//
// One MessageDisplay per running world; Instance() is the one registered
// last. Without a HUD canvas when it starts, or without an instance, toasts
// are dropped.
#pragma once

#include <memory>
#include <string_view>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_types.h"

namespace vd {

class GameObject;

class MessageDisplay : public Component {
 public:
  static constexpr float kDefaultDuration = 2;
  static constexpr Color kWhite{1, 1, 1, 1};
  static constexpr Color kSuccess{0, 1, 0, 1};
  static constexpr Color kWarning{1, 235.0f / 255, 4.0f / 255, 1};
  static constexpr Color kError{1, 0.3f, 0.3f, 1};

  Ref<GameObject> messageContainer;

  static MessageDisplay* Instance();

  void ShowMessage(std::string_view message, Color color, float duration);
  static void Show(std::string_view message);
  static void ShowSuccess(std::string_view message);
  static void ShowWarning(std::string_view message);
  static void ShowError(std::string_view message);

  void Awake() override;
  void Start() override;

 private:
  static void ShowWith(std::string_view message, Color color);
  Routine FadeOut(Ref<GameObject> message, float duration);
};

namespace FontManager {
// The standard font, looked up once and cached; null (nothing cached) when
// no font can be had.
std::shared_ptr<Font> GetStandardFont();
void ClearCache();
}  // namespace FontManager

}  // namespace vd
