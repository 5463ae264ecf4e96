// Reading a JSON file the game keeps (a save, the settings) so that the
// player's data is never lost, and at most one save's worth of it when a
// file is damaged.
//
// JsonFile::Read reads one file. A file that exists but is no regular file
// (a folder, a FIFO, a device, a broken or looping link), is too large, is
// not JSON, nests too deep or whose root is not an object is never
// overwritten in place: it is renamed beside itself as
// "<name>.corrupt-<yyyy-MM-dd_HH-mm-ss>" (a counter is added when that name
// is taken) and the error is logged, so the caller can start from defaults.
// If even the rename fails, the result says so and the caller must not
// write that file for the rest of the session. A file the disk fails to
// read is intact as far as anyone knows: it is tried again, then left where
// it is (Stuck) rather than taken for damage.
//
// JsonFile::ReadGenerations reads the newest file and, when that is damaged,
// its previous generation (Storage keeps one with every write):
//   1. the newest is whole (parses, and its reader repairs nothing): used;
//   2. else the previous one is whole: the newest is kept aside and the
//      previous one used, and the player is told once;
//   3. else the newest parses (with repairs): used, as today's reader makes
//      of it (its original is kept by the caller's RepairedFile);
//   4. else both are damaged: every record that reads whole in either is
//      salvaged (SalvageJson, then the caller's merge, newest first), both
//      damaged files are kept aside byte for byte, and the player is told.
// A file the game wrote and read back whole is trusted (Storage::TrustCurrent),
// so that its next write keeps it as the previous generation.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/storage.h"

namespace vd {

enum class JsonFileStatus {
  Missing,    // no file: a first launch
  Loaded,     // `root` holds the parsed object
  KeptAside,  // unusable; moved to `keptAs`
  Stuck,      // unusable and could not be moved: do not write over it
};

// Which file a load came from.
enum class Generation { Newest, Previous, Salvaged };

struct JsonFileRead {
  JsonFileStatus status = JsonFileStatus::Missing;
  Json root;
  std::string keptAs;  // path of the kept copy of a damaged newest file
  // Loaded: repeated keys of which the first was kept, by path.
  std::vector<std::string> duplicateKeys;
  std::string text;  // Loaded from the newest file: the bytes as read
  FileIdentity identity;  // Loaded: the file read
  Generation source = Generation::Newest;
};

class JsonFile {
 public:
  static constexpr int kReadRetries = 2;

  // `path` is relative to the data folder (or absolute).
  static JsonFileRead Read(std::string_view path);
  // The name a damaged file is kept under, free at the time of the call.
  static std::string KeptName(std::string_view path);

  struct Rules {
    // What the player calls the file ("世界存档").
    std::string title;
    // How many repairs reading `root` needs (0: whole). Called for the
    // newest and the previous generation, each at most once.
    std::function<size_t(const Json& root, Generation which)> repairs;
    // Levels of nesting SalvageJson may go down for whole records.
    int salvageDepth = 1;
    // The largest file read; a larger one is refused as damaged.
    size_t maxBytes = Storage::kMaxFileSize;
    // Folds what the previous generation salvaged into the newest's.
    std::function<void(Json& newest, const Json& previous)> merge;
  };
  static JsonFileRead ReadGenerations(std::string_view path, const Rules& rules);

  // What the player is told.
  static std::string PreviousUsedNotice(std::string_view title);
  static std::string SalvagedNotice(std::string_view title);
  static std::string LostNotice(std::string_view title);
};

// From a damaged file in the game's own layout (DumpJson: one member or
// element per line, four spaces a level), every member and element that
// reads whole, down to `depth` levels: a record damaged anywhere inside is
// dropped whole below that depth, its neighbours kept. None when nothing at
// the first level reads.
std::optional<Json> SalvageJson(std::string_view text, int depth);

// Fills the members `previous` has and `newest` lacks.
void MergeMissingMembers(Json& newest, const Json& previous);

}  // namespace vd
