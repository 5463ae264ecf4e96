// WorldSettingsPanel: the start-world dialog a new world shows before it
// starts, in which the player sets how many red, green and yellow creatures
// and trees it begins with (each 0 to 20, whole numbers; 3, 20, 5 and 5 to
// begin with).
//
// It builds itself on its first frame, on its own canvas "SettingsCanvas"
// unless one is given; that canvas has the HUD's sort order and is made
// after the HUD's, so it draws above it. "开始游戏" hands the four numbers to
// OnStartWorld, "取消" calls OnCancel; either then removes the dialog and its
// canvas. A press after the dialog is gone does nothing.
#pragma once

#include <functional>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/math.h"

namespace vd {

class Button;
class Canvas;
class GameObject;
class Slider;
class Text;

class WorldSettingsPanel : public Component {
 public:
  Ref<Canvas> canvas;
  Ref<Slider> redCreatureSlider, greenCreatureSlider, yellowCreatureSlider, treeCountSlider;
  Ref<Text> redCreatureText, greenCreatureText, yellowCreatureText, treeCountText;
  Ref<Button> startButton, cancelButton;
  int defaultRedCreatureCount = 3;
  int defaultGreenCreatureCount = 20;
  int defaultYellowCreatureCount = 5;
  int defaultTreeCount = 5;
  int maxCreatureCount = 20;
  int maxTreeCount = 20;
  std::function<void(int red, int green, int yellow, int trees)> OnStartWorld;
  std::function<void()> OnCancel;

  void Show();
  void Hide();
  void OnStartButtonClicked();
  void OnCancelButtonClicked();

  void Start() override;

  struct Row {
    Slider* slider;
    Text* value;
  };

 private:
  void Close();
  Row CreateSliderRow(GameObject* container, const char* label, float y, int initial, int maximum,
                      Color theme);
};

}  // namespace vd
