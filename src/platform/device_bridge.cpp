/*
 * Answers device queries through one installed bridge pointer, with a static desktop bridge
 * standing in while that pointer is null; the desktop bridge reads files and POSIX calls and turns
 * a failure into an empty string.
 */
#include "platform/device_bridge.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vd {
namespace {

DesktopDeviceBridge g_desktop;
DeviceBridge* g_installed = nullptr;

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  // A missing or empty file gives an empty string, which sends DeviceUniqueIdentifier to its
  // second path.
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

DeviceBridge& DeviceBridge::Current() {
  return g_installed ? *g_installed : g_desktop;
}

void DeviceBridge::Install(DeviceBridge* bridge) {
  g_installed = bridge;
}

std::string DesktopDeviceBridge::ReadSecureSetting(std::string_view name, std::string* error) {
  if (error) *error = "此平台没有系统安全设置 " + std::string(name);
  return {};
}

std::string DesktopDeviceBridge::DeviceUniqueIdentifier() {
  std::string id = FirstLine("/etc/machine-id");
  if (id.empty()) id = FirstLine("/var/lib/dbus/machine-id");
  return id;
}

std::string DesktopDeviceBridge::DeviceModel() {
  utsname u{};
  if (uname(&u) != 0) return {};
  return u.machine;
}

std::string DesktopDeviceBridge::DeviceName() {
  // The zero fill and the byte held back keep the name terminated even if it is cut short.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

}  // namespace vd
