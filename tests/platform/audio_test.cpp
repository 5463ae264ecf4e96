// Sound on SDL's dummy device, which mixes in real time: tests wait for the
// mixer to have produced enough frames (bounded polling) and read the mixed
// output through the mix meter, so levels and overlaps are checked on what a
// speaker would get.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "test_support.h"

namespace vd {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<AudioClip> Constant(float seconds, float level, int channels = 1,
                                    int frequency = 44100) {
  auto frames = static_cast<size_t>(seconds * static_cast<float>(frequency));
  return AudioClip::Create("constant", std::vector<float>(frames * channels, level), channels,
                           frequency);
}

// Polls until pred holds; the bound only guards against a hung mixer.
bool Eventually(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool MixFrames(uint64_t frames) {
  const uint64_t target = AudioSystem::mixedFrames() + frames;
  return Eventually([&] { return AudioSystem::mixedFrames() >= target; });
}

// The level of what is mixed from now on, after the mixer caught up with
// volume changes made before the call.
float SteadyLevel() {
  AudioSystem::TakeMixPeak();
  EXPECT_TRUE(MixFrames(2048));
  AudioSystem::TakeMixPeak();
  EXPECT_TRUE(MixFrames(3072));
  return AudioSystem::TakeMixPeak();
}

class AudioTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(AudioSystem::Init());
    AudioListener::SetVolume(1);
  }
  void TearDown() override {
    AudioSystem::SetPaused(false);
    AudioListener::SetVolume(1);
    EngineTest::TearDown();
  }
  AudioSource* NewSource(std::shared_ptr<AudioClip> clip, bool loop) {
    auto* s = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    return s;
  }
};

TEST_F(AudioTest, OpensTheDummyDeviceHere) {
  EXPECT_TRUE(AudioSystem::available());
  EXPECT_EQ(AudioSystem::driverName(), "dummy");
  EXPECT_TRUE(AudioSystem::Init()) << "a second Init keeps the open device";
}

TEST_F(AudioTest, ClipPlaysStopsAndEndsOnItsOwn) {
  struct Case {
    int channels, frequency;
    float tolerance;  // resampling a step rings a little past it
  };
  for (Case c :
       {Case{1, 44100, 0.02f}, Case{2, 44100, 0.02f}, Case{1, 22050, 0.1f}, Case{2, 48000, 0.1f}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.frequency << " Hz");
    auto clip = Constant(0.1f, 0.5f, c.channels, c.frequency);
    EXPECT_NEAR(clip->length(), 0.1f, 1e-3f);
    AudioSource* source = NewSource(clip, false);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    AudioSystem::TakeMixPeak();
    const uint64_t start = AudioSystem::mixedFrames();
    ASSERT_TRUE(Eventually([&] { return !source->isPlaying(); }));
    // It ended because it was played through: about 4410 frames went out.
    EXPECT_GE(AudioSystem::mixedFrames() - start, 3000u);
    EXPECT_NEAR(AudioSystem::TakeMixPeak(), 0.5f, c.tolerance) << "conversion keeps the level";
    Destroy(source->gameObject());
    Frames(1);
  }
}

TEST_F(AudioTest, LoopingClipKeepsPlayingUntilStopped) {
  AudioSource* source = NewSource(Constant(0.05f, 0.5f), true);
  source->Play();
  ASSERT_TRUE(MixFrames(20 * 2205));  // twenty times the clip's length
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(SteadyLevel(), 0.5f, 0.02f);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(SteadyLevel(), 0.0f);
}

TEST_F(AudioTest, OneShotsOverlapEachOtherAndTheClip) {
  auto shot = Constant(5, 0.25f);
  AudioSource* source = NewSource(Constant(0.05f, 0.2f), true);
  source->Play();
  source->PlayOneShot(shot);
  source->PlayOneShot(shot);
  EXPECT_NEAR(SteadyLevel(), 0.7f, 0.02f);
  source->Play();  // restarting the clip leaves the one-shots alone
  EXPECT_NEAR(SteadyLevel(), 0.7f, 0.02f);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(SteadyLevel(), 0.0f);

  // More voices than the mixer starts with: channels are added, none is cut.
  auto quiet = Constant(5, 0.02f);
  for (int i = 0; i < 40; ++i) source->PlayOneShot(quiet);
  EXPECT_NEAR(SteadyLevel(), 0.8f, 0.02f);
  source->Stop();

  // Still playing while only a one-shot sounds.
  source->PlayOneShot(Constant(0.05f, 0.2f));
  EXPECT_TRUE(source->isPlaying());
  ASSERT_TRUE(Eventually([&] { return !source->isPlaying(); }));
}

