// The app's start-up around the loading of its first scene.
//
//   BeforeFirstSceneLoad  the crash log's object "CrashReporter"; the game's
//                         sound synthesized and made ready for the device;
//                         the screens' font files opened
//   (the first scene loads: "GameScene" with its controller)
//   AfterFirstSceneLoad   the launcher hook: the object "GameLauncher", whose
//                         routine takes the privacy step and then brings up
//                         the ad, save, audio and reference managers; the
//                         debug commands' usage lines; the debug system's
//                         start-up (once the player has agreed)
//   BeforeFirstFrame      the first frame's Starts run, the screens laid out
#pragma once

namespace vd::StartupSequence {

void BeforeFirstSceneLoad();
// Last of the start-up, once everything the first frame begins with is made:
// the first frame's opening (the scene's Starts) and the screens' first
// layouts and text, so that the first frame shown waits for neither.
void BeforeFirstFrame();
// `consentForThisRun`: a non-interactive run, whose consent counts as given
// for itself only and is not stored.
void AfterFirstSceneLoad(bool consentForThisRun);

}  // namespace vd::StartupSequence
