// The game's music and sound effects, synthesized from nothing at start-up:
// mono PCM samples in -1..1 at kSampleRate, ready to become audio clips.
//
// Everything is computed from the scores and recipes in sound_synth.cpp with
// a fixed noise seed, so every run (and every platform) makes the same
// samples; nothing here reads the game's random stream. A music track is a
// seamless loop: notes and echoes that ring past its end are folded back
// onto its start, so the loop has no seam and no click.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vd::SoundSynth {

inline constexpr int kSampleRate = 22050;

struct Sound {
  std::string name;
  std::vector<float> samples;  // mono
};

// The looping tracks, in the order the music list takes them:
//   0 "晨光"  main screens: C major, 72 bpm, bell melody over warm pads
//   1 "林间"  a world: D dorian, 64 bpm, kalimba melody and arpeggios
//   2 "夜色"  a world of the challenge mode: A minor, 56 bpm, slow bells
std::vector<Sound> MakeMusic();
// One of them on its own (index below TrackCount()): the same samples, so
// the tracks can be made side by side. Every function here reads and writes
// only its own data and may run on any thread.
size_t TrackCount();
Sound MakeTrack(size_t index);

// The effects, in SoundCue order: bite, kill, egg laid, egg hatched, fruit
// eaten, purchase, button press, game over.
std::vector<Sound> MakeEffects();

// The largest absolute sample.
float Peak(const std::vector<float>& samples);

}  // namespace vd::SoundSynth
