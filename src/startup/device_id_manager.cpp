#include "startup/device_id_manager.h"

#include <chrono>
#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "platform/device_bridge.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/sha256.h"
#include "simulation/simulation_context.h"
#include "startup/privacy_config.h"

namespace vd {
namespace {

// The identifier in memory, kept with the game's other process-wide state.
struct CachedDeviceId {
  std::optional<std::string> id;
};

std::optional<std::string>& Cached() {
  return ContextState<CachedDeviceId>().id;
}

// 100-nanosecond units from 0001-01-01 to 1970-01-01.
constexpr int64_t kTicksAtUnixEpoch = 621'355'968'000'000'000;

}  // namespace

bool DeviceIDManager::IsIdentifier(std::string_view id) {
  // The length must be 3 + 16 = 19. Upper-case digits fail the loop below, so
  // "VD_0123456789ABCDEF" is rejected and would be replaced.
  if (id.size() != kPrefix.size() + kHexDigits || id.substr(0, kPrefix.size()) != kPrefix)
    return false;
  for (char c : id.substr(kPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string DeviceIDManager::HashedId(std::string_view text) {
  return std::string(kPrefix) + Sha256Hex(text).substr(0, kHexDigits);
}

int64_t DeviceIDManager::LocalTicks() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The system clock counts from 1970, in a unit that depends on the library; this converts it to
  // 100-nanosecond units.
  const int64_t units = duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(
                            now.time_since_epoch())
                            .count();
  // The zone offset is in seconds, so UTC+8 adds 28,800 × 10,000,000 = 288,000,000,000 units.
  return kTicksAtUnixEpoch + units + static_cast<int64_t>(local.tm_gmtoff) * 10'000'000;
}

std::string DeviceIDManager::GetDeviceID() {
  std::optional<std::string>& cached = Cached();
  if (cached) return *cached;
  std::string stored = Settings::GetString(kStoredKey, "");
  if (IsIdentifier(stored)) {
    cached = stored;
    Log::Info("使用已存在的设备ID: {0}", stored);
    return stored;
  }
  // Not one this game made (a damaged or edited record, perhaps a raw value):
  // neither used, nor repeated in the log.
  // The file as it was is kept beside it before the new id goes over it.
  const bool replacing = Settings::HasKey(kStoredKey);
  if (replacing)
    Log::Warning("已保存的设备ID格式无效（{0} 个字符），将重新生成", stored.size());
  std::string id = GenerateDeviceID();
  cached = id;
  Settings::SetString(kStoredKey, id);
  // Not the id itself: a raw system value must not stay on disk.
  if (replacing) Settings::KeepOriginalAside("设备ID格式无效，已重新生成", kStoredKey);
  Settings::Save();
  Log::Info("生成新的设备ID: {0}", id);
  return id;
}

void DeviceIDManager::ClearCache() {
  // Only the copy in memory goes; the next GetDeviceID reads the stored value again.
  Cached().reset();
}

std::string DeviceIDManager::GenerateDeviceID() {
  DeviceBridge& device = DeviceBridge::Current();
  std::string id;
  if (PrivacyConfig::IsDataCollectionAllowed(DataCollectionType::AndroidId)) {
    std::string error;
    std::string systemId = device.ReadSecureSetting("android_id", &error);
    if (!systemId.empty())
      id = HashedId(systemId);
    else
      Log::Warning("获取Android ID失败: {0}", error);
  }
  // Reached with an empty id both when the system id may not be read and when reading it gave
  // nothing. The time is part of this text, so a second call would give another identifier;
  // GetDeviceID therefore stores the first.
  if (id.empty()) {
    std::string text = fmt::format("{0}_{1}_{2}_{3}", device.DeviceUniqueIdentifier(),
                                   device.DeviceModel(), device.DeviceName(), LocalTicks());
    id = HashedId(text);
  }
  // Has no effect with the present constants, as 19 characters are below 64.
  if (id.size() > kMaxLength) id.resize(kMaxLength);
  return id;
}

}  // namespace vd
