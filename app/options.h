// Command-line options of the game executable.
#pragma once

#include <string>
#include <vector>

#include "platform/application.h"
#include "world_scene.h"

namespace vd {

struct Options {
  AppConfig app;
  WorldSceneOptions world;
  bool saveEveryFrame = false;  // crash-safety testing of the save files
};

struct ParseResult {
  bool ok = true;
  bool help = false;
  std::string error;
};

ParseResult ParseOptions(const std::vector<std::string>& args, Options& out);
std::string UsageText();

}  // namespace vd
