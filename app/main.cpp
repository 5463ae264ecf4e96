// Entry point: parses the command line, starts the engine and the first scene
// (the game's main scene with its start-up sequence, or the control gallery).
#include <cstdio>
#include <string>
#include <vector>

#include "devtools/cheat_manager.h"
#include "gallery.h"
#include "options.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/providers/desktop_rewarded_video.h"
#include "playtest.h"
#include "startup/startup_sequence.h"
#include "world_scene.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vd::Options options;
  vd::ParseResult parsed = vd::ParseOptions(args, options);
  // Help is tested before ok and ends with code 0 on the standard output. A bad command line ends
  // with 2 on the error output.
  if (parsed.help) {
    std::fputs(vd::UsageText().c_str(), stdout);
    return 0;
  }
  if (!parsed.ok) {
    std::fprintf(stderr, "verdalis: %s\n%s", parsed.error.c_str(), vd::UsageText().c_str());
    return 2;
  }
  vd::DesktopAdSdk::Default().outcome = options.ads;
  // The lambdas hold options by reference. That works because Run is called from main's own frame,
  // which keeps options alive until the run is over.
  return vd::Application::Run(options.app, [&options] {
    vd::SceneManager::Register("GameScene", [&options] { vd::BuildWorldScene(options.world); });
    vd::RegisterGalleryScene();
    if (options.gallery) {
      vd::SceneManager::LoadSceneNow(vd::kGallerySceneName);
    } else {
      vd::StartupSequence::BeforeFirstSceneLoad();
      vd::SceneManager::LoadSceneNow("GameScene");
      vd::StartupSequence::AfterFirstSceneLoad(options.world.EntersFirstWorld());
      if (options.cheats) vd::CheatManager::CreateAtStartup();
    }
    if (!options.script.empty()) {
      std::string error;
      // The script starts after the scene is loaded, so its first command already finds the
      // scene's objects. A script that does not parse ends the run with code 1 through Quit, and
      // the start-up code below still runs.
      if (!vd::PlaytestScript::Start(options.script, options.app.headless, &error)) {
        std::fprintf(stderr, "verdalis: %s\n", error.c_str());
        vd::Application::Quit(1);
      }
    }
    if (!options.gallery) vd::StartupSequence::BeforeFirstFrame();
  });
}
