#include "devtools/crash_reporter.h"

#include <fmt/format.h>

#include <ctime>
#include <exception>

#include "platform/engine.h"
#include "platform/stack_trace.h"
#include "platform/storage.h"

namespace vd {
namespace {

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Cut to `limit` bytes on a character boundary.
std::string_view Cut(std::string_view s, size_t limit) {
  if (s.size() <= limit) return s;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

// An exception that left main: reported like any other before the end.
[[noreturn]] void ReportUncaught() {
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      Log::Write(LogLevel::Exception, fmt::format("未捕获的异常: {0}", ex.what()));
    } catch (...) {
      Log::Write(LogLevel::Exception, "未捕获的异常");
    }
  }
  std::abort();
}

}  // namespace

CrashReporter* CrashReporter::CreateAtStartup() {
  return GetOrCreate();
}

std::string CrashReporter::logPath() const {
  return Storage::PathFor(kLogFile);
}

std::string CrashReporter::FormatReport(std::string_view when, LogLevel type,
                                        std::string_view message, std::string_view stack) {
  return fmt::format("[{0}] {1}: {2}\nStack: {3}\n\n", when,
                     type == LogLevel::Exception ? "Exception" : "Error",
                     Cut(message, kMaxPartBytes), Cut(stack, kMaxPartBytes));
}

void CrashReporter::Trim(std::string& log) {
  if (log.size() < kMaxLogBytes) return;
  // Reports start at the top or after the blank line that ends the one before.
  const size_t from = log.size() - kMaxLogBytes / 2;
  const size_t boundary = log.find("\n\n[", from - 2);
  if (boundary == std::string::npos)
    log.clear();
  else
    log.erase(0, boundary + 2);
}

void CrashReporter::Awake() {
  DontDestroyOnLoad(gameObject());
  subscription_ = Log::Subscribe(
      [this](LogLevel level, const std::string& message, const std::string&) {
        // Logging an error must never fail the code that logs it: with the
        // memory gone, this report is dropped rather than thrown at its caller.
        try {
          Report(level, message);
        } catch (const std::exception&) {
          pending_.clear();
        }
      });
  std::set_terminate(ReportUncaught);
  Log::Info("CrashReporter: 异常捕获器已启动");
}

void CrashReporter::OnDestroy() {
  Log::Unsubscribe(subscription_);
  std::set_terminate(nullptr);
}

void CrashReporter::Report(LogLevel level, const std::string& message) {
  // The stack leaves out the frames of the log and of this reporter.
  pending_ += FormatReport(LocalNow(), level, message, StackTrace::Current(4));
  if (!log_) {
    ReadResult earlier = Storage::Read(kLogFile);
    if (earlier.status == ReadStatus::Ok) {
      log_ = std::move(earlier.text);
    } else if (earlier.status == ReadStatus::Missing) {
      log_.emplace();
    } else {
      Trim(pending_);
      Log::Error("无法保存崩溃日志: {0}", earlier.reason);
      return;
    }
  }
  *log_ += pending_;
  pending_.clear();
  Trim(*log_);
  std::string reason;
  if (!Storage::WriteTextQuietly(kLogFile, *log_, &reason)) {
    Log::Error("无法保存崩溃日志: {0}", reason);
    return;
  }
  Log::Info("崩溃信息已保存到: {0}", logPath());
}

}  // namespace vd
