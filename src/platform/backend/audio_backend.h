// The seam between the sound components (AudioClip, AudioSource) and the
// mixer library.
//
// A Sound is a clip converted once to the open device's format. A Voice is
// one playback on one mixer channel; the serial tells a voice from a later
// playback that reused its channel, so a finished voice stays finished.
// Every call is safe while no device is open: nothing plays, nothing is
// playing. Main thread only, except that the mix meter is fed by the audio
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vd::audio_backend {

struct Sound;

struct Voice {
  int channel = -1;
  uint64_t serial = 0;
};

// Tries the drivers in order ("" is SDL's own choice); true when one opened.
bool Open(const std::vector<std::string>& drivers);
void Close();
bool IsOpen();
const std::string& DriverName();
// Changes with every successful Open: sounds made for an older device are stale.
uint64_t DeviceGeneration();

// Null when no device is open or the samples cannot be converted.
std::shared_ptr<Sound> Prepare(const std::vector<float>& samples, int channels, int frequency);

// Prepare in two halves, so that the conversion can run on a worker thread:
// the open device's format (main thread; channels 0 when none is open), the
// conversion (data only: any thread, no log, no device), and the Sound made
// from its bytes (main thread; null when the device changed meanwhile or
// there are no bytes). Prepare is the three in a row.
struct DeviceFormat {
  uint16_t format = 0;
  int channels = 0;
  int frequency = 0;
  int frameBytes = 1;
  uint64_t generation = 0;
};
DeviceFormat CurrentFormat();
// False (and `error` set) when SDL cannot convert these samples.
bool Convert(const std::vector<float>& samples, int channels, int frequency,
             const DeviceFormat& device, std::vector<uint8_t>& pcm, std::string& error);
std::shared_ptr<Sound> Adopt(std::vector<uint8_t> pcm, const DeviceFormat& device);
// The device-format bytes a sound plays.
const std::vector<uint8_t>& BytesOf(const Sound& sound);
uint64_t GenerationOf(const Sound& sound);

Voice Play(const Sound& sound, bool loop, float volume);
void Stop(Voice voice);
bool IsPlaying(Voice voice);
void SetVolume(Voice voice, float volume);  // 0..1, times the master volume
void SetMasterVolume(float volume);
float MasterVolume();

// Holds every channel where it is (the app in the background) or lets them go on.
void SetPaused(bool paused);
bool Paused();
// Frees the converted bytes of every sound no channel is playing (a paused
// channel still is); such a sound reads as stale and is converted again the
// next time it plays. Returns the bytes freed.
size_t ReleaseIdle();

// Largest absolute sample mixed since the last call, 0..1.
float TakePeak();
// Sample frames handed to the device so far.
uint64_t MixedFrames();

}  // namespace vd::audio_backend
