// Sound: clips made from PCM samples in memory, and sources that play them.
//
// Works without a sound device (SDL's dummy driver), so tests and headless
// runs exercise the same code.
#pragma once

#include <memory>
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

 private:
  AudioClip() = default;
  std::string name_;
  std::vector<float> samples_;
  int channels_ = 1, frequency_ = 44100;
  std::unique_ptr<Impl> impl_;
};

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1;
  bool loop = false;

  void Play();
  void Stop();
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
  bool isPlaying() const;
  void OnDestroy() override;
  void Update() override;  // keeps the mixer's volume in step with `volume`

 private:
  int channel_ = -1;
};

class AudioSystem {
 public:
  // Opens the device, falling back to the dummy driver. Safe to call twice.
  static bool Init();
  static void Shutdown();
  static bool available();
  static const std::string& driverName();
};

}  // namespace vd
