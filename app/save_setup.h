// Brings up the long-lived save managers at launch.
#pragma once

namespace vd {

// Creates WorldManager (registry, default world) and SaveManager (account
// record). With `saveEveryFrame`, also a driver that changes and writes both
// files every logic frame, for the crash-safety test.
void StartSaveManagers(bool saveEveryFrame);

}  // namespace vd
