/*
 * Plays music and effects by index on audio sources that are created on demand and looked up again
 * through a Ref at each use. Music requests pass through a coroutine that fades the old clip out,
 * swaps it and fades the new one in, while effects start at once. Every music volume write is
 * gated by the enabled flag, so switching music off silences a fade without stopping it.
 */
#include "audio/audio_manager.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/time.h"

namespace vd {

namespace {
// Negative indices are rejected before the cast, which would otherwise turn -1 into a huge
// unsigned value.
bool InRange(int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) < size;
}
}  // namespace

void AudioManager::Awake() {
  DontDestroyOnLoad(gameObject());
}

// Reuses the channel while its Ref still resolves, so calls made before Start work too.
AudioSource* AudioManager::MakeChannel(Ref<AudioSource>& channel) {
  if (AudioSource* s = channel.Get()) return s;
  AudioSource* s = gameObject()->AddComponent<AudioSource>();
  channel = s;
  return s;
}

void AudioManager::Start() {
  AudioSource* music = MakeChannel(backgroundMusicSource);
  AudioSource* effects = MakeChannel(soundEffectSource);
  AudioSource* overlapping = MakeChannel(overlappingSoundEffectSource);
  SetMusicChannelVolume(backgroundMusicVolume);
  effects->volume = soundEffectVolume;
  overlapping->volume = soundEffectVolume;
  music->loop = true;
  if (!backgroundMusicClips.empty()) PlayBackgroundMusic(0);
}

void AudioManager::SetMusicChannelVolume(float volume) {
  if (AudioSource* music = backgroundMusicSource.Get()) music->SetVolume(isMusicEnabled ? volume : 0);
}

// Until a fade-out ends this is still the old track. A clip listed twice gives its lower index,
// and one no longer in the list gives -1.
int AudioManager::currentTrack() const {
  const AudioSource* music = backgroundMusicSource.Get();
  if (!music || !music->clip) return -1;
  for (size_t i = 0; i < backgroundMusicClips.size(); ++i)
    if (backgroundMusicClips[i] == music->clip) return static_cast<int>(i);
  return -1;
}

void AudioManager::PlayBackgroundMusic(int trackIndex) {
  if (!InRange(trackIndex, backgroundMusicClips.size())) return;
  AudioSource* music = MakeChannel(backgroundMusicSource);
  // Asking for the track already playing neither restarts nor fades it.
  if (music->clip == backgroundMusicClips[static_cast<size_t>(trackIndex)] && music->isPlaying())
    return;
  StartCoroutine(SwitchMusic(trackIndex));
}

Routine AudioManager::SwitchMusic(int trackIndex) {
  Ref<AudioSource> channel = backgroundMusicSource;
  const float fade = fadeDuration;
  if (AudioSource* music = channel.Get()) {
    const float from = music->volume;
    // From 0.8 with a 1 s fade, 0.25 s in gives 0.6. A zero fade skips the loop, so nothing
    // divides by zero.
    for (float e = 0; e < fade; e += Time::deltaTime()) {
      SetMusicChannelVolume(from * (1 - e / fade));
      co_await WaitFrame();
    }
  }
  // Frames have passed, so both the channel and the index are checked again.
  AudioSource* music = channel.Get();
  if (!music || !InRange(trackIndex, backgroundMusicClips.size())) co_return;
  music->clip = backgroundMusicClips[static_cast<size_t>(trackIndex)];
  music->loop = true;
  music->Play();
  for (float e = 0; e < fade; e += Time::deltaTime()) {
    SetMusicChannelVolume(backgroundMusicVolume * e / fade);
    co_await WaitFrame();
  }
  // The loop ends short of the full ratio, so the exact volume is set here.
  SetMusicChannelVolume(backgroundMusicVolume);
}

void AudioManager::PlaySoundEffect(int effectIndex) {
  if (!InRange(effectIndex, soundEffectClips.size())) return;
  AudioSource* effects = MakeChannel(soundEffectSource);
  effects->clip = soundEffectClips[static_cast<size_t>(effectIndex)];
  effects->loop = false;
  effects->Play();
}

void AudioManager::PlayOverlappingSoundEffect(int effectIndex) {
  if (!InRange(effectIndex, soundEffectClips.size())) return;
  MakeChannel(overlappingSoundEffectSource)
      ->PlayOneShot(soundEffectClips[static_cast<size_t>(effectIndex)]);
}

void AudioManager::SetBackgroundMusicVolume(float volume) {
  backgroundMusicVolume = savedMusicVolume = volume;
  if (isMusicEnabled) SetMusicChannelVolume(volume);
}

void AudioManager::SetMusicEnabled(bool enabled) {
  // Set first, because SetMusicChannelVolume reads it.
  isMusicEnabled = enabled;
  if (!enabled) {
    SetMusicChannelVolume(0);
    return;
  }
  SetMusicChannelVolume(savedMusicVolume);
  AudioSource* music = backgroundMusicSource.Get();
  // A stopped channel restarts with the first clip, not the last one played.
  if (music && !music->isPlaying() && !backgroundMusicClips.empty()) {
    music->clip = backgroundMusicClips.front();
    music->loop = true;
    music->Play();
  }
}

void AudioManager::SetSoundEffectVolume(float volume) {
  MakeChannel(soundEffectSource)->SetVolume(volume);
  MakeChannel(overlappingSoundEffectSource)->SetVolume(volume);
}

}  // namespace vd
