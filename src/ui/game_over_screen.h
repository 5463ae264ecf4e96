// GameOverScreen: what the player sees once every creature has died.
//
// A component that answers GameOverScreenSource for as long as it lives; the
// game scene keeps one, and the registry asks it when the last creature dies.
// The screen is a dark cover over the whole screen, the game-over text and
// one button back to the main menu. It goes on the HUD's canvas
// ("GameCanvas") while the HUD is up, else on a canvas of its own,
// "GameOverCanvas", drawn above the world's other screens. The button
// restores normal time, leaves the world through the HUD (WorldExitSource;
// skipped when nothing provides it) and removes the canvas the screen was
// built on.
//
// At most one screen shows at a time: asking again while one is up (an empty
// registry ends the game at every further unregistration) builds nothing.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "simulation/simulation_services.h"
#include "worlds/save_data.h"

namespace vd {

class GameObject;
class Text;

class GameOverScreen : public Component, public GameOverScreenSource {
 public:
  static constexpr const char* kText =
      "游戏结束\n所有生物都已灭绝\n\n重新进入此世界将完全重置\n（包括DNA投资）";
  static constexpr const char* kButtonLabel = "返回主菜单";

  void Awake() override;
  void OnDestroy() override;
  void ShowGameOver() override { Show(); }
  bool IsGameOverShowing() const override { return IsShowing(); }
  void LateUpdate() override;

  // Builds the screen and returns the canvas object it lies on (the one that
  // already shows it, when it is up).
  GameObject* Show();
  // True while this component's screen is up.
  bool IsShowing() const;

  // The line under the texts: the world's play time, its peak population
  // and the commonest cause of death over its whole life.
  static std::string RunSummary(float playSeconds, int peak,
                                const PerSpecies<SpeciesLedger>& ledgers);

 private:
  Ref<Text> summary_;  // written once the last death has been counted
  // The screen's text object; alive exactly while the screen is up.
  Ref<GameObject> text_;
};

}  // namespace vd
