// The volume and music controls of both settings screens act on what is
// heard: the main screen's settings panel (music switch, effects switch,
// volume slider) and the in-world settings panel (music and sound sliders),
// measured on the mixer's output.
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "audio_fixture.h"
#include "platform/screen.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "screen_taps.h"
#include "startup/startup_sequence.h"
#include "ui/game_scene.h"
#include "ui/game_scene_ui_creator.h"
#include "world_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

class SettingsSoundTest : public test::AudioTestBase {
 protected:
  void SetUp() override {
    AudioTestBase::SetUp();
    Screen::SetSize(1920, 1080);
  }
  static void TapCentre(GameObject* go) {
    ASSERT_NE(go, nullptr);
    Canvas::ForceUpdateCanvases();
    test::TapAt(go->GetComponent<RectTransform>()->screenRect().center());
  }
};

TEST_F(SettingsSoundTest, TheMainScreensSwitchesAndSliderChangeWhatIsHeard) {
  AudioManager* audio = NewManager();
  Frames(1);
  Seconds(2.1);
  GameScene::CreateInScene();
  Frames(1);
  GameObject* panel = GameSceneUICreator::Instance()->panels["SettingPanel"].Get();
  ASSERT_NE(panel, nullptr);
  FindObjectOfType<GameScene>()->OpenSettingPanel();
  Frames(1);
  auto at = [panel](const char* path) { return panel->transform().Find(path)->gameObject(); };
  GameObject* music = at("ContentPanel/SettingsArea/背景音乐Option/Toggle");
  GameObject* effects = at("ContentPanel/SettingsArea/音效Option/Toggle");
  auto* volume = at("ContentPanel/SettingsArea/音量调节Slider/Slider")->GetComponent<Slider>();
  EXPECT_NEAR(Heard(), kTrack0, 0.02f);

  TapCentre(music);  // off
  EXPECT_FALSE(audio->IsMusicEnabled());
  EXPECT_EQ(Heard(), 0);
  volume->SetValue(0.4f);
  Frames(1);
  EXPECT_EQ(Heard(), 0) << "a volume change keeps switched-off music silent";
  TapCentre(music);  // on
  Frames(1);
  EXPECT_NEAR(Heard(), kTrack0 * 0.4f, 0.02f);

  // Effects off: the music plays on, an effect is not heard.
  TapCentre(effects);
  audio->PlaySoundEffect(1);
  audio->PlayOverlappingSoundEffect(2);
  Frames(1);
  EXPECT_NEAR(Heard(), kTrack0 * 0.4f, 0.02f);
  TapCentre(effects);
  Frames(1);
  EXPECT_NEAR(Heard(), kTrack0 * 0.4f + kEffect1 + kEffect2, 0.02f);
}

TEST_F(SettingsSoundTest, APanelBuiltBeforeTheMusicCameLeavesItsVolumeAlone) {
  GameScene::CreateInScene();  // the first launch: no music manager yet
  Frames(1);
  AudioManager* audio = NewManager();
  Frames(1);
  Seconds(2.1);
  FindObjectOfType<GameScene>()->OpenSettingPanel();
  Frames(2);
  GameObject* panel = GameSceneUICreator::Instance()->panels["SettingPanel"].Get();
  auto* volume = panel->transform()
                     .Find("ContentPanel/SettingsArea/音量调节Slider/Slider")
                     ->gameObject()
                     ->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(audio->backgroundMusicVolume, 1);
  EXPECT_FLOAT_EQ(volume->value(), 1) << "the slider shows the volume playing";
  EXPECT_NEAR(Heard(), kTrack0, 0.02f);
  volume->SetValue(0.5f);
  Frames(1);
  EXPECT_NEAR(Heard(), kTrack0 * 0.5f, 0.02f);
}

TEST_F(SettingsSoundTest, TheInWorldSlidersSetTheMusicAndTheWholeSound) {
  BuildWorldScene({});
  StartupSequence::AfterFirstSceneLoad(true);
  Seconds(0.5);
  AudioManager* audio = AudioManager::Instance();
  ASSERT_NE(audio, nullptr);
  WorldManager* worlds = WorldManager::Instance();
  worlds->askStartNumbers = false;
  EnterFirstWorld(*worlds);
  Seconds(3);  // the world's track has faded in
  ASSERT_EQ(audio->currentTrack(), 1);
  // A steady tone in place of the music, and no world moments: levels are exact.
  AudioSource* channel = audio->backgroundMusicSource.Get();
  channel->clip = test::ConstantClip(0.05f, kTrack0);
  channel->Play();
  audio->soundEffectClips = {test::ConstantClip(5, kEffect0), test::ConstantClip(5, kEffect1)};
  Time::SetTimeScale(0);
  Frames(1);
  // What the world's moments played before the pause has its own channels.
  audio->soundEffectSource.Get()->Stop();
  audio->overlappingSoundEffectSource.Get()->Stop();
  EXPECT_NEAR(Heard(), kTrack0, 0.02f);

  test::TapObject("GameCanvas/SettingsButton");
  auto slider = [](const char* name) {
    return GameObject::Find(std::string("GameCanvas/InGameSettingPanel/ContentPanel/") + name)
        ->GetComponent<Slider>();
  };
  slider("BGMusicSlider")->SetValue(0.4f);
  Frames(1);
  EXPECT_NEAR(Heard(), kTrack0 * 0.4f, 0.02f);
  slider("SFXSlider")->SetValue(0.5f);  // the listener: everything
  Frames(1);
  EXPECT_NEAR(Heard(), kTrack0 * 0.4f * 0.5f, 0.02f);
  audio->PlaySoundEffect(1);
  Frames(1);
  EXPECT_NEAR(Heard(), (kTrack0 * 0.4f + kEffect1) * 0.5f, 0.02f);
  slider("SFXSlider")->SetValue(0);
  Frames(1);
  EXPECT_EQ(Heard(), 0);
}

}  // namespace
}  // namespace vd
