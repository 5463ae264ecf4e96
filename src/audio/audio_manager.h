// AudioManager: the music and sound effects' manager, on its own object
// "AudioManager" kept across scene changes, made by the launcher once the
// privacy decision is taken.
//
// It holds its place in the start-up order and the music settings the
// screens change (on/off and the volume, neither stored); no music or sound
// content is built yet, and it plays nothing.
#pragma once

#include "platform/singleton.h"

namespace vd {

class AudioManager : public Manager<AudioManager> {
 public:
  float backgroundMusicVolume = 1;
  float savedMusicVolume = 1;
  bool isMusicEnabled = true;

  void SetBackgroundMusicVolume(float volume) { backgroundMusicVolume = savedMusicVolume = volume; }
  void SetMusicEnabled(bool enabled) { isMusicEnabled = enabled; }
  bool IsMusicEnabled() const { return isMusicEnabled; }
  float GetBackgroundMusicVolume() const { return backgroundMusicVolume; }

  void Awake() override;
};

}  // namespace vd