TEST_F(AudioTest, VolumeFollowsTheFieldEachFrame) {
  struct Case {
    float volume, level;
  };
  AudioSource* source = NewSource(Constant(0.05f, 0.8f), true);
  source->Play();
  Frames(1);
  for (Case c : {Case{1, 0.8f}, Case{0.5f, 0.4f}, Case{0.25f, 0.2f}, Case{0, 0}, Case{1.5f, 0.8f},
                 Case{-1, 0}}) {
    SCOPED_TRACE(c.volume);
    source->volume = c.volume;
    Frames(1);
    EXPECT_NEAR(SteadyLevel(), c.level, 0.01f);
  }
  source->volume = 1;
  Frames(1);
  AudioListener::SetVolume(0.5f);
  EXPECT_NEAR(SteadyLevel(), 0.4f, 0.01f);
  AudioListener::SetVolume(1);
  source->Stop();

  // A one-shot plays at the source's volume times its scale, and follows the source.
  source->volume = 0.5f;
  source->PlayOneShot(Constant(5, 0.8f), 0.5f);
  EXPECT_NEAR(SteadyLevel(), 0.2f, 0.01f);
  source->volume = 1;
  Frames(1);
  EXPECT_NEAR(SteadyLevel(), 0.4f, 0.01f);
}

TEST_F(AudioTest, DestroyingTheSourceOrTheClipSilencesIt) {
  AudioSource* source = NewSource(Constant(0.05f, 0.5f), true);
  source->Play();
  source->PlayOneShot(Constant(5, 0.3f));
  EXPECT_GT(SteadyLevel(), 0.7f);
  Destroy(source->gameObject());
  Frames(1);
  EXPECT_EQ(SteadyLevel(), 0.0f);

  AudioSource* other = NewSource(Constant(0.05f, 0.5f), true);
  other->Play();
  EXPECT_TRUE(other->isPlaying());
  other->clip.reset();  // the last owner: the converted samples go with it
  EXPECT_FALSE(other->isPlaying());
  EXPECT_EQ(SteadyLevel(), 0.0f);
  other->Play();  // no clip: nothing to play
  EXPECT_FALSE(other->isPlaying());
}

