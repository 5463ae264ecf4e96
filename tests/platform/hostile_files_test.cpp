// Files a hostile hand (or a broken disk) leaves where the game keeps its
// data: the reads refuse what is no regular file without blocking, the
// parser refuses what would blow the stack or turn quadratic, writes go
// through links, and one data folder serves one copy of the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/json.h"
#include "test_support.h"
#include "worlds/save_file.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

class HostileFiles : public test::EngineTest {
 protected:
  std::string At(const std::string& name) const { return dir_.path() + "/" + name; }
};

// What each kind of entry in a save's place reads as, and what the save
// loader makes of it.
struct EntryCase {
  const char* name;
  void (*make)(const std::string& at);
  ReadStatus read;
  SaveFileStatus save;
  bool stillThere;  // the entry stays where it was (not kept aside)
};
// A failing case names itself instead of dumping the struct's bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

void MakeFifo(const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }
void MakeZeroLink(const std::string& at) { fs::create_symlink("/dev/zero", at); }
void MakeDangling(const std::string& at) { fs::create_symlink(at + ".nowhere", at); }
void MakeLoop(const std::string& at) { fs::create_symlink(at, at); }
void MakeFolder(const std::string& at) { fs::create_directory(at); }
// Reading a process's memory from address 0 fails with an I/O error: a real
// read error on an entry that opens fine.
void MakeFailingRead(const std::string& at) { fs::create_symlink("/proc/self/mem", at); }

