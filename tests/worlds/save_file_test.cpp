#include "worlds/save_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace vd {
namespace {

using SaveFileTest = test::EngineTest;

TEST_F(SaveFileTest, ReadsWholeObjectsAndReportsMissingFiles) {
  EXPECT_EQ(SaveFile::Read("none.json").status, SaveFileStatus::Missing);
  ASSERT_TRUE(SaveFile::Write("ok.json", Json::object({{"名字", "世界 🌍"}})));
  SaveFileRead r = SaveFile::Read("ok.json");
  ASSERT_EQ(r.status, SaveFileStatus::Loaded);
  EXPECT_EQ(r.root["名字"], "世界 🌍");
  // Pretty-printed UTF-8 without a byte-order mark.
  std::string text = Storage::ReadText("ok.json").value();
  EXPECT_EQ(text, "{\n    \"名字\": \"世界 🌍\"\n}");
}

TEST_F(SaveFileTest, ADamagedFileThatCannotBeMovedIsReportedAndLeftAlone) {
  // The kept name would be longer than a file name may be, so the move fails.
  std::string name(240, 'w');
  ASSERT_TRUE(Storage::WriteText(name, "{ broken"));
  LogCapture log;
  SaveFileRead r = SaveFile::Read(name);
  EXPECT_EQ(r.status, SaveFileStatus::Stuck);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(Storage::ReadText(name).value(), "{ broken");
}

}  // namespace
}  // namespace vd
