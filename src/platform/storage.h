// The app's private data folder and whole-file text storage.
//
// The folder is $XDG_DATA_HOME/verdalis, else ~/.local/share/verdalis, unless
// the command line gave --data-dir; it is made absolute once, when set, and a
// relative XDG_DATA_HOME is ignored as the convention says. Relative paths are
// inside it. Every write is atomic: the text goes to a temporary file of its
// own name beside the target, is flushed to disk, then renamed over the
// target, so a crash leaves the old or the new file, never a torn one.
//
// The folders the game makes are 0700 and its files 0600 whatever the umask:
// an app's storage is private. A link standing where the game writes is not
// written through: the rename replaces the link itself with a regular file
// and whatever it pointed at stays untouched (WriteText reports it once).
//
// Every file keeps its previous generation: when the file about to be
// replaced is one the game wrote or accepted as whole in this run, the same
// replace keeps it as "<name>.previous" (a hard link, so no byte is copied),
// and a loader whose newest file is damaged goes back to it.
//
// The data folder is watched while the game runs: when a write finds it gone
// (or replaced), the folder is made again, the lock taken again, and
// folderEpoch() moves on so that every owner of a file rewrites it.
//
// Reads take regular files only (a FIFO or a device in a save's place is
// refused without blocking) up to kMaxFileSize, and tell a missing file, a
// file that is not readable as one, and a failing disk apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd {

enum class ReadStatus {
  Ok,
  Missing,   // nothing there (a first launch)
  Refused,   // not a regular file, a broken or looping link, or over the size limit
  Failed,    // the disk failed while reading: the file may well be intact
};

// Which file a path held (device, inode, size and modification time, so a
// reused inode number is no match): a later replace can tell whether the
// file there is still the one the game last wrote or accepted, unchanged.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  bool valid() const { return inode != 0; }
  bool operator==(const FileIdentity&) const = default;
};

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  std::string text;
  std::string reason;     // for Refused and Failed, in words for the log
  FileIdentity identity;  // for Ok: the file that was read
};

// What one atomic replace did.
struct ReplaceOutcome {
  bool ok = false;
  std::string reason;          // on failure: the path and the cause
  FileIdentity written;        // on success: the new file
  bool replacedLink = false;   // a link stood at the path; it is a file now
  bool keptPrevious = false;   // the replaced file is now the previous generation
};

class Storage {
 public:
  static const std::string& DataDir();
  static void SetDataDir(std::string dir);
  // Joins a relative path onto the data folder; absolute paths stay as they are.
  static std::string PathFor(std::string_view path);

  // Far above anything the game writes (a 60 by 60 world of 50,000 creatures
  // saves about 20 MB).
  static constexpr size_t kMaxFileSize = size_t{128} << 20;

  // Whether anything stands at the path, a broken link included.
  static bool Exists(std::string_view path);
  static ReadResult Read(std::string_view path, size_t limit = kMaxFileSize);
  // Read's text when it is Ok.
  static std::optional<std::string> ReadText(std::string_view path);
  // Returns false (and logs) when the write failed; the old file is untouched.
  // Goes through ReplaceFile, keeping the previous generation of a file this
  // run wrote or trusted (TrustCurrent).
  static bool WriteText(std::string_view path, std::string_view text);

