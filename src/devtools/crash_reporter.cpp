#include "devtools/crash_reporter.h"

namespace vd {

CrashReporter* CrashReporter::CreateAtStartup() {
  return GetOrCreate();
}

void CrashReporter::Awake() {
  DontDestroyOnLoad(gameObject());
}

}  // namespace vd
