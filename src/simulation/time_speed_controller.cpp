/*
 * Keeps one index into the speed table and turns it into the global time scale. Button clicks and
 * keys both end in SetSpeed, which checks the index, stores it, writes the scale and refreshes the
 * label. The system pause is a flag beside the index: while it is set, SetSpeed passes only a zero
 * speed to the clock, and ResumeBySystem applies whichever index was chosen last.
 */
#include "simulation/time_speed_controller.h"

#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace vd {

void TimeSpeedController::Awake() {
  Service<SimulationSpeedSource>::Provide(this, this);
}

void TimeSpeedController::Start() {
  SetSpeed(currentSpeedIndex);
}

void TimeSpeedController::OnDestroy() {
  // A duplicate that lost to the live controller leaves the clock alone.
  if (Instance() && Instance() != this) return;
  Service<SimulationSpeedSource>::Withdraw(this);
  Time::SetTimeScale(1);
}

void TimeSpeedController::SetSpeedButton(Button* button, Text* text) {
  speedButton = button;
  speedText = text;
  if (button) {
    // The listener holds a Ref instead of `this`, so a click that comes after the controller is
    // gone does nothing.
    Ref<TimeSpeedController> self(this);
    button->onClick.SetListener([self] {
      if (TimeSpeedController* c = self.Get()) c->ToggleSpeed();
    });
  }
  ShowLabel();
}

void TimeSpeedController::ToggleSpeed() {
  // The index wraps: from 4x (index 3), (3 + 1) % 4 gives 0, the pause.
  SetSpeed((currentSpeedIndex + 1) % static_cast<int32_t>(speedOptions.size()));
}

void TimeSpeedController::SetSpeed(int32_t speedIndex) {
  if (speedIndex < 0 || speedIndex >= static_cast<int32_t>(speedOptions.size())) {
    Log::Error("无效的速度索引: {0}", speedIndex);
    return;
  }
  currentSpeedIndex = speedIndex;
  const float v = speedOptions[static_cast<size_t>(speedIndex)];
  if (v == 0 || !wasGamePaused) {
    Time::SetTimeScale(v);
    Log::Info("时间流速设置为: {0}x", v);
  }
  ShowLabel();
}

void TimeSpeedController::PauseBySystem() {
  wasGamePaused = true;
  Time::SetTimeScale(0);
}

void TimeSpeedController::ResumeBySystem() {
  wasGamePaused = false;
  // With index 0 the scale stays 0, so a pause the player chose outlasts the system's.
  Time::SetTimeScale(GetCurrentSpeed());
}

float TimeSpeedController::GetCurrentSpeed() const {
  return speedOptions[static_cast<size_t>(currentSpeedIndex)];
}

bool TimeSpeedController::IsPaused() const {
  // The system pause leaves the index alone, so the scale is read too: index 2 at scale 0 counts
  // as paused.
  return currentSpeedIndex == 0 || Time::timeScale() == 0;
}

void TimeSpeedController::ShowLabel() {
  Text* label = speedText.Get();
  if (!label) return;
  const char* shown = speedLabels[static_cast<size_t>(currentSpeedIndex)];
  // Assigned only when it differs: an unchanged label is not laid out again.
  if (label->text != shown) label->text = shown;
}

void TimeSpeedController::Update() {
  // Space forgets the running speed: 4x, pause, then Space again gives 1x.
  if (Input::GetKeyDown(KeyCode::Space)) SetSpeed(currentSpeedIndex != 0 ? 0 : 1);
  constexpr KeyCode kMainRow[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3};
  constexpr KeyCode kKeypad[] = {KeyCode::Keypad1, KeyCode::Keypad2, KeyCode::Keypad3};
  // Shift with a main-row digit is the camera's zoom snap.
  const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  for (int32_t i = 0; i < 3; ++i) {
    if ((!shift && Input::GetKeyDown(kMainRow[i])) || Input::GetKeyDown(kKeypad[i])) {
      SetSpeed(i + 1);
      break;
    }
  }
}

}  // namespace vd
