// The game's own sound: the synthesized content, the director's choice of
// track by place, and the bound on the world's moments, from a flood of
// announcements to a busy world of 10,000 creatures.
#include "audio/game_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../simulation/sim_fixture.h"
#include "audio/sound_synth.h"
#include "audio_fixture.h"
#include "platform/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "screen_taps.h"
#include "simulation/creature_manager.h"
#include "simulation/game_settings.h"
#include "ui_common/ui_common.h"

namespace vd {
namespace {

// Lengths are in samples, so dividing by the rate gives seconds: a track must last between 20 and
// 40. The counts are asserted first because the checks at the end index into both lists.
TEST(SoundSynth, MakesThreeLoopsAndEightShortEffectsTheSameEveryTime) {
  const std::vector<SoundSynth::Sound> music = SoundSynth::MakeMusic();
  const std::vector<SoundSynth::Sound> effects = SoundSynth::MakeEffects();
  ASSERT_EQ(music.size(), 3u);
  ASSERT_EQ(effects.size(), static_cast<size_t>(kSoundCueCount));
  const float rate = SoundSynth::kSampleRate;
  for (const SoundSynth::Sound& track : music) {
    SCOPED_TRACE(track.name);
    const std::vector<float>& s = track.samples;
    EXPECT_GT(s.size() / rate, 20.0f);
    EXPECT_LT(s.size() / rate, 40.0f);
    EXPECT_NEAR(SoundSynth::Peak(s), 0.5f, 1e-4f);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); }));
    // A seamless loop: the step from the last sample to the first is no
    // bigger than steps inside the track, and the start already holds what
    // rang on past the end.
    float largestStep = 0;
    // The yardstick is the track's own largest step between neighbouring samples, so a loud or
    // bright track is allowed a larger jump at the seam than a soft one.
    for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
    EXPECT_LE(std::fabs(s.front() - s.back()), largestStep);
    // Absolute values are summed so that samples of opposite sign cannot cancel out; the check
    // fails when the first three samples are all zero.
    EXPECT_GT(std::fabs(s.front()) + std::fabs(s[1]) + std::fabs(s[2]), 0.0f);
  }
  for (const SoundSynth::Sound& fx : effects) {
    SCOPED_TRACE(fx.name);
    EXPECT_GT(fx.samples.size(), 0.03f * rate);
    EXPECT_LE(fx.samples.size(), 2.0f * rate);
    EXPECT_GT(SoundSynth::Peak(fx.samples), 0.3f);
    // The small margin absorbs float rounding at a peak of 0.6.
    EXPECT_LE(SoundSynth::Peak(fx.samples), 0.6f + 1e-4f);
    // Effects end in silence, without a click.
    EXPECT_LT(std::fabs(fx.samples.back()), 0.01f);
  }
  // A second synthesis must match the first float for float, so randomness or state carried over
  // from the earlier call would show here.
  EXPECT_EQ(SoundSynth::MakeEffects()[0].samples, effects[0].samples);
  EXPECT_EQ(SoundSynth::MakeMusic()[2].samples, music[2].samples);
}

class GameSoundsWorkers : public test::AudioTestBase {};

// The start-up makes the tracks side by side and converts every clip on
// worker threads: the manager gets exactly the samples one thread makes,
// and each clip the very device bytes a conversion on this thread gives.
TEST_F(GameSoundsWorkers, ContentMadeOnWorkersIsTheContentMadeOnOneThread) {
  // Prepare comes before the manager is asked for; Install then fills the manager's two clip
  // lists, which are read below.
  GameSounds::Prepare();
  AudioManager* audio = AudioManager::GetOrCreate();
  GameSounds::Install(*audio);
  const std::vector<SoundSynth::Sound> music = SoundSynth::MakeMusic();
  const std::vector<SoundSynth::Sound> effects = SoundSynth::MakeEffects();
  // The members are references, so nothing is copied, and the vectors they name must outlive the
  // loop.
  struct List {
    const char* what;
    const std::vector<std::shared_ptr<AudioClip>>& clips;
    const std::vector<SoundSynth::Sound>& made;
  };
  for (const List& list : {List{"music", audio->backgroundMusicClips, music},
                           List{"effects", audio->soundEffectClips, effects}}) {
    // A fatal check, because the loop below indexes both lists by the same number.
    ASSERT_EQ(list.clips.size(), list.made.size()) << list.what;
    for (size_t i = 0; i < list.clips.size(); ++i) {
      SCOPED_TRACE(testing::Message() << list.what << " " << i);
      const AudioClip& prepared = *list.clips[i];
      EXPECT_EQ(prepared.name(), list.made[i].name);
      EXPECT_EQ(prepared.samples(), list.made[i].samples);
      // Without this, two empty device copies would compare equal and the byte check below would
      // prove nothing.
      ASSERT_FALSE(prepared.DeviceCopy().empty()) << "no device copy made at start-up";
      // The comparison clip has the same name, samples, single channel and rate, which leaves the
      // place of the conversion as the difference under test.
      auto alone = AudioClip::Create(list.made[i].name, list.made[i].samples, 1, SoundSynth::kSampleRate);
      alone->PrepareForDevice();
      EXPECT_EQ(prepared.DeviceCopy(), alone->DeviceCopy());
    }
  }
}