class HostileEntries : public HostileFiles, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(HostileEntries, AreRefusedWithoutBlockingAndNeverOverwritten) {
  const EntryCase& c = GetParam();
  c.make(At("worlds.json"));
  EXPECT_EQ(Storage::Read("worlds.json").status, c.read);
  LogCapture log;
  SaveFileRead r = SaveFile::Read("worlds.json");
  EXPECT_EQ(r.status, c.save);
  EXPECT_GE(log.Count(LogLevel::Error), 1) << "the player's file trouble is reported";
  std::error_code ec;
  EXPECT_EQ(fs::exists(fs::symlink_status(At("worlds.json"), ec)), c.stillThere);
  if (c.save == SaveFileStatus::KeptAside) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(r.keptAs, ec)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HostileEntries,
    ::testing::Values(
        EntryCase{"fifo", MakeFifo, ReadStatus::Refused, SaveFileStatus::KeptAside, false},
        EntryCase{"link_to_dev_zero", MakeZeroLink, ReadStatus::Refused, SaveFileStatus::KeptAside,
                  false},
        EntryCase{"dangling_link", MakeDangling, ReadStatus::Refused, SaveFileStatus::KeptAside,
                  false},
        EntryCase{"looping_link", MakeLoop, ReadStatus::Refused, SaveFileStatus::KeptAside, false},
        EntryCase{"folder", MakeFolder, ReadStatus::Refused, SaveFileStatus::KeptAside, false},
        EntryCase{"read_error", MakeFailingRead, ReadStatus::Failed, SaveFileStatus::Stuck, true}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST_F(HostileFiles, AFileOverTheLimitIsRefusedAndOneAtItIsRead) {
  ASSERT_TRUE(Storage::WriteText("big.json", std::string(1000, ' ') + "{}"));
  EXPECT_EQ(Storage::Read("big.json", 1002).status, ReadStatus::Ok);
  ReadResult r = Storage::Read("big.json", 1001);
  EXPECT_EQ(r.status, ReadStatus::Refused);
  EXPECT_TRUE(r.text.empty());
}

// A link planted in the data folder must not let another user make the game
// overwrite a file of theirs choosing: the link itself is replaced.
TEST_F(HostileFiles, ALinkInTheFolderIsReplacedNotWrittenThroughAndToldOnce) {
  test::TempDir elsewhere;
  const std::string target = elsewhere.path() + "/real.json";
  ASSERT_TRUE(Storage::WriteText(target, "old"));
  fs::create_symlink(target, At("worlds.json"));
  LogCapture log;
  ASSERT_TRUE(Storage::WriteText("worlds.json", "new"));
  EXPECT_FALSE(fs::is_symlink(At("worlds.json"))) << "the link is a file now";
  EXPECT_EQ(Storage::ReadText("worlds.json").value(), "new");
  EXPECT_EQ(Storage::ReadText(target).value(), "old") << "what it pointed at is untouched";
  fs::remove(At("worlds.json"));
  fs::create_symlink(target, At("worlds.json"));
  ASSERT_TRUE(Storage::WriteText("worlds.json", "again"));
  EXPECT_EQ(Storage::ReadText(target).value(), "old");
  int told = 0;
  for (const auto& l : log.lines()) told += l.text.find("是一个链接") != std::string::npos;
  EXPECT_EQ(told, 1) << "the replaced link is reported once";
}

// Under any umask (000 here, as a careless shell leaves it) what the game
// makes is the player's alone: folders 0700, files 0600, the lock included.
TEST_F(HostileFiles, FoldersAndFilesArePrivateWhateverTheUmask) {
  const mode_t old = ::umask(0);
  Storage::SetDataDir(dir_.path() + "/new/data");
  EXPECT_TRUE(Storage::CreateFolder(""));
  EXPECT_TRUE(Storage::LockDataDir());
  EXPECT_TRUE(Storage::CreateFolder("SaveSlots"));
  EXPECT_TRUE(Storage::WriteText("SaveSlots/savefile_slot1.json", "{}"));
  EXPECT_TRUE(Storage::WriteText("worlds.json", "{}"));
  EXPECT_TRUE(Storage::WriteText("worlds.json", "{ }"));  // and its previous generation
  EXPECT_TRUE(Storage::WriteText("deep/er/x.json", "{}"));
  Storage::UnlockDataDir();
  ::umask(old);
  auto mode = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  const std::string d = dir_.path() + "/new/data";
  for (const std::string& folder : {d, d + "/SaveSlots", d + "/deep", d + "/deep/er"})
    EXPECT_EQ(mode(folder), 0700u) << folder;
  for (const std::string& file : {d + "/SaveSlots/savefile_slot1.json", d + "/worlds.json",
                                  d + "/worlds.json.previous", d + "/deep/er/x.json",
                                  d + "/.verdalis.lock"})
    EXPECT_EQ(mode(file), 0600u) << file;
  // A folder an earlier version made open to all is closed when used again.
  ::chmod(d.c_str(), 0777);
  EXPECT_TRUE(Storage::CreateFolder(""));
  EXPECT_EQ(mode(d), 0700u);
}

// The previous generation is the file the game itself last wrote: one
// changed behind its back (damaged since, or another's) is replaced without
// pushing out the good previous one.
TEST_F(HostileFiles, TheReplaceKeepsOnlyAGoodPreviousGeneration) {
  ASSERT_TRUE(Storage::WriteText("worlds.json", "first"));
  EXPECT_FALSE(Storage::Exists("worlds.json.previous")) << "nothing was there before";
  ASSERT_TRUE(Storage::WriteText("worlds.json", "second"));
  EXPECT_EQ(Storage::ReadText("worlds.json.previous").value(), "first");
  ASSERT_TRUE(Storage::WriteText("worlds.json", "third"));
  EXPECT_EQ(Storage::ReadText("worlds.json.previous").value(), "second");
  // Someone else's file in its place (a new inode) is not a generation of ours.
  fs::remove(At("worlds.json"));
  { std::ofstream(At("worlds.json")) << "planted"; }
  ASSERT_TRUE(Storage::WriteText("worlds.json", "fourth"));
  EXPECT_EQ(Storage::ReadText("worlds.json.previous").value(), "second");
  EXPECT_EQ(Storage::ReadText("worlds.json").value(), "fourth");
  // The writer itself holds no state: called directly, it keeps the previous
  // file only when told which one is good.
  ReplaceOutcome r = Storage::ReplaceFile(At("other.json"), "a");
  ASSERT_TRUE(r.ok);
  ReplaceOutcome s = Storage::ReplaceFile(At("other.json"), "b");
  ASSERT_TRUE(s.ok);
  EXPECT_FALSE(s.keptPrevious);
  ReplaceOutcome t = Storage::ReplaceFile(At("other.json"), "c", s.written);
  ASSERT_TRUE(t.ok);
  EXPECT_TRUE(t.keptPrevious);
  EXPECT_EQ(Storage::ReadText(At("other.json.previous")).value(), "b");
}

TEST_F(HostileFiles, ARelativeDataFolderIsResolvedOnce) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  Storage::SetDataDir("reldir");
  fs::current_path(before);
  EXPECT_EQ(Storage::DataDir(), dir_.path() + "/reldir");
  ASSERT_TRUE(Storage::WriteText("worlds.json", "{}"));
  // Joining a path that is already inside the folder does not nest it again.
  EXPECT_EQ(Storage::PathFor(Storage::PathFor("worlds.json")), dir_.path() + "/reldir/worlds.json");
  EXPECT_TRUE(fs::exists(dir_.path() + "/reldir/worlds.json"));
}

TEST_F(HostileFiles, ARelativeXdgDataHomeIsIgnored) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "relative/data", 1);
  Storage::SetDataDir("");
  const std::string dir = Storage::DataDir();
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(dir.front(), '/');
  EXPECT_EQ(dir.find("relative/data"), std::string::npos);
  Storage::SetDataDir(dir_.path());
}

