// Command-line options of the game executable.
#pragma once

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/providers/desktop_rewarded_video.h"
#include "world_scene.h"

namespace vd {

struct Options {
  AppConfig app;
  std::string script;    // --script FILE: a playtest run against the game
  bool gallery = false;  // --gallery: the control gallery instead of the game
  bool cheats = false;   // --cheats: the developer's cheat window (F1)
  WorldSceneOptions world;
  AdOutcome ads = AdOutcome::Player;  // --ads: how every rewarded video ends
};

struct ParseResult {
  bool ok = true;
  bool help = false;
  std::string error;
};

ParseResult ParseOptions(const std::vector<std::string>& args, Options& out);
std::string UsageText();

}  // namespace vd