class GameSoundsTest : public test::AudioTestBase {
 protected:
  // The real content on a started manager.
  GameSoundDirector* Installed() {
    AudioManager* audio = AudioManager::GetOrCreate();
    GameSounds::Install(*audio);
    Frames(1);
    auto* director = audio->GetComponent<GameSoundDirector>();
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value. A
    // null director is reported here and still handed to the caller.
    EXPECT_NE(director, nullptr);
    return director;
  }
  // Adds up the five cues that happen at a place in the world. Button presses, purchases and the
  // game's end are left out, as they are not held to the world budget.
  static int64_t WorldPlayed(const GameSoundDirector& d) {
    int64_t n = 0;
    for (SoundCue c : {SoundCue::Bite, SoundCue::Kill, SoundCue::EggLaid, SoundCue::EggHatched,
                       SoundCue::FruitEaten})
      n += d.count(c).played;
    return n;
  }
};

TEST_F(GameSoundsTest, TheContentFillsBothListsInCueOrder) {
  Installed();
  AudioManager* audio = AudioManager::Instance();
  ASSERT_EQ(audio->backgroundMusicClips.size(), 3u);
  ASSERT_EQ(audio->soundEffectClips.size(), static_cast<size_t>(kSoundCueCount));
  // The clip is looked up by cue value, so its name shows that the list order matches the enum; a
  // cue inserted in one place and not the other would play the wrong sound.
  EXPECT_EQ(audio->soundEffectClips[static_cast<size_t>(SoundCue::Purchase)]->name(), "购买");
  EXPECT_EQ(audio->soundEffectClips[static_cast<size_t>(SoundCue::GameOver)]->name(), "游戏结束");
  Seconds(2.1);
  EXPECT_EQ(audio->currentTrack(), 0);
  EXPECT_GT(Heard(), 0.01f) << "the main screens' music is playing";
}

TEST_F(GameSoundsTest, AFloodOfWorldMomentsPlaysABoundedNumberASecond) {
  GameSoundDirector* director = Installed();
  const SoundCue world[] = {SoundCue::Bite, SoundCue::Kill, SoundCue::EggLaid,
                            SoundCue::EggHatched, SoundCue::FruitEaten};
  constexpr int kSeconds = 5;
  // Each of the 300 frames announces five kinds 2,000 times, which makes 10,000 announcements a
  // frame and 3,000,000 in all.
  for (int f = 0; f < kSeconds * 60; ++f) {
    for (int i = 0; i < 2000; ++i)
      for (SoundCue c : world) AnnounceSound(c, Vector3{0, 0, 0});
    Frames(1);
  }
  const int64_t played = WorldPlayed(*director);
  // One second's budget of slack is allowed either way: over five seconds the count must lie
  // between four and six times the limit per second.
  EXPECT_LE(played, (kSeconds + 1) * GameSoundDirector::kMaxWorldCuesPerSecond);
  EXPECT_GE(played, (kSeconds - 1) * GameSoundDirector::kMaxWorldCuesPerSecond)
      << "the budget is used, not starved";
  // Announcements that were refused are counted too: 2000 * 5 * 60 = 600,000 bites.
  EXPECT_EQ(director->count(SoundCue::Bite).announced, 2000 * kSeconds * 60);
  // Each kind keeps its own gap too: a bite at most every 0.15 s.
  EXPECT_LE(director->count(SoundCue::Bite).played, kSeconds / 0.15 + 1);
}

TEST_F(GameSoundsTest, MomentsOutsideTheCameraAreNotHeardAndScreenMomentsAlwaysAre) {
  GameSoundDirector* director = Installed();
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->SetTag("MainCamera");
  auto* cam = camGo->AddComponent<Camera>();
  cam->orthographicSize = 5;
  Frames(1);
  AnnounceSound(SoundCue::Kill, Vector3{200, 0, 0});
  // The count is read with no frame in between, so the choice to play or drop is made inside the
  // announcing call.
  EXPECT_EQ(director->count(SoundCue::Kill).played, 0);
  AnnounceSound(SoundCue::Kill, Vector3{1, 1, 0});
  EXPECT_EQ(director->count(SoundCue::Kill).played, 1);
  // These two carry no position, so there is nothing to hold against the camera. They also come
  // back to back in the same frame, and both must still play.
  AnnounceSound(SoundCue::Purchase);
  AnnounceSound(SoundCue::GameOver);
  EXPECT_EQ(director->count(SoundCue::Purchase).played, 1);
  EXPECT_EQ(director->count(SoundCue::GameOver).played, 1);
  // Both cues go through the one effect source, so its clip is the later of the two.
  EXPECT_EQ(AudioManager::Instance()->soundEffectSource.Get()->clip,
            AudioManager::Instance()->soundEffectClips[static_cast<size_t>(SoundCue::GameOver)])
      << "a screen moment cuts off the one before";
}

