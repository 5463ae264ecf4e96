// The game's one seedable random number generator, and independent streams
// of the same kind.
//
// Every random decision of the simulation draws from the main stream, so a
// seed and the same inputs reproduce a world bit for bit. A draw that is not
// part of the world (a coin flip written into a save) takes a RandomStream
// of its own instead, seeded from the same seed, so that it can neither
// change the world's future nor make a run unrepeatable. xoshiro128** keeps
// every sequence identical across compilers and standard libraries.
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace vd {

class Random {
 public:
  static void InitState(uint64_t seed);
  // The seed of the last InitState.
  static uint64_t seed();
  static uint32_t NextUInt();
  // Uniform in [0, 1].
  static float value();
  // Uniform float in [min, max] (both ends possible, as game engines do).
  static float Range(float min, float max);
  // Uniform int in [min, maxExclusive); returns min when the range is empty.
  static int Range(int min, int maxExclusive);
  static Vector2 insideUnitCircle();
  static Vector2 onUnitCircle();

  // Saves and restores the generator, for code that must not disturb the
  // main stream (previews, tests).
  struct State { uint32_t s[4]; };
  static State GetState();
  static void SetState(const State& st);
};

// A generator apart from the main stream, with the same sequence rules.
class RandomStream {
 public:
  explicit RandomStream(uint64_t seed = 0);
  uint32_t NextUInt();
  // Uniform in [0, 1], as Random::value.
  float value();

 private:
  Random::State state_;
};

}  // namespace vd
