// Stored key/value settings (int, float, string), kept in "settings.json" in
// the private data folder. Changes live in memory until Save(), which writes
// the file atomically. The file is read lazily on first use.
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
  // Called once a frame by the engine: a failed save is tried again each
  // second of real time until it goes through.
  static void RetryFailedSave();
  // Forgets what is in memory; the next use reads the file again (as a
  // restart would).
  static void Reload();
};

}  // namespace vd