TEST_F(GameSoundsTest, EveryButtonClickSoundsAndThePurchaseItMadeReplacesTheClick) {
  GameSoundDirector* director = Installed();
  UI::EnsureEventSystem();
  Canvas* canvas = UI::CreateCanvas("Canvas", 0, 1);
  Button* buy = UI::CreateButton(canvas->gameObject(), "Buy", "买", {0.5f, 0.5f}, {0, 0},
                                 {200, 100}, {1, 1, 1, 1});
  // The purchase is announced from inside the click. The press sound therefore has to be played
  // before the listeners run; in the reverse order the click would replace the purchase on the
  // shared source.
  buy->onClick.AddListener([] { AnnounceSound(SoundCue::Purchase); });
  Frames(1);
  test::TapObject("Canvas/Buy");
  EXPECT_EQ(director->count(SoundCue::ButtonPress).played, 1);
  EXPECT_EQ(director->count(SoundCue::Purchase).played, 1);
  AudioManager* audio = AudioManager::Instance();
  EXPECT_EQ(audio->soundEffectSource.Get()->clip,
            audio->soundEffectClips[static_cast<size_t>(SoundCue::Purchase)]);
  // Gone with its director: nothing is told any more.
  Destroy(director);
  // The frame lets the destruction take effect. The tap after it still runs the listener, so a cue
  // is announced while no director is there to take it.
  Frames(1);
  test::TapObject("Canvas/Buy");
  EXPECT_EQ(ControlFeedback::Current(), nullptr);
}

// The track follows two things: whether a creature manager exists and which mode is set. A change
// first fades the old track out, then switches the index, then fades the new one in.
TEST_F(GameSoundsTest, TheMusicFollowsThePlaceWithAFade) {
  Installed();
  AudioManager* audio = AudioManager::Instance();
  Seconds(2.1);
  ASSERT_EQ(audio->currentTrack(), 0);
  struct Case {
    GameMode mode;
    int track;
  };
  for (Case c : {Case{GameMode::Normal, 1}, Case{GameMode::Challenge, 2},
                 Case{GameMode::Creative, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // The mode is set before the world is made, so the director cannot see the new world with the
    // previous case's mode.
    GameSettings::Current().gameModeSettings = GameModeSettings(c.mode);
    CreatureManager* world = CreatureManager::GetOrCreate();
    // Half a second in, the volume has dropped but the index has not changed, which shows that the
    // switch waits for the fade-out.
    Frames(30);
    EXPECT_EQ(audio->currentTrack(), 0) << "still fading out";
    EXPECT_LT(MusicVolume(*audio), 0.6f);
    Seconds(2);
    EXPECT_EQ(audio->currentTrack(), c.track);
    EXPECT_FLOAT_EQ(MusicVolume(*audio), 1);
    Destroy(world->gameObject());  // the world is left
    // Back to the main track before the next case, whose first check expects track 0.
    Seconds(2.2);
    EXPECT_EQ(audio->currentTrack(), 0);
  }
}

// The simulation fixture is the base here, so the audio system has to be started by hand. A failed
// start is fatal in SetUp, and gtest then skips the test body.
class BusyWorldSoundsTest : public test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(AudioSystem::Init());
  }
};

TEST_F(BusyWorldSoundsTest, TenThousandCreaturesSoundNoBusierThanTheBound) {
  AudioManager* audio = AudioManager::GetOrCreate();
  GameSounds::Install(*audio);
  MakeWorld(60, 60);
  CreatureManager* registry = MakeRegistry();
  // 3400 + 3300 + 3300 makes the 10,000 creatures.
  registry->SpawnInitialCreatures(3400, 3300, 3300, 60);
  for (size_t i = 0; i < registry->allCreatures().size(); i += 2)
    registry->allCreatures()[i]->hunger = 90;  // hungry: hunting and eating at once
  constexpr int kSeconds = 3;
  Seconds(kSeconds);
  const auto& director = *audio->GetComponent<GameSoundDirector>();
  int64_t announced = 0, played = 0;
  // All cues are summed, those of the screen included, so the bound below holds for the total and
  // not just for the world's share.
  for (int c = 0; c < kSoundCueCount; ++c) {
    announced += director.count(static_cast<SoundCue>(c)).announced;
    played += director.count(static_cast<SoundCue>(c)).played;
  }
  // More than ten times what the budget lets through in three seconds; a quiet world would pass
  // the upper bound without testing it.
  EXPECT_GT(announced, 10 * kSeconds * GameSoundDirector::kMaxWorldCuesPerSecond)
      << "the world is busy enough to test the bound";
  EXPECT_LE(played, (kSeconds + 1) * GameSoundDirector::kMaxWorldCuesPerSecond);
  // Silence would satisfy the upper bound as well, so something must have been played.
  EXPECT_GT(played, 0);
}

}  // namespace
}  // namespace vd
