// AdManager: the game's only user of the advertising SDK, on its own object
// "AdManager" kept across scene changes.
//
// The launcher calls InitializeAfterPrivacyAgreed once the privacy decision
// is taken; the manager object is made one frame after a helper's first
// frame. It holds its place in the start-up order only: no advertising SDK
// is started and no advertisement is loaded or shown yet.
#pragma once

#include "platform/singleton.h"

namespace vd {

class AdManager : public Manager<AdManager> {
 public:
  static void InitializeAfterPrivacyAgreed();
  void Awake() override;
};

}  // namespace vd
