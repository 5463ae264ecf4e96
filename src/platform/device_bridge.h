// What the system tells the game about the device it runs on.
//
// Everything read here is personal data: callers never log, store or send
// it as read, only in a hashed form. The game asks through
// DeviceBridge::Current(), the desktop bridge unless another one was
// installed (a phone backend, or a test double).
//
// The desktop bridge: the device's unique identifier is the machine id
// (/etc/machine-id, else /var/lib/dbus/machine-id), the model is the
// machine's hardware name (uname), the name its host name. A desktop has no
// system setting "android_id": reading it fails with a reason.
#pragma once

#include <string>
#include <string_view>

namespace vd {

class DeviceBridge {
 public:
  virtual ~DeviceBridge() = default;
  // A string setting of the system's secure settings ("android_id"). Empty,
  // with the reason in `error`, when it cannot be read.
  virtual std::string ReadSecureSetting(std::string_view name, std::string* error) = 0;
  // Empty when the system has none.
  virtual std::string DeviceUniqueIdentifier() = 0;
  virtual std::string DeviceModel() = 0;
  virtual std::string DeviceName() = 0;

  // The bridge in use. Never null.
  static DeviceBridge& Current();
  // Installs `bridge` (null: the desktop one again). The caller keeps it
  // alive while it is installed.
  static void Install(DeviceBridge* bridge);
};

class DesktopDeviceBridge : public DeviceBridge {
 public:
  std::string ReadSecureSetting(std::string_view name, std::string* error) override;
  std::string DeviceUniqueIdentifier() override;
  std::string DeviceModel() override;
  std::string DeviceName() override;
};

}  // namespace vd
