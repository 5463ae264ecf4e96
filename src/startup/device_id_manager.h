// DeviceIDManager: the device identifier the ad requests carry as their
// user id: "VD_" and 16 lower-case hexadecimal digits, made once and then
// stored under "Verdalis_DeviceID".
//
// The identifier is always a hash: nothing read from the system is logged,
// stored or sent as it was read. The system's own device id is read only
// when the player consented and the privacy configuration allows it
// (PrivacyConfig::IsDataCollectionAllowed(AndroidId), false by default);
// it is then hashed on its own, so the identifier survives a reinstall.
// Otherwise the device's unique identifier, model and name and the local
// time are hashed together. The hash is the first 8 bytes of SHA-256 over
// the UTF-8 text, in lower-case hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vd {

class DeviceIDManager {
 public:
  static constexpr const char* kStoredKey = "Verdalis_DeviceID";
  static constexpr size_t kMaxLength = 64;
  static constexpr std::string_view kPrefix = "VD_";
  static constexpr size_t kHexDigits = 16;

  // Whether `id` has the identifier's form. A stored value that has not is
  // replaced by a new identifier.
  static bool IsIdentifier(std::string_view id);

  // The identifier: cached, else stored, else made and stored.
  static std::string GetDeviceID();
  // Forgets the cached identifier (as a restart would).
  static void ClearCache();

  // "VD_" + the hash of `text`.
  static std::string HashedId(std::string_view text);
  // The local time in 100-nanosecond units since the start of year 1.
  static int64_t LocalTicks();

 private:
  static std::string GenerateDeviceID();
};

}  // namespace vd