  // The one writer under every save: writes `text` to a private temporary
  // file beside `target` (an absolute path), flushes it, and renames it over
  // the target. When the file at `target` is `previousGood` (a valid
  // identity), it becomes "<target>.previous" in the same step; otherwise the
  // previous generation there stays as it is. Missing folders on the way are
  // made 0700. It touches no process state (no counters, no log, no data
  // folder), so a worker thread may call it; calls for one path must not
  // overlap (the temporary file's name is the process's own).
  // `stopBeforeRename` is the crash test's hook (see SimulateCrashBeforeRename).
  static ReplaceOutcome ReplaceFile(const std::string& target, std::string_view text,
                                    FileIdentity previousGood = {},
                                    bool stopBeforeRename = false);
  // Removes the file at `target` (an absolute path) and its previous
  // generation; one already missing is no failure. Like ReplaceFile it
  // touches no process state, so a worker thread may call it.
  static ReplaceOutcome RemoveFile(const std::string& target);
  // The previous generation of a file: "<path>.previous".
  static std::string PreviousPathFor(std::string_view path);
  // The file now at `path`, as read (`identity`), is whole: the next write
  // keeps it as the previous generation.
  static void TrustCurrent(std::string_view path, FileIdentity identity);
  // The file now at `path` is no good generation (it holds what a repair
  // took out): the next write does not keep it.
  static void Distrust(std::string_view path);

  // How many times this run found its data folder gone and made it again;
  // an owner of a file whose last write was under an older count writes it
  // again from memory.
  static uint64_t folderEpoch();
  // Looks for the data folder (and the lock in it) now; remakes both when
  // they are gone. WriteText calls it before every write.
  static void CheckDataFolder();

  // What the game has to tell the player once about its files (a damaged
  // save replaced by its previous generation, records salvaged): queued by
  // the loaders, taken by the screen that shows them.
  static void TellPlayer(std::string text);
  static std::vector<std::string> TakePlayerNotices();
  // The same atomic write for the log's own files (the crash log): it logs
  // nothing, so a failure cannot feed back into the log, and it is not
  // counted among the writes below, which tell whether a run kept its saves.
  // On failure `reason` says what went wrong, with the path.
  static bool WriteTextQuietly(std::string_view path, std::string_view text,
                               std::string* reason = nullptr);
  // WriteText in three steps, for a writer on another thread: the caller's
  // thread fixes where the text goes (PrepareWrite reads the data folder),
  // any thread writes it (WritePrepared reads nothing else of the game's
  // state and logs nothing), and the main thread records the outcome
  // (RecordWrite: WriteText's log line and counts).
  // PrepareWrite also checks the data folder is still there and takes the
  // identity of the file the game last wrote or accepted at the path, so the
  // worker's ReplaceFile keeps the previous generation as WriteText would.
  struct PreparedWrite {
    std::string fullPath;
    FileIdentity previousGood;     // invalid: nothing there is trusted
    bool dieBeforeRename = false;  // SimulateCrashBeforeRename, as it was asked for
  };
  static PreparedWrite PrepareWrite(std::string_view path);
  static ReplaceOutcome WritePrepared(const PreparedWrite& write, std::string_view text);
  static void RecordWrite(const PreparedWrite& write, const ReplaceOutcome& outcome);
  // The same for a RemoveFile of the prepared path: nothing there is
  // trusted any more, and a file that is gone no longer counts as failing.
  static void RecordRemoval(const PreparedWrite& write, const ReplaceOutcome& outcome);
  // The temporary file a write to `path` goes through before its rename.
  static std::string TempPathFor(std::string_view path);
  static bool Delete(std::string_view path);
  static bool CreateFolder(std::string_view path);
  static bool Rename(std::string_view from, std::string_view to);

  // A file of the app's own resources, shipped beside the executable
  // (relative to the working folder when the executable cannot be found).
  static std::string PackagedPath(std::string_view relative);

  // Holds the data folder for this process (a lock file in it) so that a
  // second copy of the game cannot tear the first one's writes; also clears
  // temporary files that a killed run left. False when another process holds it.
  static bool LockDataDir();
  static void UnlockDataDir();

  // Writes that failed and that succeeded since the data folder was set.
  static uint64_t failedWrites();
  static uint64_t succeededWrites();
  // How many files hold older content than the game meant to write: those
  // whose last write failed (a later write that works takes one off).
  static size_t failingFiles();

  // Test hook: when set, WriteText stops right after writing the temporary
  // file, as if the process had died before the rename.
  static void SimulateCrashBeforeRename(bool on);
};

}  // namespace vd
