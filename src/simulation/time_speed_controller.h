// TimeSpeedController: how fast the running world goes, through the engine's
// global time scale (0, 1, 2 or 4), so every rule on the scaled clock speeds
// up, slows down or stops together.
//
// The HUD creates one per world visit on an object "TimeSpeedController" and
// hands it the speed button and its label; from then on the controller owns
// the button's clicks and keeps the label in step with the speed. The keys
// (desktop): Space toggles between pause and 1x, 1/2/3 (main row or keypad)
// choose 1x, 2x, 4x (Shift with a main-row digit is left to the zoom); of several digits pressed in one frame only the lowest
// counts.
//
// The system pause (game over) holds the world at scale 0: a speed chosen
// meanwhile changes the index and the label but is only applied once the
// system resumes. A second controller destroys its own object; the last one
// going puts the time scale back to 1. Nothing is saved: every visit starts
// at 1x.
#pragma once

#include <array>
#include <cstdint>

#include "platform/object.h"
#include "platform/singleton.h"
#include "simulation/simulation_services.h"

namespace vd {

class Button;
class Text;

class TimeSpeedController : public Manager<TimeSpeedController>, public SimulationSpeedSource {
 public:
  static constexpr std::array<float, 4> speedOptions{0, 1, 2, 4};
  static constexpr std::array<const char*, 4> speedLabels{"暂停", "1x", "2x", "4x"};

  int32_t currentSpeedIndex = 1;
  bool wasGamePaused = false;
  Ref<Button> speedButton;
  Ref<Text> speedText;

  // Takes over the button's clicks and shows the current label.
  void SetSpeedButton(Button* button, Text* text);
  void ToggleSpeed();
  void SetSpeed(int32_t speedIndex);
  void PauseBySystem();
  void ResumeBySystem();
  int32_t GetCurrentSpeedIndex() const { return currentSpeedIndex; }
  float GetCurrentSpeed() const;
  bool IsPaused() const;

  void PauseForSystem() override { PauseBySystem(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowLabel();
};

}  // namespace vd
