// What the ad manager reads of the player's privacy choices before it may
// start the advertising SDK, and what it may hand the SDK with its requests.
//
// The start-up's privacy manager, which asks the player, provides it for as
// long as it exists (Service<AdConsent>::Provide). With no provider nobody
// has asked the player, so nothing counts as consent.
#pragma once

#include <string>

namespace vd {

class AdConsent {
 public:
  virtual ~AdConsent() = default;
  // The player agreed, now or on an earlier launch, or the run was given
  // consent for itself.
  virtual bool HasUserAgreed() const = 0;
  // The privacy record asks for the strict mode.
  virtual bool StrictPrivacyMode() const = 0;
  // What the player's privacy record lets the SDK use: the phone's state
  // and the advertising id.
  virtual bool AllowsDeviceInfo() const = 0;
  virtual bool AllowsAdvertisingId() const = 0;
  // The player's id that ad requests carry.
  virtual std::string DeviceId() const = 0;
};

}  // namespace vd
