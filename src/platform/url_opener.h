// Opening a web address in the system browser.
//
// The game asks through UrlOpener::Current(), which is the desktop opener
// unless another one was installed (a phone backend, or a test double that
// only records what it was asked). The desktop opener starts "xdg-open" with
// the address as its single argument, through posix_spawnp: no shell ever
// sees the address, so nothing in it is interpreted. Only http and https
// addresses are opened; anything else is refused with a reason.
#pragma once

#include <string>
#include <string_view>

namespace vd {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // True when the browser was asked; otherwise `error` says why not.
  virtual bool OpenURL(std::string_view url, std::string* error) = 0;

  // The opener in use. Never null.
  static UrlOpener& Current();
  // Installs `opener` (null: the desktop one again). The caller keeps it
  // alive while it is installed.
  static void Install(UrlOpener* opener);
};

// http:// or https:// followed by a host, no spaces or control characters.
bool IsWebAddress(std::string_view url);

class DesktopUrlOpener : public UrlOpener {
 public:
  bool OpenURL(std::string_view url, std::string* error) override;
};

}  // namespace vd
