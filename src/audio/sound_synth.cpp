// The synthesizer: a table sine oscillator, a few instruments (bell, pad,
// bass, pluck), a folded echo, and the scores and effect recipes.
//
// Instruments add into a loop buffer; what runs past the end is folded back
// onto the start. The echo and the tone filter run over the loop twice, so what
// they carry over the end arrives at the start as it would in an endless
// performance. Cost: a track is a few million oscillator steps (tens of
// milliseconds in an optimised build).
#include "audio/sound_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace vd::SoundSynth {
namespace {

constexpr float kRate = static_cast<float>(kSampleRate);

// ---------------------------------------------------------------- oscillator

// One cycle of a sine in 65,536 steps, read by the top bits of a 32-bit
// phase: the rounding is below -90 dB, far under anything a speaker shows.
class SineTable {
 public:
  static constexpr int kBits = 16;
  static constexpr uint32_t kSize = 1u << kBits;

  SineTable() : table_(kSize) {
    for (uint32_t i = 0; i < kSize; ++i)
      table_[i] = static_cast<float>(std::sin(6.283185307179586 * (i + 0.5) / kSize));
  }
  float operator()(uint32_t phase) const { return table_[phase >> (32 - kBits)]; }
  // The phase step of a tone of `hz`.
  static uint32_t Step(float hz) {
    const double cycles = std::clamp(static_cast<double>(hz) / kRate, 0.0, 0.49);
    return static_cast<uint32_t>(cycles * 4294967296.0);
  }

 private:
  std::vector<float> table_;
};

// A fixed-seed noise source (xorshift), so the effects come out the same on
// every run.
class Noise {
 public:
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) * (2.0f / 4294967296.0f) - 1.0f;
  }

 private:
  uint32_t state_ = 0x1234567u;
};

// A state-variable filter (Chamberlin): low- and band-pass of one input.
struct Filter {
  float f, damping, low = 0, band = 0;
  Filter(float hz, float q)
      : f(2 * std::sin(3.14159265f * std::min(hz, kRate / 6) / kRate)), damping(1 / q) {}
  void Step(float x) {
    low += f * band;
    const float high = x - low - damping * band;
    band += f * high;
  }
};

float MidiHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

size_t Samples(float seconds) {
  return static_cast<size_t>(std::max(0.0f, seconds) * kRate + 0.5f);
}

// ---------------------------------------------------------------- the loop buffer

// The loop and a tail behind it: instruments write straight on, and the
// tail is folded back onto the start once every note is in.
class Loop {
 public:
  explicit Loop(size_t length) : length_(length), s_(length + Samples(kTailSeconds), 0.0f) {}
  size_t size() const { return length_; }
  float* At(size_t start) { return s_.data() + start; }
  // Samples that fit from `start` on.
  size_t Room(size_t start) const { return start < s_.size() ? s_.size() - start : 0; }
  std::vector<float> Fold() {
    for (size_t i = length_; i < s_.size(); ++i) s_[i % length_] += s_[i];
    s_.resize(length_);
    s_.shrink_to_fit();
    return std::move(s_);
  }

 private:
  static constexpr float kTailSeconds = 12;
  size_t length_;
  std::vector<float> s_;
};

// A partial of a struck instrument: frequency ratio, level, decay time.
struct Partial {
  float ratio, level, decay;
};

// A struck note (bell, kalimba, pluck) added at `out`: partials that die
// away, a 4 ms onset; each partial stops once it is below hearing.
void Strike(const SineTable& sine, float* out, size_t room, float hz, float level,
            std::initializer_list<Partial> partials) {
  constexpr float kInaudible = 1e-3f;  // -60 dB, under the rest of the music
  const size_t onset = Samples(0.004f);
  for (const Partial& p : partials) {
    const uint32_t step = SineTable::Step(hz * p.ratio);
    const float fall = std::exp(-1.0f / (p.decay * kRate));
    float env = level * p.level;
    uint32_t phase = 0;
    const size_t head = std::min(onset, room);
    size_t i = 0;
    for (; i < head; ++i, phase += step, env *= fall)
      out[i] += sine(phase) * env * static_cast<float>(i) / static_cast<float>(onset);
    for (; i < room && env > kInaudible; ++i, phase += step, env *= fall)
      out[i] += sine(phase) * env;
  }
}