TEST_F(HostileFiles, ASecondProcessCannotTakeALockedFolderAndLeftoverTempFilesGo) {
  ASSERT_TRUE(Storage::WriteText("SaveSlots/x.json.tmp-99999", "from a killed run"));
  ASSERT_TRUE(Storage::LockDataDir());
  EXPECT_FALSE(fs::exists(At("SaveSlots/x.json.tmp-99999")));
  pid_t pid = fork();
  if (pid == 0) _exit(Storage::LockDataDir() ? 0 : 3);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  Storage::UnlockDataDir();
  pid = fork();
  if (pid == 0) _exit(Storage::LockDataDir() ? 0 : 3);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "free again once unlocked";
}

TEST(JsonParse, RefusesNestingDeeperThanTheLimit) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(ParseJson(nested(kMaxJsonDepth)).has_value());
  JsonParse deep = ParseJsonReport(nested(kMaxJsonDepth + 1));
  EXPECT_FALSE(deep.value);
  EXPECT_TRUE(deep.tooDeep);
  // The size that overflowed the stack, inside an object as a save holds it.
  const std::string huge = "{\"diamondCount\": " + nested(100000) + "}";
  EXPECT_TRUE(ParseJsonReport(huge).tooDeep);
}

TEST(JsonParse, KeepsTheFirstOfRepeatedKeysAndNamesTheOthers) {
  JsonParse p = ParseJsonReport(
      R"({"a": 1, "worlds": [{"worldName": "甲", "worldName": 5}], "a": "x", "b": {"c": 1, "c": 2}})");
  ASSERT_TRUE(p.value);
  EXPECT_EQ((*p.value)["a"], 1);
  EXPECT_EQ((*p.value)["worlds"][0]["worldName"], "甲");
  EXPECT_EQ((*p.value)["b"]["c"], 1);
  EXPECT_EQ(p.duplicates, (std::vector<std::string>{"worlds[0].worldName", "a", "b.c"}));
  EXPECT_EQ(DumpJson(*p.value), DumpJson(Json::parse(R"({"a":1,"worlds":[{"worldName":"甲"}],"b":{"c":1}})")))
      << "order and values as written";
}

TEST(JsonParse, ManyKeysKeepTheirOrder) {
  // 100,000 keys once took most of a minute: ordered inserts searched every key.
  std::string text = "{";
  for (int i = 0; i < 100000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  text += "}";
  auto j = ParseJson(text);
  ASSERT_TRUE(j);
  ASSERT_EQ(j->size(), 100000u);
  EXPECT_EQ(j->begin().key(), "k0");
  EXPECT_EQ((*j)["k99999"], 99999);
}

TEST(JsonParse, AgreesWithTheLibraryOnOrdinaryAndBrokenText) {
  for (const char* text : {"{}", "[]", "0", "-1.5e3", "\"文字\"", "null", "true",
                           R"({"x": [1, 2.5, "三", null, false, {"y": []}], "z": 18446744073709551615})"}) {
    auto ours = ParseJson(text);
    ASSERT_TRUE(ours) << text;
    EXPECT_EQ(*ours, Json::parse(text)) << text;
  }
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{} {}", "nul", "\"\\x\""})
    EXPECT_FALSE(ParseJson(text)) << text;
}

}  // namespace
}  // namespace vd
