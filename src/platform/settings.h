// Stored key/value settings (int, float, string), kept in "settings.json" in
// the private data folder. Changes live in memory until Save(), which writes
// the file atomically. The file is read lazily on first use, through its
// generations: a damaged file gives way to the previous one (JsonFile).
// When the data folder is found gone while the game runs, the settings are
// written again from memory.
#pragma once

#include <string>
#include <string_view>

namespace vd {

class Settings {
 public:
  // The fallback also when the stored value is not a whole number an int
  // can hold.
  static int GetInt(std::string_view key, int fallback = 0);
  static float GetFloat(std::string_view key, float fallback = 0);
  static std::string GetString(std::string_view key, std::string_view fallback = {});
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static bool Save();
  // Before a repair of a stored value is saved over the file (an id of the
  // wrong form replaced): keeps the file as it was read beside it, once, as
  // "settings.json.corrupt-<datetime>", and says why; the value under
  // `withoutKey`, when given, is left out of the copy (emptied). Until the
  // copy exists, Save() makes no write. False when it could not be made yet.
  static bool KeepOriginalAside(std::string_view why, std::string_view withoutKey = {});
  // Called once a frame by the engine: a failed save is tried again each
  // second of real time until it goes through.
  static void RetryFailedSave();
  // Forgets what is in memory; the next use reads the file again (as a
  // restart would).
  static void Reload();
};

}  // namespace vd
