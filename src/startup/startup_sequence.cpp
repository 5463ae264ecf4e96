#include "startup/startup_sequence.h"

#include "devtools/crash_reporter.h"
#include "startup/game_launcher.h"

namespace vd::StartupSequence {

void BeforeFirstSceneLoad() {
  CrashReporter::CreateAtStartup();
}

void AfterFirstSceneLoad(bool consentForThisRun) {
  GameLauncher::CreateAtStartup(consentForThisRun);
}

}  // namespace vd::StartupSequence
