// MissionPanel: the collapsible list of open missions at the right edge of
// the HUD, the completion pop-up and the new-mission toast.
//
// It sits on the mission system's object, after the system, and is built on
// the first frame under the HUD canvas "GameCanvas" (or, without one, on a
// canvas "MissionCanvas" of its own). The list shows the first four open
// missions in table order; it is rebuilt when the panel is made and after
// every completion, when a pop-up "MissionComplete" also shows for three
// seconds of game time. Between rebuilds the items' bars and "n/target"
// texts follow progress at most every half second of game time while the
// panel is shown (collapsed too); a hidden panel is not refreshed, while the
// missions themselves go on. A new-mission announcement becomes a yellow
// toast. Removing the component removes its panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui/ui_types.h"
#include "progression/mission_system.h"

namespace vd {

class Button;
class GameObject;
class Image;
class RectTransform;
class Text;

class MissionPanel : public Component {
 public:
  static constexpr size_t kMaxShown = 4;
  static constexpr float kPopupSeconds = 3;
  static constexpr Color kAnnouncementColor{1, 0.92f, 0.016f, 1};

  Ref<GameObject> missionPanel;
  Ref<GameObject> missionListContainer;
  Ref<Button> collapseButton;
  bool isPanelExpanded = true;
  double lastRefreshTime = 0;

  // The fill colour of a bar at `ratio` of its target.
  static Color ProgressColor(float ratio);

  void ShowPanel();
  void HidePanel();
  void ToggleCollapse();
  void RefreshMissionDisplay();
  void UpdateMissionTexts();
  // The pop-up for `m` on the HUD canvas, removed after three game seconds.
  GameObject* ShowCompletionPopup(const MissionSystem::Mission& m);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Item {
    Ref<RectTransform> fill;
    Ref<Image> fillImage;
    Ref<Text> progress;
  };
  MissionSystem* System() const;
  void CreateMissionPanel();
  void ApplyPanelState();
  void CreateMissionItem(const MissionSystem::Mission& m);
  static void ShowProgress(const Item& item, const MissionSystem::Mission& m);
  Routine RemoveLater(Ref<GameObject> go, float seconds);
  bool InfoPanelInTheWay() const;

  std::vector<Item> items_;
  Ref<Text> collapseLabel_;
  size_t completionsShown_ = 0;   // completions given their pop-up
  size_t completionsListed_ = 0;  // completions the list has been refreshed for
  std::vector<double> completedAt_;  // game time each completion was first seen
  // The pop-ups on screen, with the completion each tells.
  std::vector<std::pair<Ref<GameObject>, size_t>> popupsUp_;
  uint64_t announcementsShown_ = 0;
};

}  // namespace vd
