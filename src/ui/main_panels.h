// The live parts of the main-scene panels: the world panel's rows, a compact
// world list that fills any container it sits on, the shop panel's diamond
// count and the settings panel's volume.
//
// Rows are rebuilt from the world manager's current list every time: old rows
// are removed (hidden at once, so neither the layout nor a lookup by name
// sees them, and destroyed at the end of the frame) and new ones made in list
// order.
// Texts use the operating-system font "Arial" at their own sizes; a world
// name is shown as written, without markup, and cut at its box.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "worlds/save_data.h"

namespace vd {

class GameObject;
class GameScene;
class Slider;
class Text;
class Transform;

// On the "WorldPanel" root: one row per world in
// "ContentPanel/ScrollArea/Viewport/Content", each with "开始游戏" and "删除".
class WorldPanel : public Component {
 public:
  static constexpr const char* kContentPath = "ContentPanel/ScrollArea/Viewport/Content";
  Ref<GameObject> worldListContent;

  void Start() override;
  void OnEnable() override;
  void RefreshWorldList();
  // A play time as a duration: "1小时2分", "2分钟", "30秒".
  static std::string FormatTime(float seconds);

 private:
  void CreateWorldItem(const WorldSaveData& world);
};

// A compact list of the worlds as children of its own object: the whole row
// enters its world, "×" deletes it. No screen hosts one today; the
// create-world dialog refreshes any that exists.
class WorldListPanel : public Component {
 public:
  Ref<GameScene> gameScene;

  void Start() override { RefreshWorldList(); }
  void RefreshWorldList();

 private:
  void CreateWorldItem(const WorldSaveData& world);
};

// On the "ShopPanel" root: keeps "钻石: N" current while the panel is open,
// and its ad button asks the ad manager for a video worth 100 diamonds (the
// ad manager pays them). The status line under the button tells the player
// how the request went: loading, paid, or why nothing was paid. While a
// request is on its way the button takes no second one.
class ShopPanel : public Component {
 public:
  static constexpr int kDiamondReward = 100;
  Ref<Text> diamondText;
  Ref<Text> statusText;

  void OnDiamondButtonClicked();
  bool requestInFlight() const { return requestInFlight_; }

  void OnEnable() override;
  void Update() override;

 private:
  void SetStatus(const char* text, Color color);

  int lastDiamonds_ = -1;
  bool requestInFlight_ = false;
};

// On the "SettingPanel" root: while the panel is open the music volume
// follows the slider once it has been moved. Until then the slider shows the
// volume playing: a panel built before the music manager came (as on every
// first launch) would otherwise set the volume to its start value of 0.5 the
// first time it opens.
class SettingPanel : public Component {
 public:
  Ref<Slider> backgroundMusicSlider;
  bool sliderMoved = false;  // set by the slider's own listener
  void Update() override;
};

namespace MainPanels {
// Removes every child of `parent`, last first: hidden now, destroyed at the
// end of the frame.
void ClearChildren(Transform& parent);
}  // namespace MainPanels

}  // namespace vd
