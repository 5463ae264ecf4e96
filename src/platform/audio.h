// Sound: clips made from PCM samples in memory, and sources that play them.
//
// Works without a sound device (SDL's dummy driver), so tests and headless
// runs exercise the same code; when no device opens at all, nothing plays and
// nothing reports playing. A clip is converted to the device's format the
// first time it plays and keeps that copy. Volumes are 0..1 (clamped), times
// the listener's global volume. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"

namespace vd {

class AudioClip {
 public:
  // Mono or stereo (interleaved) samples in -1..1 at `frequency` Hz.
  static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples,
                                           int channels, int frequency);
  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  const std::vector<float>& samples() const { return samples_; }
  float length() const;  // seconds
  ~AudioClip();

  struct Impl;
  Impl* impl() const { return impl_.get(); }
  // Makes the device's copy of the samples now (starting the sound system
  // if nobody did), instead of at the first Play: converting a minute of
  // music is no work for a frame.
  void PrepareForDevice() const;
  // The same for many clips at once, the conversions on worker threads side
  // by side (they read only the clips' samples; the device copies are handed
  // to the clips on this thread). The copies are those PrepareForDevice makes.
  static void PrepareForDevice(const std::vector<std::shared_ptr<AudioClip>>& clips);
  // The bytes the device plays for this clip; empty until a copy is made
  // (or when no device is open).
  const std::vector<uint8_t>& DeviceCopy() const;

 private:
  AudioClip() = default;
  std::string name_;
  std::vector<float> samples_;
  int channels_ = 1, frequency_ = 44100;
  std::unique_ptr<Impl> impl_;
};

// One source: `clip` through Play/Stop, plus any number of overlapping
// one-shots. The first Play starts the sound system if nobody did.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1;
  bool loop = false;

  // (Re)starts `clip` from its beginning.
  void Play();
  // Stops the clip and this source's one-shots.
  void Stop();
  // Plays once at volume × volumeScale, on top of whatever this source plays.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
  // The clip or a one-shot is still sounding.
  bool isPlaying() const;
  // Sets `volume` and hands it to the mixer at once; the field set alone
  // reaches the mixer at the next Update.
  void SetVolume(float v);
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;  // keeps the mixer's volume in step with `volume`

 private:
  struct OneShot {
    int channel;
    uint64_t serial;
    float scale;
    std::shared_ptr<AudioClip> clip;  // kept alive while it sounds
  };
  int channel_ = -1;
  uint64_t serial_ = 0;
  std::vector<OneShot> oneShots_;
};

// The global volume every source is multiplied by.
class AudioListener : public Component {
 public:
  static float volume();
  static void SetVolume(float volume);  // clamped to 0..1
};

class AudioSystem {
 public:
  // Opens the device, falling back to the dummy driver. Safe to call twice.
  static bool Init();
  // Tries only these drivers, in order ("" is SDL's own choice).
  static bool Init(const std::vector<std::string>& drivers);
  static void Shutdown();
  static bool available();
  static const std::string& driverName();

  // The mixed output as the device gets it: the largest absolute sample since
  // the last call (0..1), and the number of sample frames mixed so far.
  static float TakeMixPeak();
  // Holds every sound where it is while the app is in the background (and
  // sounds started meanwhile wait too); false lets them go on.
  static void SetPaused(bool paused);
  static bool paused();
  // Frees the device-format copies of the clips not playing now (they are
  // made again when next played). Returns the bytes freed.
  static size_t ReleaseIdleBuffers();
  static uint64_t mixedFrames();
  // The mix meter over a stretch of what the device plays next: waits until
  // `settle` frames went out (so volume changes made before the call have
  // reached the mixer), then returns the largest absolute sample of the
  // following `frames`. Blocks the caller for that much sound (about 0.15 s
  // for the defaults); none when no device is open or the device stalls
  // for `timeoutSeconds`. For tests and scripted checks, not for a frame.
  static std::optional<float> MeasureMixPeak(uint64_t settle = 2048, uint64_t frames = 4096,
                                             double timeoutSeconds = 10);
};

}  // namespace vd
