// Entry point: parses the command line, starts the engine and the first scene.
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "save_setup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vd::Options options;
  vd::ParseResult parsed = vd::ParseOptions(args, options);
  if (parsed.help) {
    std::fputs(vd::UsageText().c_str(), stdout);
    return 0;
  }
  if (!parsed.ok) {
    std::fprintf(stderr, "verdalis: %s\n%s", parsed.error.c_str(), vd::UsageText().c_str());
    return 2;
  }
  return vd::Application::Run(options.app, [&options] {
    vd::SceneManager::Register("GameScene", [&options] { vd::BuildWorldScene(options.world); });
    vd::SceneManager::LoadSceneNow("GameScene");
    vd::StartSaveManagers(options.saveEveryFrame);
  });
}
