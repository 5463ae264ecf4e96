// CrashReporter: the crash log's object, "CrashReporter", made before the
// first scene loads and kept across scene changes.
//
// It holds its place in the start-up order only: writing errors and
// exceptions to "crash_log.txt" is not built yet, and nothing is written.
#pragma once

#include "platform/singleton.h"

namespace vd {

class CrashReporter : public Manager<CrashReporter> {
 public:
  // Makes the object when there is none.
  static CrashReporter* CreateAtStartup();
  void Awake() override;
};

}  // namespace vd
