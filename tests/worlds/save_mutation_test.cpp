// Damaged save files fed to both loaders: thousands of seeded corruptions of
// valid files must each load (or be kept aside) without a crash, and what
// loads must be a record the game can use and write back unchanged. Whatever
// a load drops or changes it reports, and on disk no file is ever lost or
// written over without a copy of it as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "loader_checks.h"
#include "save_samples.h"
#include "test_support.h"
#include "worlds/save_file.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

// Every node of a JSON tree, by pointer, for picking one at random.
void CollectNodes(Json& j, std::vector<Json*>& out) {
  out.push_back(&j);
  if (j.is_structured())
    for (auto& child : j) CollectNodes(child, out);
}

Json RandomValue(std::mt19937& rng) {
  switch (rng() % 10) {
    case 0:
      return nullptr;
    case 1:
      return rng() % 2 == 0;
    case 2:
      return -static_cast<int64_t>(rng() % 100000);
    case 3:
      return static_cast<uint64_t>(rng()) << 33;
    case 4:
      return 1e300;
    case 5:
      return -0.5;
    case 6:
      return "文本 🌍";
    case 7:
      return Json::array({1, "x", nullptr});
    case 8:
      return Json::object({{"x", 1}});
    default:
      return static_cast<int64_t>(rng() % 7) - 2;
  }
}

// One corruption of `valid`: byte changes, a cut, or a value of another type
// put in place of a random node of the tree.
std::string Mutate(const std::string& valid, std::mt19937& rng) {
  std::string s = valid;
  switch (rng() % 4) {
    case 0: {  // flip a few bytes
      int n = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < n; ++i) s[rng() % s.size()] = static_cast<char>(rng() % 256);
      return s;
    }
    case 1:  // truncate
      return s.substr(0, rng() % s.size());
    case 2: {  // delete or duplicate a span
      size_t at = rng() % s.size(), len = 1 + rng() % 40;
      if (rng() % 2) return s.erase(at, len);
      return s.insert(at, s.substr(at, len));
    }
    default: {  // swap the type of a field (possibly several)
      Json j = ParseJson(valid).value();
      int n = 1 + static_cast<int>(rng() % 3);
      for (int i = 0; i < n; ++i) {
        std::vector<Json*> nodes;
        CollectNodes(j, nodes);
        *nodes[rng() % nodes.size()] = RandomValue(rng);
      }
      return DumpJson(j);
    }
  }
}

template <typename Record, typename Load>
void ExpectUsableAndStable(const Record& r, Load load) {
  test::ExpectSane(r);
  // What was read is written back and reads again as the same record,
  // without a single complaint.
  LoadIssues again;
  Record back = load(ParseJson(DumpJson(ToJson(r))).value(), again);
  EXPECT_EQ(DumpJson(ToJson(back)), DumpJson(ToJson(r)));
  EXPECT_TRUE(again.warnings.empty()) << again.warnings.front();
}

TEST(SaveMutation, ThousandsOfCorruptionsLoadSafelyIntoUsableRecords) {
  const std::string registry = DumpJson(ToJson(test::SampleRegistry()));
  const std::string account = DumpJson(ToJson(test::SampleGameData()));
  std::mt19937 rng(20240601);
  int parsed = 0, total = 0;
  for (int i = 0; i < 4000; ++i, ++total) {
    bool world = i % 2 == 0;
    std::string text = Mutate(world ? registry : account, rng);
    std::optional<Json> j = ParseJson(text);
    if (!j || !j->is_object()) continue;  // the file layer keeps these aside
    ++parsed;
    LoadIssues issues;
    Json written;
    if (world) {
      WorldManagerData m = WorldManagerDataFromJson(*j, issues);
      ExpectUsableAndStable(
          m, [](const Json& x, LoadIssues& is) { return WorldManagerDataFromJson(x, is); });
      written = ToJson(m);
    } else {
      GameData g = GameDataFromJson(*j, issues);
      ExpectUsableAndStable(g,
                            [](const Json& x, LoadIssues& is) { return GameDataFromJson(x, is); });
      written = ToJson(g);
    }
    // A load that kept less than the file said has said so.
    if (issues.warnings.empty()) {
      EXPECT_EQ(fuzz::LostInLoad(*j, written), "") << "dropped without a warning";
    }
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "mutation " << i << ":\n" << text;
      return;
    }
  }
  // Enough of the corruptions must get past the parser to test the checks.
  EXPECT_GT(parsed, total / 4);
}

