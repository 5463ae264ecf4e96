// The save stress driver of the crash-safety test.
#pragma once

namespace vd {

// A driver, kept across scene changes, that changes and writes both save
// files every logic frame once their managers exist.
void StartSaveStressDriver();

}  // namespace vd
