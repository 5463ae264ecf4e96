// SDL2_mixer behind audio_backend.h.
//
// The device opens at 44.1 kHz stereo in the mixer's default format (or what
// the driver grants); clips are converted to that format once, and the
// converted bytes live in the Sound next to the chunk that points at them
// (Mix_QuickLoad_RAW neither copies nor converts). Channels are picked here,
// not by the mixer, so a channel's volume is set before it starts; the
// channel count doubles when all are busy, up to kMaxChannels.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/backend/audio_backend.h"
#include "platform/log.h"

namespace vd::audio_backend {

// Opens the SDL_mixer device, converts clips to its format and plays them on channels chosen here.
// Samples pass through Convert into bytes, Adopt wraps those in a Sound, and Play puts the Sound
// on a free channel and returns a Voice. Two numbers in the shared State guard against stale
// handles: the generation ties a Sound to one opening of the device, and the serial ties a Voice
// to one playback on its channel. PostMix runs on the audio thread and hands its peak and frame
// count to the main thread through atomics.
struct Sound {
  std::vector<uint8_t> pcm;  // device format; the chunk points into it
  // Owned by this Sound; null until Adopt sets it and again after Free.
  Mix_Chunk* chunk = nullptr;
  // 0 belongs to no device, since Open raises the counter before any Sound can be made.
  uint64_t generation = 0;
  Sound();
  ~Sound();
  // A copy would share the chunk and free it twice, and it would be missing from the list of live
  // sounds.
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;
  void Free() {
    // Freeing halts every channel still playing the chunk.
    if (chunk != nullptr) Mix_FreeChunk(chunk);
    chunk = nullptr;
    // Swapping with an empty vector gives the memory back, which clear() would not. It must follow
    // the freeing of the chunk, which points into these bytes.
    std::vector<uint8_t>().swap(pcm);
  }
};

namespace {

constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;

struct ChannelState {
  uint64_t serial = 0;
  // Without the master volume, so that SetMasterVolume can compute the channel's level afresh.
  float volume = 1;
};

struct State {
  bool open = false;
  std::string driver;
  uint64_t generation = 0;
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  std::vector<ChannelState> slots;
  std::vector<Sound*> sounds;  // every live Sound, for ReleaseIdle
  // Outlives Close, so a device opened while paused starts out held.
  bool paused = false;
  // Not reset when the device is reopened, so a voice from an earlier device cannot match a new
  // playback.
  uint64_t nextSerial = 1;
  float master = 1;
  std::atomic<uint32_t> peak{0};  // |sample| * 65535
  std::atomic<uint64_t> mixedFrames{0};
  int frameBytes = 4;
  uint64_t convertersPicked = 0;  // the generation a stream was last made for here
};

State& S() {
  static State* s = new State;  // clips may be released after static destructors ran
  return *s;
}

}  // namespace

Sound::Sound() {
  S().sounds.push_back(this);
}

Sound::~Sound() {
  // Halts the channels playing this chunk before the bytes under them are destroyed.
  Free();
  std::vector<Sound*>& all = S().sounds;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

namespace {

// Maps 0..1 to SDL_mixer's 0..128, so 0.5 gives 64.
int MixerVolume(float v) {
  if (!(v > 0)) return 0;  // also NaN
  return static_cast<int>(std::lround(std::min(v, 1.0f) * MIX_MAX_VOLUME));
}

void RaisePeak(uint32_t v) {
  uint32_t cur = S().peak.load(std::memory_order_relaxed);
  // A failed exchange reloads cur, so the loop ends once v is stored or something at least as
  // large is there. This matters because TakePeak may reset the value from the main thread
  // meanwhile.
  while (v > cur && !S().peak.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}

// Runs on the audio thread after every mix.
void SDLCALL PostMix(void*, Uint8* stream, int len) {
  State& s = S();
  uint32_t peak = 0;
  const int bytesPerSample = SDL_AUDIO_BITSIZE(s.format) / 8;
  const int count = len / std::max(bytesPerSample, 1);
  // In a format other than these three the peak stays 0, while the frames are still counted.
  if (s.format == AUDIO_S16SYS) {
    for (int i = 0; i < count; ++i) {
      int16_t v;
      // Copied out bytewise because the stream is a plain byte buffer, with no promise of int16_t
      // alignment.
      std::memcpy(&v, stream + i * 2, 2);
      // Widened to int first, since 32768 does not fit in int16_t. A sample of 16384 gives 32768,
      // about half of full scale.
      peak = std::max<uint32_t>(peak, static_cast<uint32_t>(std::abs(static_cast<int>(v))) * 2);
    }
  } else if (s.format == AUDIO_F32SYS) {
    for (int i = 0; i < count; ++i) {
      float v;
      std::memcpy(&v, stream + i * 4, 4);
      peak = std::max<uint32_t>(peak, static_cast<uint32_t>(std::min(std::fabs(v), 1.0f) * 65535));
    }
  } else if (s.format == AUDIO_S32SYS) {
    for (int i = 0; i < count; ++i) {
      int32_t v;
      std::memcpy(&v, stream + i * 4, 4);
      // Widened to 64 bits for the same reason; the shift brings 2^31 down to 65536.
      peak = std::max<uint32_t>(peak, static_cast<uint32_t>(std::llabs(v) >> 15));
    }
  }
  // The most negative integer sample gives 65536, one above full scale, hence the cap.
  RaisePeak(std::min<uint32_t>(peak, 65535));
  s.mixedFrames.fetch_add(static_cast<uint64_t>(len / std::max(s.frameBytes, 1)),
                          std::memory_order_relaxed);
}

void QuitAudioSubsystem() {
  // Someone else may hold a reference too; the driver only changes once all are gone.
  for (int i = 0; i < 8 && SDL_WasInit(SDL_INIT_AUDIO) != 0; ++i) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TryOpen(const std::string& driver) {
  if (driver.empty()) {
    // Clears a driver forced by an earlier attempt, so that SDL chooses for itself again.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  } else {
    // Override priority makes this choice win over the SDL_AUDIODRIVER environment variable.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info("AudioSystem: driver {0} unavailable: {1}", driver.empty() ? "(default)" : driver,
              SDL_GetError());
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    const char* name = SDL_GetCurrentAudioDriver();
    Log::Info("AudioSystem: cannot open a device on {0}: {1}", name ? name : "?", Mix_GetError());
    // Shuts the subsystem down so that the next attempt can start it with another driver. The
    // error is logged first because quitting may lose the driver's name.
    QuitAudioSubsystem();
    return false;
  }
  return true;
}

// Returns -1 when every channel is busy and no more can be added. Paused channels count as busy,
// because Mix_Playing ignores pausing.
int FreeChannel() {
  State& s = S();
  for (size_t i = 0; i < s.slots.size(); ++i) {
    if (Mix_Playing(static_cast<int>(i)) == 0) return static_cast<int>(i);
  }
  if (s.slots.size() >= kMaxChannels) return -1;
  int first = static_cast<int>(s.slots.size());
  int count = std::min<int>(first * 2, kMaxChannels);
  // Sized by what the mixer reports, not by what was asked for, so slots and channels stay equal
  // in number. With 32 busy channels this asks for 64, and channel 32 is the one returned.
  s.slots.resize(static_cast<size_t>(Mix_AllocateChannels(count)));
  return first < static_cast<int>(s.slots.size()) ? first : -1;
}

// Tells whether a voice still owns its channel; it does not tell whether the channel is sounding.
// The range checks must precede the slot lookup, as a default voice has channel -1 and Close
// empties the slots.
bool Current(Voice v) {
  State& s = S();
  return s.open && v.channel >= 0 && static_cast<size_t>(v.channel) < s.slots.size() &&
         s.slots[static_cast<size_t>(v.channel)].serial == v.serial;
}

}  // namespace

bool Open(const std::vector<std::string>& drivers) {
  State& s = S();
  if (s.open) return true;
  for (const std::string& driver : drivers) {
    if (!TryOpen(driver)) continue;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The driver may grant something other than what was requested, and conversion must follow the
    // granted values.
    Mix_QuerySpec(&frequency, &format, &channels);
    s.open = true;
    s.frequency = frequency;
    s.channels = channels;
    s.format = format;
    // For 16-bit stereo this is 16 / 8 * 2 = 4 bytes.
    s.frameBytes = std::max(1, SDL_AUDIO_BITSIZE(format) / 8 * channels);
    s.driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
    s.slots.assign(static_cast<size_t>(Mix_AllocateChannels(kInitialChannels)), {});
    // Makes every Sound from an earlier device stale, so clips convert again on their next use.
    ++s.generation;
    // Installed after the format and frame size are stored, because the callback reads both on the
    // audio thread.
    Mix_SetPostMix(PostMix, nullptr);
    if (s.paused) Mix_Pause(-1);
    Log::Info("AudioSystem: {0} Hz, {1} channels on driver {2}", frequency, channels, s.driver);
    return true;
  }
  return false;
}

// Sounds are not freed here: they keep their bytes until their clip replaces or releases them, or
// ReleaseIdle runs. Clearing the slots makes all outstanding voices read as finished.
void Close() {
  State& s = S();
  if (!s.open) return;
  Mix_HaltChannel(-1);
  Mix_SetPostMix(nullptr, nullptr);
  Mix_CloseAudio();
  QuitAudioSubsystem();
  s.open = false;
  s.driver.clear();
  s.slots.clear();
}

bool IsOpen() {
  return S().open;
}
const std::string& DriverName() {
  return S().driver;
}
uint64_t DeviceGeneration() {
  return S().generation;
}
uint64_t GenerationOf(const Sound& sound) {
  return sound.generation;
}

DeviceFormat CurrentFormat() {
  State& s = S();
  if (!s.open) return {};
  // SDL picks its sample converters on the first stream it makes, and not
  // safely for threads: a worker that makes its stream while another picks
  // finds no converter. One stream made here, before any worker, picks them.
  if (s.convertersPicked != s.generation) {
    if (SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, 1, 22050, s.format,
                                                     static_cast<Uint8>(s.channels), s.frequency))
      SDL_FreeAudioStream(stream);
    s.convertersPicked = s.generation;
  }
  // A copy by value, so that workers can convert without touching the shared State.
  return {s.format, s.channels, s.frequency, s.frameBytes, s.generation};
}

bool Convert(const std::vector<float>& samples, int channels, int frequency,
             const DeviceFormat& device, std::vector<uint8_t>& pcm, std::string& error) {
  pcm.clear();
  if (device.channels < 1 || samples.empty() || channels < 1 || channels > 8 || frequency <= 0)
    return true;  // nothing to play: no bytes, and nothing went wrong
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), frequency, device.format,
                         static_cast<Uint8>(device.channels), device.frequency);
  if (stream == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // Whole frames only; a trailing partial frame is not passed on.
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  // Each sample is a 4-byte float. The flush pushes out the tail that the stream holds back while
  // resampling, which would otherwise be cut off the end.
  bool ok = SDL_AudioStreamPut(stream, samples.data(),
                               static_cast<int>(frames * static_cast<size_t>(channels) * 4)) == 0 &&
            SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    pcm.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)));
    int got = SDL_AudioStreamGet(stream, pcm.data(), static_cast<int>(pcm.size()));
    ok = got >= 0;
    const size_t frameBytes = static_cast<size_t>(std::max(1, device.frameBytes));
    // Cuts to whole device frames: with 4-byte frames, 4099 bytes become 4096.
    if (ok) pcm.resize(static_cast<size_t>(got) / frameBytes * frameBytes);
  }
  SDL_FreeAudioStream(stream);
  if (!ok) pcm.clear();
  return true;
}

