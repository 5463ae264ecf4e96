// PrivacyPolicyManager: the player's privacy consent.
//
// On its first frame it reads the stored decision. Consent given on an
// earlier launch raises OnPrivacyAgreed at once; otherwise, one frame later,
// the consent dialog is built on its own canvas "PrivacyCanvas" at sorting
// order 10000, above every other screen, behind it a mask that takes every
// press so nothing below reacts until the player decides:
//   "同意"  stores "PrivacyPolicyAgreed" = 1, flushes the settings, closes the
//          dialog and raises OnPrivacyAgreed;
//   "拒绝"  raises OnPrivacyRejected and quits the app; nothing is stored, so
//          the dialog comes again on the next launch;
//   the link opens the configured privacy-policy page through the platform's
//          URL opener; the dialog stays.
// A run given consent for itself alone (the command line's non-interactive
// runs) counts as agreed without asking and stores nothing.
//
// Failures while checking or building the dialog are logged and start-up
// goes on as after an agreement, but without consent: hasUserAgreed stays
// false and nothing is stored.
#pragma once

#include <string>

#include "ads/ad_consent.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/singleton.h"
#include "platform/ui/ui_event.h"

namespace vd {

class Canvas;

// Provides the ad layer's AdConsent while it exists.
class PrivacyPolicyManager : public Manager<PrivacyPolicyManager>, public AdConsent {
 public:
  static constexpr const char* kAgreedKey = "PrivacyPolicyAgreed";
  static constexpr int kSortingOrder = 10000;

  Ref<Canvas> privacyCanvas;
  bool hasUserAgreed = false;
  UIEvent<> OnPrivacyAgreed;
  UIEvent<> OnPrivacyRejected;
  // Set before the first frame: consent for this run only, nothing stored.
  bool consentForThisRun = false;

  bool HasUserAgreed() const override { return hasUserAgreed; }
  bool StrictPrivacyMode() const override;
  bool AllowsDeviceInfo() const override;
  bool AllowsAdvertisingId() const override;
  std::string DeviceId() const override;

  // The dialog's buttons.
  void OnAgreeClicked();
  void OnRejectClicked();
  void OnPrivacyLinkClicked();

  void Awake() override;
  void Start() override;

 private:
  void CheckPrivacyStatus();
  Routine ShowPrivacyPolicyDialog();
  void CreatePrivacyCanvas();
  // False when a text of the dialog could not be made.
  bool CreatePrivacyDialog();
};

}  // namespace vd
