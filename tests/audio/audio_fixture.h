// Sound tests on SDL's dummy device, which mixes in real time: what the
// manager plays is read back through the mix meter, as a speaker would get
// it. Clips of a constant level make every level exact: a channel at volume
// v playing a clip of level l mixes to v * l.
#pragma once

#include <memory>
#include <vector>

#include "audio/audio_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/time.h"
#include "test_support.h"

namespace vd::test {

inline std::shared_ptr<AudioClip> ConstantClip(float seconds, float level) {
  auto frames = static_cast<size_t>(seconds * 44100);
  return AudioClip::Create("constant", std::vector<float>(frames, level), 1, 44100);
}

class AudioTestBase : public EngineTest {
 protected:
  // The levels of the fixture's clips.
  static constexpr float kTrack0 = 0.5f, kTrack1 = 0.3f;
  static constexpr float kEffect0 = 0.2f, kEffect1 = 0.3f, kEffect2 = 0.1f;

  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    ASSERT_TRUE(AudioSystem::Init());
    AudioListener::SetVolume(1);
  }
  void TearDown() override {
    AudioListener::SetVolume(1);
    EngineTest::TearDown();
  }
  // A manager with two looping tracks and three long effects, not started yet.
  static AudioManager* NewManager() {
    AudioManager* audio = AudioManager::GetOrCreate();
    audio->backgroundMusicClips = {ConstantClip(0.05f, kTrack0), ConstantClip(0.05f, kTrack1)};
    audio->soundEffectClips = {ConstantClip(5, kEffect0), ConstantClip(5, kEffect1),
                               ConstantClip(5, kEffect2)};
    return audio;
  }
  // The level of what is mixed from now on.
  static float Heard() {
    std::optional<float> peak = AudioSystem::MeasureMixPeak();
    EXPECT_TRUE(peak) << "the dummy device stopped mixing";
    return peak.value_or(-1);
  }
  static float MusicVolume(const AudioManager& audio) {
    return audio.backgroundMusicSource.Get()->volume;
  }
};

}  // namespace vd::test