std::shared_ptr<Sound> Adopt(std::vector<uint8_t> pcm, const DeviceFormat& device) {
  State& s = S();
  // The generation check catches a device that was reopened between the conversion and this call;
  // such bytes may be in the wrong format.
  if (!s.open || device.generation != s.generation || pcm.empty()) return nullptr;
  auto sound = std::make_shared<Sound>();
  sound->pcm = std::move(pcm);
  // The chunk borrows the buffer, so it is made only once the bytes are in their final place and
  // pcm must not be resized afterwards.
  sound->chunk = Mix_QuickLoad_RAW(sound->pcm.data(), static_cast<Uint32>(sound->pcm.size()));
  if (sound->chunk == nullptr) return nullptr;
  sound->generation = s.generation;
  return sound;
}

const std::vector<uint8_t>& BytesOf(const Sound& sound) {
  return sound.pcm;
}

std::shared_ptr<Sound> Prepare(const std::vector<float>& samples, int channels, int frequency) {
  const DeviceFormat device = CurrentFormat();
  // Convert treats a closed device as nothing to play, so that case is answered here, before any
  // work.
  if (device.channels < 1) return nullptr;
  std::vector<uint8_t> pcm;
  std::string error;
  if (!Convert(samples, channels, frequency, device, pcm, error)) {
    Log::Warning("AudioSystem: cannot convert a clip: {0}", error);
    return nullptr;
  }
  return Adopt(std::move(pcm), device);
}

