// CrashReporter: the crash log "crash_log.txt" in the private data folder,
// kept by the object "CrashReporter" (made before the first scene loads,
// kept across scene changes).
//
// Every error and exception the log reports (never an information line or a
// warning) is appended as
//   [yyyy-MM-dd HH:mm:ss] Error: the message
//   Stack: the stack where it was reported, one frame a line
// followed by a blank line; then "崩溃信息已保存到: PATH" is logged. An
// exception nobody caught is reported the same way (type "Exception") just
// before the process ends.
//
// Safety of the file:
//   - every append rewrites the file atomically (a temporary file, flushed,
//     then renamed over it), so a crash in the middle of a write leaves the
//     log as it was before it, whole and readable;
//   - a write that fails logs "无法保存崩溃日志: REASON" as an error, which
//     the log never hands back to its own subscribers, and the storage
//     writes quietly: a failure cannot feed itself in a loop. The report is
//     kept in memory and goes out with the next one. An earlier log that
//     cannot be read is never written over: reports wait in memory until it
//     can be;
//   - the log is bounded: once it would reach kMaxLogBytes, the oldest
//     reports go, whole, until at most half of that is left.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/singleton.h"

namespace vd {

class CrashReporter : public Manager<CrashReporter> {
 public:
  static constexpr const char* kLogFile = "crash_log.txt";
  static constexpr size_t kMaxLogBytes = size_t{1} << 20;
  // One report's message and stack are each cut to this.
  static constexpr size_t kMaxPartBytes = 16 * 1024;

  // Makes the object when there is none.
  static CrashReporter* CreateAtStartup();

  // One report as the file holds it.
  static std::string FormatReport(std::string_view when, LogLevel type, std::string_view message,
                                  std::string_view stack);
  // Drops the oldest whole reports of `log` until at most kMaxLogBytes / 2
  // are left, when it has reached kMaxLogBytes; otherwise leaves it.
  static void Trim(std::string& log);
  std::string logPath() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  void Report(LogLevel level, const std::string& message);
  int subscription_ = 0;
  // The log as it should be on disk; read from the file at the first report.
  std::optional<std::string> log_;
  // Reports made while the earlier log could not be read yet.
  std::string pending_;
};

}  // namespace vd
