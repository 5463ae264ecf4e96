// AudioManager: the app's sound, on its own object "AudioManager" kept
// across scene changes, made by the launcher once the privacy decision is
// taken.
//
// Three channels, each an AudioSource on the manager's object: the music
// (looping), an effect channel where a new effect cuts off the one before,
// and an effect channel where effects overlap. Music and effects are content
// handed over as two ordered lists of clips and played by index; an index
// outside its list is ignored, and empty lists are normal (silence).
//
// A change of track fades the music channel out over fadeDuration, puts the
// new track on and fades it in over fadeDuration, one step per frame on the
// scaled clock: a paused game holds a fade where it is. Music switched off
// keeps its track running at volume 0, a fade included: a fade never makes
// switched-off music audible. Volumes are not stored; every start of the
// app begins with the defaults. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/singleton.h"

namespace vd {

class AudioManager : public Manager<AudioManager> {
 public:
  Ref<AudioSource> backgroundMusicSource;
  Ref<AudioSource> soundEffectSource;
  Ref<AudioSource> overlappingSoundEffectSource;
  std::vector<std::shared_ptr<AudioClip>> backgroundMusicClips;
  std::vector<std::shared_ptr<AudioClip>> soundEffectClips;
  float backgroundMusicVolume = 1;
  float soundEffectVolume = 1;  // applied to both effect channels on the first frame
  float fadeDuration = 1;       // seconds, of the fade-out and of the fade-in
  bool isMusicEnabled = true;
  float savedMusicVolume = 1;   // restored when music is switched on again

  void PlayBackgroundMusic(int trackIndex);
  void PlaySoundEffect(int effectIndex);
  void PlayOverlappingSoundEffect(int effectIndex);
  void SetBackgroundMusicVolume(float volume);
  void SetMusicEnabled(bool enabled);
  bool IsMusicEnabled() const { return isMusicEnabled; }
  float GetBackgroundMusicVolume() const { return backgroundMusicVolume; }
  // Both effect channels; soundEffectVolume keeps its value.
  void SetSoundEffectVolume(float volume);

  // The track on the music channel (-1: none yet).
  int currentTrack() const;

  void Awake() override;
  void Start() override;

 private:
  Routine SwitchMusic(int trackIndex);
  // Every write to the music channel's volume goes through here, so music
  // switched off stays silent whoever sets it.
  void SetMusicChannelVolume(float volume);
  AudioSource* MakeChannel(Ref<AudioSource>& channel);
};

}  // namespace vd