Voice Play(const Sound& sound, bool loop, float volume) {
  State& s = S();
  // Refuses sounds emptied by ReleaseIdle and those from an earlier device; the caller gets a
  // voice that never reads as playing.
  if (!s.open || sound.chunk == nullptr || sound.generation != s.generation) return {};
  int channel = FreeChannel();
  if (channel < 0) {
    Log::Warning("AudioSystem: all {0} channels are busy", kMaxChannels);
    return {};
  }
  ChannelState& slot = s.slots[static_cast<size_t>(channel)];
  slot.volume = volume;
  // The new serial ends the claim of any older voice on this channel.
  slot.serial = s.nextSerial++;
  // Set before the start, or the first samples could sound at the volume of the channel's previous
  // playback.
  Mix_Volume(channel, MixerVolume(volume * s.master));
  // The last argument counts repeats: -1 loops without end, 0 plays once.
  if (Mix_PlayChannel(channel, sound.chunk, loop ? -1 : 0) < 0) {
    // No voice is given serial 0, since numbering starts at 1, so the slot belongs to nobody.
    slot.serial = 0;
    return {};
  }
  if (s.paused) Mix_Pause(channel);  // starting a channel lets it go even when all are held
  return {channel, slot.serial};
}

// A voice whose channel was reused is ignored, so stopping it late cannot cut off someone else's
// sound.
void Stop(Voice voice) {
  if (Current(voice)) Mix_HaltChannel(voice.channel);
}

