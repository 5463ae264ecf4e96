// The crash log: what reaches it and in which form, what happens when it
// cannot be written or the process dies mid-write, its bound, and an
// exception nobody caught.
#include "devtools/crash_reporter.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <stdexcept>

#include "platform/storage.h"
#include "test_support.h"

namespace vd {
namespace {

class CrashReporterTest : public test::EngineTest {
 protected:
  std::string LogText() const {
    return Storage::ReadText(CrashReporter::kLogFile).value_or("<no crash log>");
  }
  // The reports of the file, in order, as "Type: message"; a report that
  // breaks the format shows as "<bad: ...>".
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    const std::string text = LogText();
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\n\n", at);
      const std::string report = text.substr(at, end == std::string::npos ? end : end - at);
      at = end == std::string::npos ? text.size() : end + 2;
      // "[yyyy-MM-dd HH:mm:ss] "
      const std::string shape = "[dddd-dd-dd dd:dd:dd] ";
      bool ok = report.size() > shape.size();
      for (size_t i = 0; ok && i < shape.size(); ++i)
        ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(report[i])) != 0
                             : report[i] == shape[i];
      const size_t stack = report.find("\nStack: ");
      if (!ok || stack == std::string::npos) {
        out.push_back("<bad: " + report + ">");
        continue;
      }
      out.push_back(report.substr(shape.size(), stack - shape.size()));
    }
    return out;
  }
};

TEST_F(CrashReporterTest, ErrorsAndExceptionsAreAppendedInTheirFormatAndNothingElse) {
  LogCapture log;
  CrashReporter::CreateAtStartup();
  EXPECT_TRUE(log.Contains(LogLevel::Info, "CrashReporter: 异常捕获器已启动"));
  EXPECT_EQ(GameObject::Find("CrashReporter")->GetComponent<CrashReporter>(),
            CrashReporter::Instance());
  Log::Info("一条信息");
  Log::Warning("一条警告");
  EXPECT_FALSE(Storage::Exists(CrashReporter::kLogFile)) << "a warning does not reach the log";
  Log::Error("存档失败: {0}", 42);
  Log::Exception("加载失败", std::runtime_error("坏文件"));
  EXPECT_THAT(Reports(), testing::ElementsAre("Error: 存档失败: 42", "Exception: 加载失败: 坏文件"));
  EXPECT_TRUE(log.Contains(LogLevel::Info,
                           "崩溃信息已保存到: " + Storage::PathFor(CrashReporter::kLogFile)));
  const std::string text = LogText();
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n") << "each report ends with a blank line";
  EXPECT_EQ(text.find("一条"), std::string::npos);
  // The stack names where the error was reported, not only the log's insides.
  EXPECT_NE(text.find("Stack:   at "), std::string::npos) << text;

  // The next run appends to what the last one left.
  StartFresh();
  CrashReporter::CreateAtStartup();
  Log::Error("第二次运行");
  EXPECT_EQ(Reports().size(), 3u);
  EXPECT_EQ(Reports().back(), "Error: 第二次运行");
}

TEST_F(CrashReporterTest, AFailedWriteSaysSoOnceAndNeverFeedsItself) {
  // A folder where a file must go blocks it.
  struct Case {
    const char* what;
    std::string (*blocked)();
  };
  const Case cases[] = {
      {"the earlier log cannot be read", [] { return Storage::PathFor(CrashReporter::kLogFile); }},
      {"the new log cannot be written",
       [] { return Storage::TempPathFor(CrashReporter::kLogFile); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    std::filesystem::remove_all(Storage::PathFor(CrashReporter::kLogFile));
    const std::string blocked = c.blocked();
    std::filesystem::create_directory(blocked);
    CrashReporter::CreateAtStartup();
    LogCapture log;
    Log::Error("第一个错误");
    EXPECT_EQ(log.Count(LogLevel::Error), 2) << "the error and one line about the log";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "无法保存崩溃日志: "));
    EXPECT_FALSE(log.Contains("写入文件失败")) << "the storage's own line stays out";
    EXPECT_EQ(Storage::failedWrites(), 0u) << "the crash log is no save";
    Log::Error("第二个错误");
    EXPECT_EQ(log.Count(LogLevel::Error), 4);
    // Once the file can be written, nothing reported in between is lost.
    std::filesystem::remove(blocked);
    Log::Error("第三个错误");
    EXPECT_THAT(Reports(),
                testing::ElementsAre("Error: 第一个错误", "Error: 第二个错误", "Error: 第三个错误"));
  }
}

TEST_F(CrashReporterTest, ACrashInTheMiddleOfAWriteLeavesTheEarlierLogWhole) {
  CrashReporter::CreateAtStartup();
  Log::Error("写完的错误");
  const std::string before = LogText();
  Storage::SimulateCrashBeforeRename(true);
  Log::Error("写到一半的错误");
  Storage::SimulateCrashBeforeRename(false);
  EXPECT_EQ(LogText(), before);
  // The process died there; the next run reads the log the last one left.
  StartFresh();
  CrashReporter::CreateAtStartup();
  Log::Error("下一次运行");
  EXPECT_THAT(Reports(), testing::ElementsAre("Error: 写完的错误", "Error: 下一次运行"));
}

TEST_F(CrashReporterTest, AtOneMegabyteTheOldestHalfGoesInWholeReports) {
  std::string old;
  int n = 0;
  while (old.size() < CrashReporter::kMaxLogBytes - 200)
    old += CrashReporter::FormatReport("2024-01-01 00:00:00", LogLevel::Error,
                                       fmt::format("旧错误 {0}", n++), "  at somewhere");
  ASSERT_TRUE(Storage::WriteText(CrashReporter::kLogFile, old));
  CrashReporter::CreateAtStartup();
  Log::Error("{0}", std::string(300, 'x'));  // takes it past the bound
  const std::string text = LogText();
  EXPECT_LE(text.size(), CrashReporter::kMaxLogBytes / 2);
  EXPECT_GT(text.size(), CrashReporter::kMaxLogBytes / 2 - 2000);
  const std::vector<std::string> reports = Reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(text.front(), '[') << "it starts with a whole report";
  EXPECT_EQ(reports.back(), "Error: " + std::string(300, 'x'));
  EXPECT_EQ(reports[reports.size() - 2], fmt::format("Error: 旧错误 {0}", n - 1));
  // Under the bound the log only grows.
  const size_t size = text.size();
  Log::Error("再一个");
  EXPECT_GT(LogText().size(), size);
}

TEST_F(CrashReporterTest, AnExceptionNobodyCaughtIsLoggedBeforeTheEnd) {
  // A throw that leaves a noexcept call: the end the runtime gives any
  // exception that nothing catches. (A forked child shares the data folder.)
  auto fail = [] { throw std::runtime_error("没人接住"); };
  EXPECT_DEATH(
      {
        CrashReporter::CreateAtStartup();
        [&fail]() noexcept { fail(); }();
      },
      "");
  EXPECT_THAT(Reports(), testing::ElementsAre("Exception: 未捕获的异常: 没人接住"));
}

TEST_F(CrashReporterTest, GoneWithItsObject) {
  CrashReporter::CreateAtStartup();
  Destroy(CrashReporter::Instance()->gameObject());
  Frames(1);
  Log::Error("没有人记录");
  EXPECT_FALSE(Storage::Exists(CrashReporter::kLogFile));
}

}  // namespace
}  // namespace vd
