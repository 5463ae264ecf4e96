// GameUI: the in-world HUD of a running world, on the visit's "GameUI"
// object.
//
// On its first frame it builds the HUD canvas "GameCanvas" (a root object,
// sort order 100, scaled from 1920x1080 by width), the details panel and the
// in-world settings panel (both hidden), the exit button, the six bottom
// buttons and the DNA display. Every in-world overlay (toasts, the game-over
// screen, later panels) goes on that one canvas, found by its name.
//
// While the details panel is shown, its text follows the creature registry's
// statistics every frame; the text is assigned only when it differs, so an
// unchanged label is not laid out again. The speed button belongs to the
// speed controller made beside the HUD.
//
// ExitWorld() is the one way out of a world (the exit button, "返回主菜单"
// and the game-over button all come here): normal time, the world saved,
// every in-world manager and living thing destroyed, the main screens back
// with no panel open, the HUD canvas and the HUD gone. What outlives a visit
// (the DNA manager, the skill tree screen, the long-lived managers) stays.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "simulation/simulation_services.h"
#include "worlds/hud_canvas.h"

namespace vd {

class Button;
class Canvas;
class GameObject;
class Slider;
class Text;

class GameUI : public Component, public WorldExitSource {
 public:
  static constexpr const char* kCanvasName = HudCanvas::kName;

  Ref<GameObject> speciesMarks;  // the colour-vision marks of this visit
  Ref<Canvas> mainCanvas;
  Ref<GameObject> detailsPanel;
  Ref<Text> detailsText;
  Ref<GameObject> settingPanel;
  Ref<GameObject> pausedMark;  // "已暂停" above the speed button while paused

  // The volume label's percentage: value x 100, halves to even.
  static int VolumePercent(float value);

  void ShowDetailsPanel();
  void HideDetailsPanel();
  void ShowSettingPanel();
  void HideSettingPanel();
  void ExitWorld() override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void CreateDetailsPanel();
  void CreateSettingsPanel();
  void CreateBottomButtons();
  void CreateTimeSpeedButton(GameObject* canvas);
  void CreateDnaDisplay();
  Button* CreateButton(const char* name, const char* label, Vector2 anchor, Vector2 position,
                       Vector2 size, Color color);
  static void CenterCamera();
  static void OpenSkillTree();
  static void CleanUpWorldSystems();
};

}  // namespace vd