TEST_F(AudioTest, WithoutAnyDeviceNothingPlaysAndNothingBreaks) {
  AudioSystem::Shutdown();
  EXPECT_FALSE(AudioSystem::available());
  {
    LogCapture log;
    EXPECT_FALSE(AudioSystem::Init({"no-such-driver"}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no sound device"));
  }
  EXPECT_FALSE(AudioSystem::available());
  auto clip = Constant(0.5f, 0.5f);
  AudioSource* source = NewSource(clip, true);
  source->Play();
  source->PlayOneShot(clip);
  Frames(2);
  EXPECT_FALSE(source->isPlaying());
  source->Stop();

  // Once a device opens, the same clip is converted for it and plays.
  ASSERT_TRUE(AudioSystem::Init());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(SteadyLevel(), 0.5f, 0.02f);
}

TEST_F(AudioTest, PausedEverythingHoldsAndSoundsStartedMeanwhileWaitToo) {
  AudioSource* music = NewSource(Constant(0.05f, 0.4f), true);
  music->Play();
  EXPECT_NEAR(SteadyLevel(), 0.4f, 0.02f);
  AudioSystem::SetPaused(true);
  EXPECT_TRUE(AudioSystem::paused());
  EXPECT_EQ(SteadyLevel(), 0.0f);
  EXPECT_TRUE(music->isPlaying()) << "held where it was, not stopped";
  AudioSource* effect = NewSource(Constant(5, 0.3f), false);
  effect->Play();
  EXPECT_EQ(SteadyLevel(), 0.0f) << "a sound started in the background waits";
  AudioSystem::SetPaused(false);
  EXPECT_NEAR(SteadyLevel(), 0.7f, 0.03f) << "both go on";
}

TEST_F(AudioTest, ReleasingIdleBuffersKeepsWhatPlaysAndTheRestPlaysAgain) {
  auto idleClip = Constant(1, 0.3f);
  AudioSource* idle = NewSource(idleClip, false);
  idle->Play();
  idle->Stop();
  AudioSource* held = NewSource(Constant(1, 0.2f), true);
  held->Play();
  AudioSource* playing = NewSource(Constant(1, 0.25f), true);
  playing->Play();
  AudioSystem::SetPaused(true);
  held->Stop();
  held->Play();  // paused with the rest: still playing, so kept
  // One second of 44.1 kHz stereo in the device's format: the idle clip's
  // copy alone, whatever the sample size.
  const size_t freed = AudioSystem::ReleaseIdleBuffers();
  EXPECT_GE(freed, 44100u * 2 * 2);
  EXPECT_LT(freed, 44100u * 2 * 4 * 2);
  EXPECT_TRUE(held->isPlaying());
  EXPECT_TRUE(playing->isPlaying());
  EXPECT_EQ(AudioSystem::ReleaseIdleBuffers(), 0u) << "nothing left to free";
  AudioSystem::SetPaused(false);
  EXPECT_NEAR(SteadyLevel(), 0.45f, 0.03f) << "what was playing plays on";
  held->Stop();
  playing->Stop();
  idle->Play();  // converted again
  EXPECT_TRUE(idle->isPlaying());
  EXPECT_NEAR(SteadyLevel(), 0.3f, 0.02f);
}

// Clips converted together on worker threads get the bytes each gets on its
// own on this thread, whatever their shape; clips that cannot play get none
// either way, and a clip already made for this device is left as it is.
TEST_F(AudioTest, ClipsConvertedOnWorkersMatchClipsConvertedHere) {
  std::vector<float> ramp(30000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.7f;
  struct Case {
    const char* what;
    std::vector<float> samples;
    int channels, frequency;
  };
  const Case cases[] = {
      {"mono at the synthesizer's rate", ramp, 1, 22050},
      {"stereo at 48 kHz", ramp, 2, 48000},
      {"mono at the device's rate", ramp, 1, 44100},
      {"one sample", {0.25f}, 1, 11025},
      {"empty", {}, 1, 44100},
      {"nine channels", ramp, 9, 44100},
  };
  std::vector<std::shared_ptr<AudioClip>> together, alone;
  for (const Case& c : cases) {
    together.push_back(AudioClip::Create(c.what, c.samples, c.channels, c.frequency));
    alone.push_back(AudioClip::Create(c.what, c.samples, c.channels, c.frequency));
  }
  together.push_back(nullptr);  // a list with a hole in it is no fault
  AudioClip::PrepareForDevice(together);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    alone[i]->PrepareForDevice();
    EXPECT_EQ(together[i]->DeviceCopy(), alone[i]->DeviceCopy());
    if (i != 3) {  // one sample may or may not make a frame at the device's rate
      EXPECT_EQ(together[i]->DeviceCopy().empty(), i > 3);
    }
  }
  const uint8_t* first = together[0]->DeviceCopy().data();
  AudioClip::PrepareForDevice(together);
  EXPECT_EQ(together[0]->DeviceCopy().data(), first) << "a fresh copy was converted again";
}

TEST_F(AudioTest, UnplayableClipsAreRefusedQuietly) {
  LogCapture log;
  auto bad = AudioClip::Create("bad", std::vector<float>(100, 0.5f), 0, 44100);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot play"));
  EXPECT_EQ(bad->length(), 0);
  auto empty = AudioClip::Create("empty", {}, 1, 44100);
  auto odd = AudioClip::Create("odd", std::vector<float>(101, 0.5f), 2, 44100);
  EXPECT_EQ(odd->samples().size(), 100u) << "a stereo clip holds whole frames";
  for (const auto& clip : {bad, empty}) {
    AudioSource* source = NewSource(clip, false);
    source->Play();
    source->PlayOneShot(clip);
    EXPECT_FALSE(source->isPlaying());
  }
}

}  // namespace
}  // namespace vd
