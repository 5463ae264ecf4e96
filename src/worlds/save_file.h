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
// Storage::WriteText, which is atomic and writes through links.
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

namespace vd {

enum class SaveFileStatus {
  Missing,    // no file: a first launch
  Loaded,     // `root` holds the parsed object
  KeptAside,  // unusable; moved to `keptAs`
  Stuck,      // unusable and could not be moved: do not write over it
};

struct SaveFileRead {
  SaveFileStatus status = SaveFileStatus::Missing;
  Json root;
  std::string keptAs;  // path of the kept copy, for KeptAside
  // Loaded: repeated keys of which the first was kept, by path.
  std::vector<std::string> duplicateKeys;
  std::string text;  // Loaded: the bytes as read
};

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
  // without the worker).
  static bool WriteInBackground(std::string_view path, std::function<Json()> makeRoot,
                                std::function<void(bool ok)> done);
  // The name a damaged file is kept under, free at the time of the call.
  static std::string CorruptName(std::string_view path);
};

}  // namespace vd
