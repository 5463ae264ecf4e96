/*
 * Loads the packaged privacy record, keeps it in the shared context state and decides whether a
 * kind of device data may be collected. IsDataCollectionAllowed settles consent first and only
 * then calls Get, which fills the record through LoadFile when none is held. LoadFile begins with
 * the defaults and lets Read overwrite them field by field.
 */
#include "startup/privacy_config.h"

#include "platform/json.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/storage.h"
#include "simulation/simulation_context.h"
#include "startup/privacy_policy_manager.h"

namespace vd {
namespace {

// Kept with the game's other process-wide state, so the one reset drops it.
struct LoadedPrivacyConfig {
  std::optional<PrivacyConfig> record;
};

std::optional<PrivacyConfig>& Loaded() {
  return ContextState<LoadedPrivacyConfig>().record;
}

// Copies a field only if its JSON type matches exactly: a flag written as "true" in quotes or as 1
// is ignored, and the default stays.
template <typename T>
void Read(const Json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) out = it->get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (it->is_string()) out = it->get<std::string>();
  } else {
    if (!it->is_array()) return;
    // An array replaces the default list whole instead of extending it. Entries that are not
    // strings are dropped, so ["a", 5] gives one entry, and an empty array clears the list.
    T list;
    for (const Json& e : *it)
      if (e.is_string()) list.push_back(e.get<std::string>());
    out = std::move(list);
  }
}

}  // namespace

std::optional<PrivacyConfig> PrivacyConfig::LoadFile(const std::string& path) {
  std::optional<std::string> text = Storage::ReadText(path);
  if (!text) return std::nullopt;
  std::optional<Json> j = ParseJson(*text);
  // Valid JSON that is not an object, such as a top-level array, counts as unreadable; an empty
  // object is accepted and gives the defaults.
  if (!j || !j->is_object()) return std::nullopt;
  PrivacyConfig c;
  Read(*j, "enablePrivacyPolicy", c.enablePrivacyPolicy);
  Read(*j, "privacyPolicyUrl", c.privacyPolicyUrl);
  Read(*j, "allowDeviceInfoCollection", c.allowDeviceInfoCollection);
  Read(*j, "allowAppListCollection", c.allowAppListCollection);
  Read(*j, "allowMacAddressCollection", c.allowMacAddressCollection);
  Read(*j, "allowAndroidIdCollection", c.allowAndroidIdCollection);
  Read(*j, "strictPrivacyMode", c.strictPrivacyMode);
  Read(*j, "allowedPermissions", c.allowedPermissions);
  Read(*j, "privacyRestrictedSDKs", c.privacyRestrictedSDKs);
  return c;
}

const PrivacyConfig& PrivacyConfig::Get() {
  std::optional<PrivacyConfig>& loaded = Loaded();
  if (!loaded) {
    loaded = LoadFile(Storage::PackagedPath(kResourcePath));
    if (!loaded) {
      Log::Warning("PrivacyConfig not found in Resources folder, using default settings");
      // The defaults are kept like a loaded record, so the file is not tried again, nor the
      // warning repeated, on each call.
      loaded = PrivacyConfig{};
    }
  }
  return *loaded;
}

void PrivacyConfig::Replace(std::optional<PrivacyConfig> config) {
  Loaded() = std::move(config);
}

bool PrivacyConfig::IsDataCollectionAllowed(DataCollectionType type) {
  // The manager's answer comes first because consent for this run only is never written to the
  // settings. Without a manager, only a stored 1 counts as consent.
  const bool consent = PrivacyPolicyManager::Instance()
                           ? PrivacyPolicyManager::Instance()->HasUserAgreed()
                           : Settings::GetInt(PrivacyPolicyManager::kAgreedKey, 0) == 1;
  if (!consent) return false;
  const PrivacyConfig& c = Get();
  switch (type) {
    case DataCollectionType::DeviceInfo: return c.allowDeviceInfoCollection;
    case DataCollectionType::AppList: return c.allowAppListCollection;
    case DataCollectionType::MacAddress: return c.allowMacAddressCollection;
    case DataCollectionType::AndroidId: return c.allowAndroidIdCollection;
  }
  // A value outside the enumeration is refused.
  return false;
}

}  // namespace vd
