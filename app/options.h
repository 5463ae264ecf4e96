// Command-line options of the game executable.
#pragma once

#include <string>
#include <vector>

#include "platform/application.h"

namespace vd {

struct Options {
  AppConfig app;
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
