// The app's private data folder and whole-file text storage.
//
// The folder is $XDG_DATA_HOME/verdalis, else ~/.local/share/verdalis, unless
// the command line gave --data-dir. Relative paths are inside it. Every write
// is atomic: the text goes to a temporary file beside the target, is flushed
// to disk, then renamed over the target, so a crash leaves the old or the new
// file, never a torn one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vd {

class Storage {
 public:
  static const std::string& DataDir();
  static void SetDataDir(std::string dir);
  // Joins a relative path onto the data folder; absolute paths stay as they are.
  static std::string PathFor(std::string_view path);

  static bool Exists(std::string_view path);
  static std::optional<std::string> ReadText(std::string_view path);
  // Returns false (and logs) when the write failed; the old file is untouched.
  static bool WriteText(std::string_view path, std::string_view text);
  static bool Delete(std::string_view path);
  static bool CreateFolder(std::string_view path);
  static bool Rename(std::string_view from, std::string_view to);

  // A file of the app's own resources, shipped beside the executable
  // (relative to the working folder when the executable cannot be found).
  static std::string PackagedPath(std::string_view relative);

  // Test hook: when set, WriteText stops right after writing the temporary
  // file, as if the process had died before the rename.
  static void SimulateCrashBeforeRename(bool on);
};

}  // namespace vd
