// The benchmarks' own main: Google Benchmark's, with one option of ours in
// front. --quiet keeps the game's informational log lines off the console
// (tens of thousands in a full run), so the table and the warnings stand out.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/log.h"

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--quiet") == 0)
      vd::Log::SetConsoleFloor(vd::LogLevel::Warning);
    else
      args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