class SaveMutationOnDisk : public test::EngineTest {};

TEST_F(SaveMutationOnDisk, ManagersStartFromAnyDamagedFileAndNeverLoseIt) {
  const std::string registry = DumpJson(ToJson(test::SampleRegistry()));
  const std::string account = DumpJson(ToJson(test::SampleGameData()));
  std::mt19937 rng(7);
  int launches = 0, keptCopies = 0;
  Log::SetConsoleLevel(LogLevel::Exception);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    StartFresh();
    for (auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    std::string worlds = Mutate(registry, rng), slot = Mutate(account, rng);
    ASSERT_TRUE(Storage::WriteText("worlds.json", worlds));
    ASSERT_TRUE(Storage::WriteText(SaveManager::SlotFile(1), slot));
    SaveManager* sm = SaveManager::GetOrCreate();
    WorldManager* wm = WorldManager::GetOrCreate();
    test::ExpectSane(sm->gameData);
    test::ExpectSane(wm->managerData());
    EXPECT_FALSE(wm->GetAllWorlds().empty());
    ++launches;
    // Enter and save every world: a bad record must not derail a visit.
    for (size_t k = 0; k < wm->GetAllWorlds().size(); ++k) {
      wm->GetAllWorlds()[k].hasBeenInitialized = true;
      wm->LoadWorld(std::string(wm->GetAllWorlds()[k].worldId));
      Frames(2);
      wm->SaveCurrentWorld();
    }
    // A file that did not parse is kept, byte for byte.
    auto keptCopy = [&](const std::string& folder, const std::string& name) {
      for (auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(name + ".corrupt-", 0) == 0)
          return Storage::ReadText(e.path().string());
      return std::optional<std::string>();
    };
    auto usable = [](const std::string& t) {
      auto j = ParseJson(t);
      return j && j->is_object();
    };
    // A file that parsed but whose load dropped or changed anything, its
    // repeated keys included, is kept as it was before it is written over.
    auto lossy = [](const std::string& t, auto read) {
      JsonParse parsed = ParseJsonReport(t);
      LoadIssues ignored;
      return !parsed.duplicates.empty() ||
             !fuzz::LostInLoad(*parsed.value, ToJson(read(*parsed.value, ignored))).empty();
    };
    struct File {
      std::string folder, name, text;
      bool lossy;
    };
    const File files[] = {
        {dir_.path(), "worlds.json", worlds,
         !usable(worlds) ||
             lossy(worlds, [](const Json& x, LoadIssues& is) {
               return WorldManagerDataFromJson(x, is);
             })},
        {dir_.path() + "/SaveSlots", "savefile_slot1.json", slot,
         !usable(slot) ||
             lossy(slot, [](const Json& x, LoadIssues& is) { return GameDataFromJson(x, is); })},
    };
    for (const File& f : files) {
      SCOPED_TRACE(f.name);
      std::optional<std::string> now = Storage::ReadText(f.folder + "/" + f.name);
      ASSERT_TRUE(now) << "the file itself is gone";
      EXPECT_TRUE(usable(*now)) << "what is written is whole";
      if (f.lossy) {
        EXPECT_EQ(keptCopy(f.folder, f.name), f.text) << "rewritten without a copy";
        keptCopies += 1;
      }
    }
    if (HasFailure()) return;
  }
  Log::SetConsoleLevel(LogLevel::Error);
  EXPECT_EQ(launches, 300);
  EXPECT_GT(keptCopies, 100) << "enough of the mutations must need a copy to test it";
}

}  // namespace
}  // namespace vd