// A held note with a smooth swell and a linear release after `length`:
// two oscillators a few cents apart, beating slowly.
void Sustain(const SineTable& sine, float* out, size_t room, size_t length, float hz,
             float level, float attack, float release) {
  const size_t a = std::max<size_t>(1, Samples(attack));
  const size_t r = std::max<size_t>(1, Samples(release));
  const uint32_t s1 = SineTable::Step(hz * 0.9983f), s2 = SineTable::Step(hz * 1.0017f);
  uint32_t p1 = 0, p2 = 0x40000000u;
  const size_t n = std::min(length + r, room);
  for (size_t i = 0; i < n; ++i, p1 += s1, p2 += s2) {
    float env = 1;
    if (i < a) {
      const float x = static_cast<float>(i) / static_cast<float>(a);
      env = x * x * (3 - 2 * x);
    }
    if (i >= length) env *= 1 - static_cast<float>(i - length) / static_cast<float>(r);
    out[i] += (sine(p1) + sine(p2)) * level * env;
  }
}

// ---------------------------------------------------------------- scores

// One chord a bar; the melody in "NOTE:BEATS" words ("E5:1.5", "-:1" rests).
struct Score {
  const char* name;
  float bpm;
  std::array<const char*, 8> chords;
  const char* melody;
  enum class Voice { Bell, Kalimba } voice;
  float melodyLevel;
  bool arpeggio;
};

const Score kScores[] = {
    {"晨光",
     72,
     {"Cmaj7", "Am7", "Fmaj7", "G6", "Cmaj7", "Em7", "Fmaj7", "Gsus4"},
     "E5:1.5 D5:0.5 C5:1 G4:1  A4:2 C5:1 E5:1  A5:1.5 G5:0.5 E5:2  D5:3 -:1 "
     "E5:1 G5:1 A5:1.5 G5:0.5  E5:2 D5:1 B4:1  C5:1 A4:1 C5:1 D5:1  D5:4",
     Score::Voice::Bell, 0.2f, true},
    {"林间",
     64,
     {"Dm7", "G7", "Fmaj7", "Cmaj7", "Dm7", "G7", "Am7", "Dm7"},
     "A4:1 C5:1 D5:2  F5:1.5 E5:0.5 D5:2  C5:1 A4:1 C5:2  G4:3 -:1 "
     "A4:1 D5:1 E5:1 F5:1  G5:2 F5:1 D5:1  E5:1 C5:1 A4:2  D5:3 -:1",
     Score::Voice::Kalimba, 0.22f, true},
    {"夜色",
     56,
     {"Am9", "Fmaj7", "Dm7", "Em7", "Am9", "Fmaj7", "Dm7", "Em7"},
     "E5:2 C5:2  A4:2 -:1 C5:1  D5:2 F5:2  E5:3 -:1 "
     "A5:2 G5:1 E5:1  F5:2 E5:1 C5:1  D5:2 A4:2  B4:3 -:1",
     Score::Voice::Bell, 0.18f, false},
};

int PitchClass(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    default: return 11;  // B
  }
}

struct Chord {
  int root;  // pitch class
  std::vector<int> intervals;
};

Chord ParseChord(std::string_view c) {
  Chord chord{PitchClass(c[0]), {}};
  std::string_view quality = c.substr(1);
  struct Quality {
    std::string_view name;
    std::vector<int> intervals;
  };
  const Quality qualities[] = {
      {"maj7", {0, 4, 7, 11}}, {"m7", {0, 3, 7, 10}}, {"m9", {0, 3, 7, 10, 14}},
      {"7", {0, 4, 7, 10}},    {"6", {0, 4, 7, 9}},   {"sus4", {0, 5, 7, 10}},
      {"", {0, 4, 7}},
  };
  for (const Quality& q : qualities)
    if (quality == q.name) chord.intervals = q.intervals;
  if (chord.intervals.empty()) chord.intervals = {0, 4, 7};
  return chord;
}

struct Note {
  float beat, beats;
  int midi;  // -1: a rest
};

std::vector<Note> ParseMelody(std::string_view text) {
  std::vector<Note> notes;
  float beat = 0;
  while (!text.empty()) {
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) break;
    text.remove_prefix(b);
    const size_t e = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, e);
    text.remove_prefix(e);
    const size_t colon = word.find(':');
    const float beats = std::stof(std::string(word.substr(colon + 1)));
    int midi = -1;
    if (word[0] != '-') midi = 12 * (word[colon - 1] - '0' + 1) + PitchClass(word[0]);
    notes.push_back({beat, beats, midi});
    beat += beats;
  }
  return notes;
}

