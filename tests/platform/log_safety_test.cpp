// Nothing read from a file or a link can forge a log line: control
// characters reach every listener escaped, outside text is cut, and a world
// id that carries them never gets past the loader.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "test_support.h"
#include "worlds/save_data.h"
#include "worlds/world_registry.h"

namespace vd {
namespace {

// A world id or link as a hostile hand writes it: a line of its own that
// claims to be an error, and a terminal title change.
const std::string kForgery = "x\n[error] [AdManager] 伪造的一行\x1b]0;pwned\x07\r\x9b\xc2\x9b";

TEST(LogSafety, ControlCharactersReachEveryListenerEscaped) {
  LogCapture log;
  Log::Info("打开隐私政策网页 {0}", kForgery);
  ASSERT_EQ(log.lines().size(), 1u);
  const std::string& line = log.lines()[0].text;
  for (char c : line) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << "raw control in " << line;
  }
  EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << "a C1 control is a control too";
  EXPECT_NE(line.find("x\\n[error]"), std::string::npos) << line;
  EXPECT_NE(line.find("\\x1b]0;pwned\\x07\\r"), std::string::npos) << line;
  // Text without them is left exactly as it is (Chinese and emoji included).
  log.Clear();
  Log::Info("世界 🌍 «ok» \\n 已保存");
  EXPECT_EQ(log.lines()[0].text, "世界 🌍 «ok» \\n 已保存");
}

TEST(LogSafety, OutsideTextIsCutAndAWholeLineHasACeiling) {
  const std::string huge(10 << 20, 'a');
  const std::string cut = Log::Outside(huge);
  EXPECT_LT(cut.size(), Log::kOutsideTextLimit + 64);
  EXPECT_NE(cut.find("10485760 字节"), std::string::npos) << "it says how long it was";
  // Cut at a character, never inside one.
  EXPECT_EQ(Log::Outside("世界世界"), "世界世界");
  std::string many;
  for (int i = 0; i < 400; ++i) many += "世";
  const std::string c = Log::Outside(many);
  EXPECT_EQ(c.rfind("世", 0), 0u);
  EXPECT_EQ(c.substr(0, Log::kOutsideTextLimit * 3), many.substr(0, Log::kOutsideTextLimit * 3));
  // Even a site that forgot to cut it cannot put 10 MB in one line.
  LogCapture log;
  Log::Warning("无法打开隐私政策网页 {0}", huge);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_LE(log.lines()[0].text.size(), Log::kMaxLineBytes + 64);
}

TEST(LogSafety, AWorldIdWithControlCharactersIsRefusedByTheLoader) {
  WorldManagerData m;
  m.worlds.emplace_back(kForgery, "名字", AvailableWorldSizes()[0], GameMode::Normal);
  m.worlds.emplace_back("tab\there", "另一个", AvailableWorldSizes()[0], GameMode::Normal);
  LoadIssues issues;
  WorldManagerData back = WorldManagerDataFromJson(ToJson(m), issues);
  ASSERT_EQ(back.worlds.size(), 2u);
  for (const WorldSaveData& w : back.worlds) {
    EXPECT_EQ(w.worldId.size(), 36u) << "a new id was given";
    for (char ch : w.worldId) EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
  }
  ASSERT_EQ(issues.warnings.size(), 2u);
  EXPECT_NE(issues.warnings[0].find("含控制字符"), std::string::npos) << issues.warnings[0];
}

}  // namespace
}  // namespace vd