// Stays true while paused, which lets sources keep their held one-shots instead of dropping them.
bool IsPlaying(Voice voice) {
  return Current(voice) && Mix_Playing(voice.channel) != 0;
}

void SetVolume(Voice voice, float volume) {
  if (!Current(voice)) return;
  State& s = S();
  s.slots[static_cast<size_t>(voice.channel)].volume = volume;
  Mix_Volume(voice.channel, MixerVolume(volume * s.master));
}

void SetMasterVolume(float volume) {
  State& s = S();
  s.master = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
  if (!s.open) return;
  // Recomputes each channel from its own stored volume, so repeated changes do not compound: 0.5
  // under a master of 0.5 gives mixer level 32, and back at master 1 it is 64 again.
  for (size_t i = 0; i < s.slots.size(); ++i) {
    Mix_Volume(static_cast<int>(i), MixerVolume(s.slots[i].volume * s.master));
  }
}

float MasterVolume() {
  return S().master;
}

void SetPaused(bool paused) {
  State& s = S();
  if (s.paused == paused) return;
  // Recorded even with no device open; Open and Play apply it later.
  s.paused = paused;
  if (!s.open) return;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

bool Paused() {
  return S().paused;
}

size_t ReleaseIdle() {
  State& s = S();
  size_t freed = 0;
  for (Sound* sound : s.sounds) {
    if (sound->chunk == nullptr) continue;
    // Both tests are needed, because Mix_GetChunk still reports the last chunk of a channel that
    // has finished.
    bool busy = false;
    for (size_t i = 0; i < s.slots.size() && !busy; ++i)
      busy = Mix_Playing(static_cast<int>(i)) != 0 && Mix_GetChunk(static_cast<int>(i)) == sound->chunk;
    if (busy) continue;
    freed += sound->pcm.capacity() + sizeof(Mix_Chunk);
    // Empties the Sound but leaves the object in the list, so the loop's iterators stay valid and
    // the owning clip's pointer does too.
    sound->Free();
    sound->generation = 0;  // never a device's: the next play converts it again
  }
  return freed;
}

float TakePeak() {
  // Reading and resetting in one atomic step means a peak raised by the audio thread in between is
  // not lost.
  return static_cast<float>(S().peak.exchange(0)) / 65535.0f;
}

// Runs on across reopened devices, so callers should compare two readings, as MeasureMixPeak does.
uint64_t MixedFrames() {
  return S().mixedFrames.load(std::memory_order_relaxed);
}

}  // namespace vd::audio_backend
