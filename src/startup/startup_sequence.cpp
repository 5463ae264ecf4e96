/*
 * Three steps for a caller to run around the first scene's load: the crash reporter is created
 * before anything else, and the launcher made after the load passes its object on to the debug
 * system.
 */
#include "startup/startup_sequence.h"

#include "audio/game_sounds.h"
#include "devtools/crash_reporter.h"
#include "devtools/debug_commands.h"
#include "platform/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "startup/debug_system_startup.h"
#include "startup/game_launcher.h"

namespace vd::StartupSequence {

void BeforeFirstSceneLoad() {
  CrashReporter::CreateAtStartup();
  GameSounds::Prepare();
  // The screens' families: the named one and the toolkit's own.
  Font("Arial", 16, false).OpenFiles();
  Font::Default()->OpenFiles();
}

void BeforeFirstFrame() {
  Engine::OpenStep();
  Canvas::PrepareAll();
}

void AfterFirstSceneLoad(bool consentForThisRun) {
  GameLauncher* launcher = GameLauncher::CreateAtStartup(consentForThisRun);
  DebugCommands::LogUsage();
  // A null launcher is allowed for: the debug system is then started with a null object.
  DebugSystemInitializer::InitializeAfterSceneLoad(launcher ? launcher->gameObject() : nullptr);
}

}  // namespace vd::StartupSequence
