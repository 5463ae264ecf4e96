// Every loader of the game fed with arbitrary bytes, the way it meets a file
// on disk. Each check returns what went wrong ("" when the loader held up):
// a crash or sanitizer report ends the process, a broken promise (a record
// outside its invariants, a file lost or rewritten, a reload that does not
// give back what was saved) comes back as text. The fuzzer and the replay
// test share these, so an input that once broke a loader keeps being tried.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace vd::fuzz {

struct LoaderCheck {
  const char* name;  // the corpus folder: fuzz/corpus/<name>, fuzz/crashes/<name>
  std::string (*run)(std::string_view bytes);
};

// registry, slot, savefile, settings, config, script, generations.
const std::vector<LoaderCheck>& LoaderChecks();
const LoaderCheck* FindLoaderCheck(std::string_view name);

// The first place where `written` (a loaded record written back) does not
// keep what `file` (the parsed file) said, by path; "" when it keeps it all.
// Keys the file lacks are not losses (a missing field keeps its default);
// numbers compare as the float a record keeps.
std::string LostInLoad(const Json& file, const Json& written, const std::string& path = "");

// Quiet logging and a private data folder; called once per process.
void PrepareLoaderChecks();

}  // namespace vd::fuzz
