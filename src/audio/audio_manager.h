// AudioManager: the music and sound effects' manager, on its own object
// "AudioManager" kept across scene changes, made by the launcher once the
// privacy decision is taken.
//
// It holds its place in the start-up order only: no music or sound content
// is built yet, and it plays nothing.
#pragma once

#include "platform/singleton.h"

namespace vd {

class AudioManager : public Manager<AudioManager> {
 public:
  void Awake() override;
};

}  // namespace vd
