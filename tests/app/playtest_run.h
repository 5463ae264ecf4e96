// Running a playtest script through the real game binary, headless, in a
// data folder of the test's own (and from that folder, so screenshots land
// there).
#pragma once

#include <string>

#include "test_support.h"

namespace vd::test {

// `script` names a file of tests/ui/scripts/; `extra` holds more options.
inline CommandResult RunPlaytest(const TempDir& dir, const char* script,
                                 const std::string& extra = "") {
  return RunCommand("cd " + dir.path() + " && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                    VD_GAME_BINARY + " --headless --seconds 60 --data-dir " + dir.path() + " " +
                    extra + " --script " + VD_SOURCE_DIR + "/tests/ui/scripts/" + script + " 2>&1");
}

}  // namespace vd::test
