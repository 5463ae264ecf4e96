// Reading and writing one save file so that player data is never lost.
//
// A file that exists but is no regular file (a folder, a FIFO, a device, a
// broken or looping link), is too large, is not JSON, nests too deep or whose
// root is not an object is never overwritten in place: it is renamed beside itself as
// "<name>.corrupt-<yyyy-MM-dd_HH-mm-ss>" (a counter is added when that name
// is taken) and the error is logged, so the caller can start from defaults.
// If even the rename fails, the result says so and the caller must not
// write that file for the rest of the session. A file the disk fails to
// read is intact as far as anyone knows: it is tried again, then left where
// it is (Stuck) rather than taken for damage. Writes go through
// Storage::WriteText, which is atomic, keeps the previous generation and
// replaces a link instead of writing through it. ReadGenerations goes back
// to that previous generation, or salvages whole records, when the newest
// file is damaged (JsonFile::ReadGenerations).
//
// A file that parses but whose reader had to drop or repair something (a
// repeated key, an unknown key, a value out of range) is kept too, as a copy
// under the same kind of name, before the game first writes over it: see
// RepairedFile.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/json_file.h"
#include "worlds/save_data.h"

namespace vd {

// The reading itself lives with the engine's storage (JsonFile), which the
// settings share.
using SaveFileStatus = JsonFileStatus;
using SaveFileRead = JsonFileRead;

// The original of a loaded file that its reader had to drop or repair
// something from. The copy ("<name>.corrupt-<datetime>", like a damaged
// file's) is made as soon as the load is checked; when it cannot be made
// (a full disk, a read-only folder) it is tried again before every write,
// and the file is not written over until it exists.
class RepairedFile {
 public:
  // Lines of a long list of repairs logged one by one; the rest are counted.
  static constexpr size_t kListedRepairs = 20;

  // `read` is a Loaded read of `path`; `repairs` what its reader dropped or
  // changed, one line each, to which the repeated keys the parser dropped
  // are added. Nothing repaired: nothing kept. Else logs a warning naming
  // the repairs and keeps the copy.
  void Check(std::string_view path, const SaveFileRead& read, std::vector<std::string> repairs);
  // True when the file may be written over: nothing had to be kept, or the
  // copy is made (now, if it was still waiting).
  bool ReadyToOverwrite();
  // Where the copy is; empty when none was needed or it is not made yet.
  const std::string& keptAs() const { return keptAs_; }

 private:
  bool MakeCopy();

  std::string path_;
  std::optional<std::string> waiting_;  // the original, until its copy is made
  std::string keptAs_;
};

class SaveFile {
 public:
  static constexpr int kReadRetries = 2;
  // `path` is relative to the data folder (or absolute).
  static SaveFileRead Read(std::string_view path);
  // Pretty-printed, atomic. False (and logged) when the write failed.
  static bool Write(std::string_view path, const Json& root);
  // The same write through the BackgroundWriter: `makeRoot` runs on its
  // worker and may read only what it holds (a snapshot of the record);
  // `done` runs on the main thread with the outcome. False only when the
  // write is known to have failed by the time this returns (always known
  // without the worker). A text longer than `maxBytes` is not written (the
  // write fails, the file there stays): its reader would refuse it.
  static bool WriteInBackground(std::string_view path, std::function<Json()> makeRoot,
                                std::function<void(bool ok)> done,
                                size_t maxBytes = Storage::kMaxFileSize);
  // The name a damaged file is kept under, free at the time of the call.
  static std::string CorruptName(std::string_view path);
};

// A record loaded from the generation ReadGenerations chose, with what its
// reader had to repair.
template <typename Record>
struct RecordLoad {
  SaveFileRead file;
  std::optional<Record> record;  // for a Loaded file
  LoadIssues issues;
};

// Reads `path` through its generations into a Record with `fromJson`
// (GameDataFromJson, WorldManagerDataFromJson), reading each generation once.
template <typename Record>
RecordLoad<Record> LoadRecordGenerations(std::string_view path, std::string title, int salvageDepth,
                                         std::function<void(Json&, const Json&)> merge,
                                         Record (*fromJson)(const Json&, LoadIssues&),
                                         size_t maxBytes = Storage::kMaxFileSize) {
  LoadIssues issues[2];
  std::optional<Record> read[2];
  JsonFile::Rules rules;
  rules.title = std::move(title);
  rules.salvageDepth = salvageDepth;
  rules.maxBytes = maxBytes;
  rules.merge = std::move(merge);
  rules.repairs = [&](const Json& root, Generation which) {
    const size_t k = which == Generation::Newest ? 0 : 1;
    read[k] = fromJson(root, issues[k]);
    return issues[k].warnings.size();
  };
  RecordLoad<Record> out;
  out.file = JsonFile::ReadGenerations(path, rules);
  if (out.file.status != SaveFileStatus::Loaded) return out;
  const size_t k = out.file.source == Generation::Newest ? 0 : 1;
  if (out.file.source == Generation::Salvaged || !read[k]) {
    issues[k] = {};
    read[k] = fromJson(out.file.root, issues[k]);
  }
  out.record = std::move(read[k]);
  out.issues = std::move(issues[k]);
  return out;
}

}  // namespace vd
