/*
 * Exercises what the game keeps on disk and the pieces around it: whole-file text storage, the
 * settings saved through it, JSON, SHA-256 and the log. A write goes to a temporary file that is
 * then renamed over the target, so a failed write leaves the old content. Several tests force a
 * failure by putting a folder at the temporary path and clear it by deleting that folder. Settings
 * live in memory until saved, and Reload drops them so that the next read comes from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/json.h"
#include "platform/sha256.h"
#include "test_support.h"

namespace vd {
namespace {

using test::EngineTest;

TEST_F(EngineTest, WholeFileTextRoundTripsInsideTheDataFolder) {
  EXPECT_FALSE(Storage::Exists("a/b.txt"));
  // Nothing has created the folder "a", so the write has to make it.
  EXPECT_TRUE(Storage::WriteText("a/b.txt", "世界 🌍\n"));
  EXPECT_TRUE(Storage::Exists("a/b.txt"));
  EXPECT_EQ(Storage::ReadText("a/b.txt").value(), "世界 🌍\n");
  EXPECT_EQ(Storage::PathFor("a/b.txt"), dir_.path() + "/a/b.txt");
  EXPECT_TRUE(Storage::Delete("a/b.txt"));
  EXPECT_FALSE(Storage::ReadText("a/b.txt").has_value());
  EXPECT_TRUE(Storage::CreateFolder("SaveSlots"));
}

TEST_F(EngineTest, InterruptedAtomicWriteLeavesTheOldContent) {
  ASSERT_TRUE(Storage::WriteText("worlds.json", "old"));
  // The switch is static and stays on until it is turned off, so it must be cleared before any
  // write that is meant to succeed.
  Storage::SimulateCrashBeforeRename(true);
  EXPECT_FALSE(Storage::WriteText("worlds.json", "new content that never lands"));
  Storage::SimulateCrashBeforeRename(false);
  EXPECT_EQ(Storage::ReadText("worlds.json").value(), "old");
  // The next write goes through and replaces the leftover temporary file.
  EXPECT_TRUE(Storage::WriteText("worlds.json", "new"));
  EXPECT_EQ(Storage::ReadText("worlds.json").value(), "new");
}

TEST_F(EngineTest, FailedWriteIsReportedAndLogged) {
  ASSERT_TRUE(Storage::WriteText("locked/f.txt", "kept"));
  // A folder where the temporary file should go makes the write fail even
  // for root, who ignores permissions.
  ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor("locked/f.txt")));
  // Capturing starts after the setup, so the single error counted below comes from the failed
  // write alone.
  LogCapture capture;
  EXPECT_FALSE(Storage::WriteText("locked/f.txt", "lost"));
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  EXPECT_EQ(Storage::ReadText("locked/f.txt").value(), "kept");
  // The file counts as failing until a write to it works again; other
  // files' writes do not clear it, a second failure does not count twice.
  EXPECT_EQ(Storage::failingFiles(), 1u);
  EXPECT_FALSE(Storage::WriteText("locked/f.txt", "lost again"));
  ASSERT_TRUE(Storage::WriteText("other.txt", "fine"));
  EXPECT_EQ(Storage::failingFiles(), 1u);
  // Delete also removes the blocking folder, which frees the temporary path for the next write.
  ASSERT_TRUE(Storage::Delete(Storage::TempPathFor("locked/f.txt")));
  EXPECT_TRUE(Storage::WriteText("locked/f.txt", "saved"));
  EXPECT_EQ(Storage::failingFiles(), 0u);
}

TEST_F(EngineTest, SettingsSurviveARestartOnlyAfterSave) {
  Settings::SetInt("PrivacyPolicyAgreed", 1);
  Settings::SetFloat("volume", 0.25f);
  Settings::SetString("Verdalis_DeviceID", "abc");
  EXPECT_TRUE(Settings::Save());
  // Set after the save, so it exists only in memory and the reload has to lose it.
  Settings::SetInt("unsaved", 7);
  Settings::Reload();  // as a restart would
  EXPECT_EQ(Settings::GetInt("PrivacyPolicyAgreed"), 1);
  EXPECT_FLOAT_EQ(Settings::GetFloat("volume"), 0.25f);
  EXPECT_EQ(Settings::GetString("Verdalis_DeviceID"), "abc");
  EXPECT_FALSE(Settings::HasKey("unsaved"));
  EXPECT_EQ(Settings::GetInt("missing", 42), 42);
  EXPECT_EQ(Settings::GetInt("Verdalis_DeviceID", 5), 5) << "wrong type reads as the fallback";
}

TEST_F(EngineTest, AFailedSettingsSaveIsTriedAgainUntilItGoesThrough) {
  ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor("settings.json")));
  Settings::SetInt("TutorialCompleted", 1);
  // A failed save keeps the values in memory and leaves the write pending; the steps of time below
  // drive the retries without another call to Save.
  EXPECT_FALSE(Settings::Save());
  EXPECT_EQ(Storage::failingFiles(), 1u);
  Seconds(2.5);  // still blocked: tried again twice, still failing, nothing lost
  EXPECT_EQ(Storage::failingFiles(), 1u);
  ASSERT_TRUE(Storage::Delete(Storage::TempPathFor("settings.json")));
  // Tries come a second apart, so 2.5 seconds stop halfway between two of them. These frames must
  // fit in the remaining half second; the full second after them then reaches the next try.
  Frames(20);
  EXPECT_EQ(Storage::failingFiles(), 1u) << "no write before a second has passed";
  Seconds(1);
  EXPECT_EQ(Storage::failingFiles(), 0u);
  Settings::Reload();
  EXPECT_EQ(Settings::GetInt("TutorialCompleted"), 1);
  // Once it went through, nothing more is written.
  ASSERT_TRUE(Storage::WriteText("settings.json", "{}"));
  // The file was replaced by hand with an empty object, so any further retry would show up by
  // overwriting it.
  Seconds(2);
  EXPECT_EQ(Storage::ReadText("settings.json").value(), "{}");
}

TEST_F(EngineTest, CorruptSettingsFileFallsBackToDefaults) {
  ASSERT_TRUE(Storage::WriteText("settings.json", "{\"TutorialCompleted\": 1,"));
  Settings::Reload();
  LogCapture capture;
  // The damaged file is read here and not in Reload: the capture begins after Reload and still
  // sees the error.
  EXPECT_EQ(Settings::GetInt("TutorialCompleted", 0), 0);
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  // The damaged file is kept aside byte for byte before the defaults are
  // saved over its name.
  EXPECT_FALSE(Storage::Exists("settings.json"));
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "损坏的设置文件已保留为"));
  int kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(Storage::DataDir())) {
    // The rest of the name after the prefix is not fixed, so the folder is searched. Calling rfind
    // with position 0 matches only at the start of the name.
    if (e.path().filename().string().rfind("settings.json.corrupt-", 0) != 0) continue;
    ++kept;
    EXPECT_EQ(Storage::ReadText(e.path().filename().string()), "{\"TutorialCompleted\": 1,");
  }
  EXPECT_EQ(kept, 1);
  // The damage must not block later saves: a fresh file is written under the usual name and read
  // back.
  Settings::SetInt("TutorialCompleted", 1);
  ASSERT_TRUE(Settings::Save());
  Settings::Reload();
  EXPECT_EQ(Settings::GetInt("TutorialCompleted", 0), 1);
}

TEST(Json, KeepsFieldOrderAndChineseAndSurvivesBadBytes) {
  Json j;
  j["worldName"] = "我的第一个世界";
  j["a"] = 1;
  std::string text = DumpJson(j);
  // Fields come out in the order they were added; sorted keys would put "a" first.
  EXPECT_LT(text.find("worldName"), text.find("\"a\""));
  EXPECT_NE(text.find("我的第一个世界"), std::string::npos);
  EXPECT_FALSE(ParseJson("{\"x\": ").has_value());
  Json bad;
  // The bytes 0xFF and 0xFE never occur in valid UTF-8, so a strict serializer would throw on this
  // string.
  bad["s"] = std::string("\xff\xfe");
  EXPECT_NO_THROW(DumpJson(bad));
}

TEST(Sha256, MatchesKnownDigests) {
  // The empty input is a case of its own: the hashed block then holds nothing but padding.
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

using LogTest = test::EngineTest;

TEST_F(LogTest, SubscriberThatLogsAnErrorDoesNotLoop) {
  int calls = 0;
  // The subscriber logs an error while handling one. That nested line must go to the sinks without
  // calling the subscriber again, or it would recurse without end; calls staying at 1 shows this.
  int id = Log::Subscribe([&](LogLevel, const std::string&, const std::string&) {
    ++calls;
    Log::Error("写入崩溃日志失败");
  });
  LogCapture capture;
  Log::Error("出错了 {0}", 42);
  // The callback refers to the local counter, so it must be removed before the test returns.
  Log::Unsubscribe(id);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(capture.Contains("出错了 42"));
  EXPECT_TRUE(capture.Contains("写入崩溃日志失败")) << "the nested line still reaches the sinks";
  Log::Info("not an error");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vd
