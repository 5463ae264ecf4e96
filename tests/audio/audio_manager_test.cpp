// The sound manager: its channels, the fading track change on the scaled
// clock, the music switch and volume, and the two effect channels, checked
// on the channels' volumes and on what the mixer puts out.
#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio_fixture.h"

namespace vd {
namespace {

class AudioManagerTest : public test::AudioTestBase {
 protected:
  // A manager whose first frame has passed and whose first track has
  // faded in.
  AudioManager* Started() {
    AudioManager* audio = NewManager();
    Frames(1);
    Seconds(2.1);
    EXPECT_EQ(audio->currentTrack(), 0);
    EXPECT_FLOAT_EQ(MusicVolume(*audio), 1);
    return audio;
  }
};

TEST_F(AudioManagerTest, TheFirstFrameMakesTheChannelsAndBringsInTrackZero) {
  AudioManager* audio = NewManager();
  audio->soundEffectVolume = 0.7f;
  EXPECT_FALSE(audio->backgroundMusicSource.Get());
  Frames(1);
  ASSERT_TRUE(audio->backgroundMusicSource.Get());
  ASSERT_TRUE(audio->soundEffectSource.Get());
  ASSERT_TRUE(audio->overlappingSoundEffectSource.Get());
  EXPECT_TRUE(audio->backgroundMusicSource.Get()->loop);
  EXPECT_FLOAT_EQ(audio->soundEffectSource.Get()->volume, 0.7f);
  EXPECT_FLOAT_EQ(audio->overlappingSoundEffectSource.Get()->volume, 0.7f);
  // The empty channel "fades out" for a second, then track 0 comes in.
  Seconds(0.9);
  EXPECT_EQ(audio->currentTrack(), -1);
  Seconds(1.2);
  EXPECT_EQ(audio->currentTrack(), 0);
  EXPECT_TRUE(audio->backgroundMusicSource.Get()->isPlaying());
  EXPECT_NEAR(Heard(), kTrack0, 0.02f);
  EXPECT_EQ(audio->gameObject()->name(), "AudioManager");
}

TEST_F(AudioManagerTest, ATrackChangeFadesOutAndInOnTheScaledClock) {
  struct Case {
    float timeScale;
    int framesPerFade;
  };
  for (Case c : {Case{1, 60}, Case{2, 30}, Case{0.5f, 120}}) {
    SCOPED_TRACE(c.timeScale);
    StartFresh();
    Engine::AddPreFrameHook(Input::BeginFrame);
    AudioManager* audio = Started();
    Time::SetTimeScale(c.timeScale);
    audio->PlayBackgroundMusic(1);
    const int n = c.framesPerFade;
    int switchedAt = -1;
    for (int f = 1; f <= 3 * n; ++f) {
      Frames(1);
      const float v = MusicVolume(*audio);
      if (switchedAt < 0 && audio->currentTrack() == 1) switchedAt = f;
      if (switchedAt < 0) {
        // Down in a straight line from 1.
        EXPECT_NEAR(v, 1 - static_cast<float>(f) / static_cast<float>(n), 1e-3f) << f;
      } else {
        // Up in a straight line to 1, and there it stays.
        const float up = static_cast<float>(f - switchedAt) / static_cast<float>(n);
        EXPECT_NEAR(v, std::min(up, 1.0f), 1e-3f) << f;
      }
    }
    // One fade's worth of frames, give or take the last step of the clock.
    EXPECT_NEAR(switchedAt, n, 1);
    EXPECT_EQ(audio->currentTrack(), 1);
    EXPECT_FLOAT_EQ(MusicVolume(*audio), 1);
  }
}

TEST_F(AudioManagerTest, APausedGameHoldsAFadeWhereItIsAndSoDoesTheSpeaker) {
  AudioManager* audio = Started();
  audio->PlayBackgroundMusic(1);
  Frames(30);
  ASSERT_NEAR(MusicVolume(*audio), 0.5f, 1e-3f);
  Time::SetTimeScale(0);
  Frames(300);
  EXPECT_NEAR(MusicVolume(*audio), 0.5f, 1e-3f);
  EXPECT_EQ(audio->currentTrack(), 0);
  EXPECT_NEAR(Heard(), kTrack0 * 0.5f, 0.02f);
  Time::SetTimeScale(1);
  Seconds(2.1);
  EXPECT_EQ(audio->currentTrack(), 1);
  EXPECT_NEAR(Heard(), kTrack1, 0.02f);
}

TEST_F(AudioManagerTest, TheTrackPlayingAndIndicesOutsideTheListsChangeNothing) {
  AudioManager* audio = Started();
  audio->PlayBackgroundMusic(0);  // already playing
  audio->PlayBackgroundMusic(2);
  audio->PlayBackgroundMusic(-1);
  Frames(10);
  EXPECT_FLOAT_EQ(MusicVolume(*audio), 1) << "no fade started";
  EXPECT_EQ(audio->currentTrack(), 0);
  for (int bad : {3, 5, -1}) {
    audio->PlaySoundEffect(bad);
    audio->PlayOverlappingSoundEffect(bad);
  }
  Frames(1);
  EXPECT_FALSE(audio->soundEffectSource.Get()->isPlaying());
  EXPECT_FALSE(audio->overlappingSoundEffectSource.Get()->isPlaying());
  EXPECT_NEAR(Heard(), kTrack0, 0.02f);
}

TEST_F(AudioManagerTest, MusicSwitchedOffStaysSilentWhateverTheVolumeOrAFadeDoes) {
  AudioManager* audio = Started();
  audio->SetMusicEnabled(false);
  audio->SetBackgroundMusicVolume(0.4f);
  EXPECT_FALSE(audio->IsMusicEnabled());
  EXPECT_FLOAT_EQ(audio->GetBackgroundMusicVolume(), 0.4f);
  Frames(1);
  EXPECT_TRUE(audio->backgroundMusicSource.Get()->isPlaying()) << "the track runs on, silently";
  EXPECT_EQ(Heard(), 0);
  // A track change while off fades nothing in.
  audio->PlayBackgroundMusic(1);
  for (int f = 0; f < 150; ++f) {
    Frames(1);
    ASSERT_EQ(MusicVolume(*audio), 0) << f;
  }
  EXPECT_EQ(audio->currentTrack(), 1);
  EXPECT_EQ(Heard(), 0);
  audio->SetMusicEnabled(true);
  Frames(1);
  EXPECT_FLOAT_EQ(MusicVolume(*audio), 0.4f);
  EXPECT_NEAR(Heard(), kTrack1 * 0.4f, 0.02f);
  // The volume acts at once while the music is on.
  audio->SetBackgroundMusicVolume(1);
  Frames(1);
  EXPECT_NEAR(Heard(), kTrack1, 0.02f);
}

TEST_F(AudioManagerTest, SwitchingMusicBackOnRestartsTrackZeroWhenNothingPlays) {
  AudioManager* audio = Started();
  audio->SetMusicEnabled(false);
  audio->backgroundMusicSource.Get()->Stop();
  audio->SetMusicEnabled(true);
  EXPECT_EQ(audio->currentTrack(), 0);
  EXPECT_TRUE(audio->backgroundMusicSource.Get()->isPlaying());
  Frames(1);
  EXPECT_NEAR(Heard(), kTrack0, 0.02f);
}

TEST_F(AudioManagerTest, EffectsCutEachOtherOnOneChannelAndOverlapOnTheOther) {
  AudioManager* audio = Started();
  audio->SetMusicEnabled(false);
  Frames(1);
  audio->PlaySoundEffect(0);
  audio->PlaySoundEffect(1);  // cuts effect 0 off
  EXPECT_NEAR(Heard(), kEffect1, 0.02f);
  audio->soundEffectSource.Get()->Stop();
  audio->PlayOverlappingSoundEffect(0);
  audio->PlayOverlappingSoundEffect(1);
  audio->PlayOverlappingSoundEffect(2);
  EXPECT_NEAR(Heard(), kEffect0 + kEffect1 + kEffect2, 0.02f);
  // One volume for both effect channels; the field keeps the first frame's.
  audio->PlaySoundEffect(0);
  audio->SetSoundEffectVolume(0.5f);
  EXPECT_FLOAT_EQ(audio->soundEffectVolume, 1);
  Frames(1);
  EXPECT_NEAR(Heard(), 0.5f * (kEffect0 + kEffect0 + kEffect1 + kEffect2), 0.02f);
  audio->SetSoundEffectVolume(0);
  Frames(1);
  EXPECT_EQ(Heard(), 0);
}

TEST_F(AudioManagerTest, WithoutContentNothingPlaysAndSwitchingOnOnlyRestoresTheVolume) {
  AudioManager* audio = AudioManager::GetOrCreate();
  Frames(1);
  Seconds(2.1);
  EXPECT_EQ(audio->currentTrack(), -1);
  audio->PlayBackgroundMusic(0);
  audio->PlaySoundEffect(0);
  audio->PlayOverlappingSoundEffect(0);
  audio->SetMusicEnabled(false);
  audio->SetBackgroundMusicVolume(0.3f);
  audio->SetMusicEnabled(true);
  EXPECT_FLOAT_EQ(MusicVolume(*audio), 0.3f);
  EXPECT_FALSE(audio->backgroundMusicSource.Get()->isPlaying());
  EXPECT_EQ(Heard(), 0);
}

TEST_F(AudioManagerTest, ASecondManagerGoesAndTheFirstOutlivesASceneChange) {
  AudioManager* first = NewManager();
  GameObject* other = GameObject::Create("Another");
  other->AddComponent<AudioManager>();
  Frames(1);
  EXPECT_EQ(AudioManager::Instance(), first);
  EXPECT_FALSE(GameObject::Find("Another"));
  SceneManager::Register("Empty", [] {});
  SceneManager::LoadSceneNow("Empty");
  Frames(1);
  EXPECT_EQ(AudioManager::Instance(), first);
}

}  // namespace
}  // namespace vd