Sound RenderTrack(const SineTable& sine, const Score& score) {
  const float beat = 60.0f / score.bpm;
  const int beatsPerBar = 4;
  const size_t barSamples = Samples(beat * beatsPerBar);
  Loop loop(barSamples * score.chords.size());

  for (size_t bar = 0; bar < score.chords.size(); ++bar) {
    const Chord chord = ParseChord(score.chords[bar]);
    const size_t at = bar * barSamples;
    // Pads: the chord in the octave under middle C, swelling into the next.
    for (int interval : chord.intervals)
      Sustain(sine, loop.At(at), loop.Room(at), barSamples,
              MidiHz(static_cast<float>(48 + chord.root + interval)), 0.032f, beat * 1.5f,
              beat * 1.5f);
    // Bass: the root, twice a bar.
    for (int half = 0; half < 2; ++half) {
      const size_t start = at + static_cast<size_t>(half) * barSamples / 2;
      Strike(sine, loop.At(start), loop.Room(start), MidiHz(static_cast<float>(36 + chord.root)),
             0.16f, {{1, 1, beat * 0.7f}, {2, 0.25f, beat * 0.3f}});
    }
    // A soft arpeggio of eighths over the chord.
    if (score.arpeggio) {
      static constexpr int kPattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
      for (int k = 0; k < 8; ++k) {
        const int tone = chord.intervals[static_cast<size_t>(kPattern[k]) % chord.intervals.size()];
        const size_t start = at + static_cast<size_t>(k) * barSamples / 8;
        Strike(sine, loop.At(start), loop.Room(start),
               MidiHz(static_cast<float>(60 + chord.root + tone)), k % 2 == 0 ? 0.05f : 0.035f,
               {{1, 1, 0.35f}, {2, 0.2f, 0.12f}});
      }
    }
  }

  for (const Note& note : ParseMelody(score.melody)) {
    if (note.midi < 0) continue;
    const size_t start = Samples(note.beat * beat);
    const float hz = MidiHz(static_cast<float>(note.midi));
    const float held = note.beats * beat;
    if (score.voice == Score::Voice::Bell)
      Strike(sine, loop.At(start), loop.Room(start), hz, score.melodyLevel,
             {{1, 1, 0.8f + held * 0.25f}, {2, 0.3f, 0.4f}, {3.01f, 0.12f, 0.2f}});
    else
      Strike(sine, loop.At(start), loop.Room(start), hz, score.melodyLevel,
             {{1, 1, 0.6f + held * 0.2f}, {4.02f, 0.18f, 0.08f}});
  }

  // Echo three eighths behind, then a gentle low-pass; both run round the
  // loop twice so the tail at the end reaches the start.
  std::vector<float> s = loop.Fold();
  {
    const std::vector<float> dry = s;
    const size_t n = s.size();
    const size_t delay = Samples(beat * 0.75f);
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < delay; ++i) s[i] = dry[i] + 0.32f * s[i + n - delay];
      for (size_t i = delay; i < n; ++i) s[i] = dry[i] + 0.32f * s[i - delay];
    }
  }
  const size_t n = s.size();
  // The first pass only settles the filter on the loop's own end.
  const float a = 1 - std::exp(-6.2831853f * 4500.0f / kRate);
  float low = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      low += a * (s[i] - low);
      if (pass == 1) s[i] = low;
    }

  const float peak = Peak(s);
  if (peak > 0)
    for (float& v : s) v *= 0.5f / peak;
  return {score.name, std::move(s)};
}

// ---------------------------------------------------------------- effects

// A one-shot buffer with its helpers.
struct Shot {
  std::vector<float> s;
  explicit Shot(float seconds) : s(Samples(seconds), 0.0f) {}
  void Add(size_t i, float v) {
    if (i < s.size()) s[i] += v;
  }
  // A tone gliding from `from` to `to` Hz over `seconds`, starting at `at`,
  // with an exponential fall of `decay` seconds.
  void Glide(const SineTable& sine, float at, float seconds, float from, float to, float level,
             float decay) {
    const size_t start = Samples(at), n = Samples(seconds), onset = Samples(0.003f);
    uint32_t phase = 0;
    float env = level;
    const float fall = std::exp(-1.0f / (decay * kRate));
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      const float hz = from * std::pow(to / from, t);
      const float ramp = i < onset ? static_cast<float>(i) / static_cast<float>(onset) : 1.0f;
      const float fade = i + onset > n ? static_cast<float>(n - i) / static_cast<float>(onset) : 1;
      Add(start + i, sine(phase) * env * ramp * fade);
      phase += SineTable::Step(hz);
      env *= fall;
    }
  }
  // Band-passed noise: a crack, a crunch, a snap.
  void Burst(Noise& noise, float at, float seconds, float hz, float q, float level,
             float decay) {
    const size_t start = Samples(at), n = Samples(seconds);
    Filter f(hz, q);
    float env = level;
    const float fall = std::exp(-1.0f / (decay * kRate));
    for (size_t i = 0; i < n; ++i) {
      f.Step(noise.Next());
      const float fade = i + 32 > n ? static_cast<float>(n - i) / 32.0f : 1;
      Add(start + i, f.band * env * fade);
      env *= fall;
    }
  }
  void Bell(const SineTable& sine, float at, float hz, float level,
            std::initializer_list<Partial> partials) {
    const size_t start = std::min(Samples(at), s.size());
    Strike(sine, s.data() + start, s.size() - start, hz, level, partials);
  }
  Sound Done(const char* name, float peakLevel) {
    // Whatever still rings at the end dies away over the last 15 ms, without a click.
    const size_t tail = std::min(s.size(), Samples(0.015f));
    for (size_t i = 0; i < tail; ++i)
      s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
    const float peak = Peak(s);
    if (peak > 0)
      for (float& v : s) v *= peakLevel / peak;
    return {name, std::move(s)};
  }
};

}  // namespace

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

