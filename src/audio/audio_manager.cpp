#include "audio/audio_manager.h"

namespace vd {

void AudioManager::Awake() {
  DontDestroyOnLoad(gameObject());
}

}  // namespace vd
