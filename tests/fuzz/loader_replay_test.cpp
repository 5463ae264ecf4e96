// Every input the fuzzer keeps (the seed corpus made from real saves, and any
// input that once broke a loader) is fed to its loader again on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "loader_checks.h"

namespace vd::fuzz {
namespace {

namespace fs = std::filesystem;

class LoaderReplay : public testing::TestWithParam<LoaderCheck> {
 protected:
  static void SetUpTestSuite() { PrepareLoaderChecks(); }
};

TEST_P(LoaderReplay, EveryKeptInputHoldsUp) {
  const LoaderCheck& check = GetParam();
  int replayed = 0;
  for (const char* kind : {"corpus", "crashes"}) {
    const fs::path dir = fs::path(VD_SOURCE_DIR) / "fuzz" / kind / check.name;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (!e.is_regular_file() || e.path().filename() == ".keep") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      EXPECT_EQ(check.run(ss.str()), "") << e.path();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "the seed corpus of " << check.name << " is missing";
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoaderReplay, testing::ValuesIn(LoaderChecks()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vd::fuzz