size_t TrackCount() {
  return std::size(kScores);
}

Sound MakeTrack(size_t index) {
  const SineTable sine;
  return RenderTrack(sine, kScores[index]);
}

std::vector<Sound> MakeMusic() {
  std::vector<Sound> tracks;
  for (size_t i = 0; i < TrackCount(); ++i) tracks.push_back(MakeTrack(i));
  return tracks;
}

std::vector<Sound> MakeEffects() {
  const SineTable sine;
  Noise noise;
  std::vector<Sound> fx;

  Shot bite(0.09f);  // a snap of teeth
  bite.Burst(noise, 0, 0.05f, 2200, 2.5f, 1, 0.015f);
  bite.Glide(sine, 0, 0.08f, 620, 240, 0.7f, 0.03f);
  fx.push_back(bite.Done("撕咬", 0.5f));

  Shot kill(0.35f);  // a falling thud
  kill.Glide(sine, 0, 0.33f, 210, 52, 1, 0.12f);
  kill.Burst(noise, 0, 0.08f, 700, 1.5f, 0.6f, 0.03f);
  fx.push_back(kill.Done("猎杀", 0.6f));

  Shot laid(0.18f);  // a soft bloop
  laid.Glide(sine, 0, 0.17f, 320, 720, 1, 0.07f);
  fx.push_back(laid.Done("产蛋", 0.4f));

  Shot hatched(0.34f);  // a crack, a tick, then a rising chirp
  hatched.Burst(noise, 0, 0.03f, 3000, 4, 1, 0.01f);
  hatched.Burst(noise, 0.045f, 0.025f, 3400, 4, 0.7f, 0.008f);
  hatched.Glide(sine, 0.09f, 0.12f, 900, 1500, 0.6f, 0.1f);
  hatched.Glide(sine, 0.22f, 0.11f, 1100, 1800, 0.5f, 0.08f);
  fx.push_back(hatched.Done("孵化", 0.4f));

  Shot fruit(0.2f);  // two crunches with a little body
  for (float at : {0.0f, 0.095f}) {
    fruit.Burst(noise, at, 0.05f, 1400, 1.2f, 1, 0.02f);
    fruit.Glide(sine, at, 0.05f, 180, 140, 0.4f, 0.03f);
  }
  fx.push_back(fruit.Done("吃果", 0.45f));

  Shot purchase(0.6f);  // two bell tones, a fourth apart
  purchase.Bell(sine, 0, 987.77f, 1, {{1, 1, 0.22f}, {2.76f, 0.35f, 0.08f}});
  purchase.Bell(sine, 0.09f, 1318.5f, 1, {{1, 1, 0.3f}, {2.76f, 0.3f, 0.09f}});
  fx.push_back(purchase.Done("购买", 0.45f));

  Shot click(0.05f);  // a light tick
  click.Glide(sine, 0, 0.045f, 1150, 1050, 1, 0.012f);
  click.Burst(noise, 0, 0.01f, 3500, 2, 0.3f, 0.004f);
  fx.push_back(click.Done("按钮", 0.35f));

  Shot over(2.0f);  // three low notes falling, the last left to ring
  over.Bell(sine, 0, MidiHz(64), 1, {{1, 1, 0.5f}, {2, 0.2f, 0.3f}});
  over.Bell(sine, 0.38f, MidiHz(60), 1, {{1, 1, 0.55f}, {2, 0.2f, 0.3f}});
  over.Bell(sine, 0.76f, MidiHz(57), 1.2f, {{1, 1, 0.8f}, {2, 0.25f, 0.4f}, {0.5f, 0.3f, 0.6f}});
  fx.push_back(over.Done("游戏结束", 0.45f));
  return fx;
}

}  // namespace vd::SoundSynth
