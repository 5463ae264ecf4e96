// The app's private data folder and whole-file text storage.
//
// The folder is $XDG_DATA_HOME/verdalis, else ~/.local/share/verdalis, unless
// the command line gave --data-dir; it is made absolute once, when set, and a
// relative XDG_DATA_HOME is ignored as the convention says. Relative paths are
// inside it. Every write is atomic: the text goes to a temporary file of its
// own name beside the target, is flushed to disk, then renamed over the
// target, so a crash leaves the old or the new file, never a torn one. A
// target that is a link is written through: the file it points at is
// replaced, the link stays.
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

namespace vd {

enum class ReadStatus {
  Ok,
  Missing,   // nothing there (a first launch)
  Refused,   // not a regular file, a broken or looping link, or over the size limit
  Failed,    // the disk failed while reading: the file may well be intact
};

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  std::string text;
  std::string reason;  // for Refused and Failed, in words for the log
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
  static bool WriteText(std::string_view path, std::string_view text);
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
  struct PreparedWrite {
    std::string fullPath;
    bool dieBeforeRename = false;  // SimulateCrashBeforeRename, as it was asked for
  };
  static PreparedWrite PrepareWrite(std::string_view path);
  static bool WritePrepared(const PreparedWrite& write, std::string_view text,
                            std::string* reason = nullptr);
  static void RecordWrite(const PreparedWrite& write, bool ok, const std::string& reason);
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
