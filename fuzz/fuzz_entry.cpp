// One libFuzzer binary per loader; VD_FUZZ_CHECK names which.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "loader_checks.h"

namespace {
const vd::fuzz::LoaderCheck* g_check = nullptr;
}

// An unknown name ends the process before any input arrives, so the test function below can use
// g_check without a null test.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vd::fuzz::PrepareLoaderChecks();
  g_check = vd::fuzz::FindLoaderCheck(VD_FUZZ_CHECK);
  if (!g_check) {
    std::fprintf(stderr, "no loader check named %s\n", VD_FUZZ_CHECK);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string problem =
      g_check->run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "loader check %s failed: %s\n", g_check->name, problem.c_str());
    // libFuzzer takes the abort as a crash and keeps the input, so a returned problem is treated
    // like a real one.
    std::abort();
  }
  return 0;
}
