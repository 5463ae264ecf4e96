// GameLauncher: brings up the long-lived systems in their fixed order once
// the player has taken the privacy decision.
//
// Made right after the first scene has loaded, on its own object
// "GameLauncher" kept across scene changes. Its routine waits 0.1 s, makes
// the PrivacyPolicyManager and listens to its decision, waits for that
// decision (tested once a frame), then starts the ad manager (which starts
// no advertising SDK without consent) and makes the SaveManager, the
// AudioManager (given the game's music and effects) and the
// ReferenceManager where none exists, each on its own object kept across
// scene changes. After that it stays idle for the life
// of the app.
//
// Failures: one while making the launcher's object is logged and leaves no
// launcher (no privacy step, no save or audio manager); one while making the
// privacy manager is logged with its stack line, the half-made manager goes,
// and start-up goes on as after a decision, without consent.
#pragma once

#include "platform/routine.h"
#include "platform/singleton.h"

namespace vd {

class GameLauncher : public Manager<GameLauncher> {
 public:
  // The privacy step has ended: agreed, rejected, or failed.
  bool privacyHandled = false;
  // Handed to the privacy manager: consent for this run only, nothing stored.
  bool consentForThisRun = false;

  // The launcher hook: makes the launcher's object. Logs a failure and
  // returns null; the game then runs without a launcher.
  static GameLauncher* CreateAtStartup(bool consentForThisRun);

  void Awake() override;
  void Start() override;

 private:
  Routine Launch();
  void CreatePrivacyManager();
  void InitializeGameSystems();
};

}  // namespace vd
