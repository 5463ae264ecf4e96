// PrivacyConfig: which kinds of device data may be used once the player has
// consented, and the address of the privacy-policy page.
//
// Loaded once, on first use (and again after the game's one reset), from the app's resource "PrivacyConfig"
// (config/PrivacyConfig.json beside the executable). A missing or unreadable
// resource gives the defaults below, with a warning; a field that is
// missing or of the wrong type keeps its default.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vd {

enum class DataCollectionType { DeviceInfo = 0, AppList = 1, MacAddress = 2, AndroidId = 3 };

struct PrivacyConfig {
  static constexpr const char* kResourcePath = "config/PrivacyConfig.json";

  bool enablePrivacyPolicy = true;
  std::string privacyPolicyUrl;
  bool allowDeviceInfoCollection = false;
  bool allowAppListCollection = false;
  bool allowMacAddressCollection = false;
  bool allowAndroidIdCollection = false;
  bool strictPrivacyMode = true;
  std::vector<std::string> allowedPermissions = {"android.permission.INTERNET",
                                                 "android.permission.ACCESS_NETWORK_STATE",
                                                 "android.permission.WRITE_EXTERNAL_STORAGE"};
  std::vector<std::string> privacyRestrictedSDKs;

  // The record in use, loaded on first use. Good until the next Replace.
  static const PrivacyConfig& Get();
  // Replaces the record in use (tests); nullopt loads the resource again on
  // the next use.
  static void Replace(std::optional<PrivacyConfig> config);
  // The record in the file at `path`; nullopt when it cannot be read as one.
  static std::optional<PrivacyConfig> LoadFile(const std::string& path);

  // False without consent (the privacy manager's decision when one exists,
  // else the stored "PrivacyPolicyAgreed"); with it, the record's flag for
  // that kind of data.
  static bool IsDataCollectionAllowed(DataCollectionType type);
};

}  // namespace vd
