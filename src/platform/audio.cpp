// AudioClip, AudioSource, AudioListener and AudioSystem over the mixer seam in
// backend/audio_backend.h.
//
// A clip's device copy is made lazily and remade when the device was
// reopened. A source owns at most one clip voice and a list of one-shot
// voices; voices that ended are dropped on the next Update or Play.
#include "platform/audio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/backend/audio_backend.h"
#include "platform/frame_probe.h"
#include "platform/log.h"

namespace vd {

namespace ab = audio_backend;

// Connects clips, sources and the global volume to the mixer backend. Playback goes from a source
// through SoundFor, which opens the device if nobody tried yet and hands back the clip's converted
// copy, to a backend voice that the source remembers as a channel and serial pair. The clip owns
// that copy through this struct, so a copy made for an earlier device is replaced in place.
// Volumes are clamped here before they reach the backend, and g_initAttempted, shared by the whole
// file, keeps a failed open from being repeated by each Play.
struct AudioClip::Impl {
  std::shared_ptr<ab::Sound> sound;
};

namespace {

bool g_initAttempted = false;

// NaN fails the comparison and becomes 0, so it cannot reach the mixer.
float Clamp01(float v) {
  return v > 0 ? std::min(v, 1.0f) : 0.0f;
}

// Returns null when no device is open or the clip gives no bytes, as an empty one does. The
// pointer is borrowed from the clip: it lasts until the copy is remade or the clip dies.
const ab::Sound* SoundFor(const AudioClip& clip) {
  if (!g_initAttempted) AudioSystem::Init();
  if (!ab::IsOpen()) return nullptr;
  AudioClip::Impl* impl = clip.impl();
  // A copy counts only for the device generation it was made for; a reopened device may have
  // another format.
  if (impl->sound == nullptr || ab::GenerationOf(*impl->sound) != ab::DeviceGeneration()) {
    const ProbeTimer probe(FrameCause::Sound);
    impl->sound = ab::Prepare(clip.samples(), clip.channels(), clip.frequency());
  }
  return impl->sound.get();
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples,
                                             int channels, int frequency) {
  std::shared_ptr<AudioClip> clip(new AudioClip);
  if (channels < 1 || channels > 8 || frequency <= 0) {
    Log::Warning("AudioClip {0}: {1} channels at {2} Hz cannot play", name, channels, frequency);
  }
  // Drops an incomplete last frame: 7 samples in stereo become 6. The channel check comes first
  // because it guards the modulo against zero.
  if (channels >= 1 && samples.size() % static_cast<size_t>(channels) != 0) {
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
  }
  clip->name_ = std::move(name);
  clip->samples_ = std::move(samples);
  clip->channels_ = channels;
  clip->frequency_ = frequency;
  clip->impl_ = std::make_unique<Impl>();
  return clip;
}

float AudioClip::length() const {
  // Create warns about such clips but still returns them, so the divisions below need this guard.
  if (channels_ < 1 || frequency_ <= 0) return 0;
  // Counts frames, not samples: 88200 stereo samples at 44100 Hz are 44100 frames, or 1 second.
  return static_cast<float>(samples_.size() / static_cast<size_t>(channels_)) /
         static_cast<float>(frequency_);
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
AudioClip::~AudioClip() = default;

void AudioClip::PrepareForDevice() const {
  SoundFor(*this);
}

void AudioClip::PrepareForDevice(const std::vector<std::shared_ptr<AudioClip>>& clips) {
  if (!g_initAttempted) AudioSystem::Init();
  if (!ab::IsOpen()) return;
  const ProbeTimer probe(FrameCause::Sound);
  // Taken on this thread before any worker starts: it also makes SDL pick its converters, which is
  // not safe to do from several threads.
  const ab::DeviceFormat device = ab::CurrentFormat();
  std::vector<const AudioClip*> stale;
  for (const std::shared_ptr<AudioClip>& clip : clips) {
    if (!clip) continue;
    const Impl* impl = clip->impl();
    if (impl->sound == nullptr || ab::GenerationOf(*impl->sound) != device.generation)
      stale.push_back(clip.get());
  }
  struct Converted {
    bool ok = true;
    std::vector<uint8_t> pcm;
    std::string error;
  };
  // Sized up front, so each worker writes only its own element and the vector never moves under
  // them.
  std::vector<Converted> out(stale.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter gives each index to exactly one thread, so long and short clips balance
    // out without a lock.
    for (size_t i = next++; i < stale.size(); i = next++) {
      const AudioClip& c = *stale[i];
      out[i].ok = ab::Convert(c.samples(), c.channels(), c.frequency(), device, out[i].pcm, out[i].error);
    }
  };
  // At most four threads, this one included: 10 stale clips on 8 cores give 4, so three are
  // started. An unknown core count of 0 still gives one.
  const size_t threads =
      std::min<size_t>(stale.size(), std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
  // Runs after the joins, since Adopt touches the device state and belongs to this thread.
  for (size_t i = 0; i < stale.size(); ++i) {
    if (!out[i].ok) {
      Log::Warning("AudioSystem: cannot convert a clip: {0}", out[i].error);
      continue;
    }
    stale[i]->impl()->sound = ab::Adopt(std::move(out[i].pcm), device);
  }
}

const std::vector<uint8_t>& AudioClip::DeviceCopy() const {
  static const std::vector<uint8_t> none;
  return impl_->sound ? ab::BytesOf(*impl_->sound) : none;
}

void AudioSource::Play() {
  // Stopping comes before the checks, so Play with no clip or no device still silences the earlier
  // voice.
  ab::Stop({channel_, serial_});
  channel_ = -1;
  serial_ = 0;
  if (clip == nullptr) return;
  const ab::Sound* sound = SoundFor(*clip);
  if (sound == nullptr) return;
  ab::Voice v = ab::Play(*sound, loop, Clamp01(volume));
  channel_ = v.channel;
  serial_ = v.serial;
}

void AudioSource::Stop() {
  ab::Stop({channel_, serial_});
  channel_ = -1;
  serial_ = 0;
  for (const OneShot& o : oneShots_) ab::Stop({o.channel, o.serial});
  oneShots_.clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (oneShot == nullptr) return;
  const ab::Sound* sound = SoundFor(*oneShot);
  if (sound == nullptr) return;
  // Ended voices are dropped here as well, so the list does not grow with each call between
  // Updates.
  std::erase_if(oneShots_, [](const OneShot& o) { return !ab::IsPlaying({o.channel, o.serial}); });
  // The scale is clamped on its own and stored, so that Update can combine it with a later volume:
  // scale 0.5 under volume 0.8 plays at 0.4.
  const float scale = Clamp01(volumeScale);
  ab::Voice v = ab::Play(*sound, false, Clamp01(volume) * scale);
  if (v.channel >= 0) oneShots_.push_back({v.channel, v.serial, scale, oneShot});
}

bool AudioSource::isPlaying() const {
  if (ab::IsPlaying({channel_, serial_})) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [](const OneShot& o) {
    return ab::IsPlaying({o.channel, o.serial});
  });
}

// The mixer plays on without the component, so its voices must be stopped explicitly.
void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  Stop();
}

void AudioSource::SetVolume(float v) {
  volume = v;
  Update();
}

void AudioSource::Update() {
  const float v = Clamp01(volume);
  ab::SetVolume({channel_, serial_}, v);
  std::erase_if(oneShots_, [](const OneShot& o) { return !ab::IsPlaying({o.channel, o.serial}); });
  for (const OneShot& o : oneShots_) ab::SetVolume({o.channel, o.serial}, v * o.scale);
}

float AudioListener::volume() {
  return ab::MasterVolume();
}

void AudioListener::SetVolume(float volume) {
  ab::SetMasterVolume(Clamp01(volume));
}

bool AudioSystem::Init() {
  return Init({"", "dummy"});
}

bool AudioSystem::Init(const std::vector<std::string>& drivers) {
  // Set even if opening fails; Shutdown clears it so that a later Play may try again.
  g_initAttempted = true;
  if (ab::IsOpen()) return true;
  if (ab::Open(drivers)) return true;
  Log::Warning("AudioSystem: no sound device could be opened; the game stays silent");
  return false;
}

void AudioSystem::Shutdown() {
  ab::Close();
  g_initAttempted = false;
}

void AudioSystem::SetPaused(bool paused) {
  ab::SetPaused(paused);
}

bool AudioSystem::paused() {
  return ab::Paused();
}

size_t AudioSystem::ReleaseIdleBuffers() {
  return ab::ReleaseIdle();
}

bool AudioSystem::available() {
  return ab::IsOpen();
}

const std::string& AudioSystem::driverName() {
  return ab::DriverName();
}

float AudioSystem::TakeMixPeak() {
  return ab::TakePeak();
}

uint64_t AudioSystem::mixedFrames() {
  return ab::MixedFrames();
}

// Reads and clears the same meter as TakeMixPeak, so a call discards whatever peak had gathered
// there.
std::optional<float> AudioSystem::MeasureMixPeak(uint64_t settle, uint64_t frames,
                                                 double timeoutSeconds) {
  if (!ab::IsOpen()) return std::nullopt;
  // One deadline covers both waits together; a negative timeout counts as 0.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
  // The device mixes on its own thread in real time: wait for it, a
  // millisecond at a time.
  auto mixed = [&](uint64_t count) {
    const uint64_t target = ab::MixedFrames() + count;
    while (ab::MixedFrames() < target) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  };
  // One mixer buffer may already be on its way with the old volumes.
  if (!mixed(settle)) return std::nullopt;
  // Throws away the peak gathered up to here, so the result covers only the frames that follow.
  ab::TakePeak();
  if (!mixed(frames)) return std::nullopt;
  return ab::TakePeak();
}

}  // namespace vd
