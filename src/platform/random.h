// The game's one seedable random number generator.
//
// Every random decision of the simulation draws from this stream, so a seed
// and the same inputs reproduce a world bit for bit. xoshiro128** keeps the
// sequence identical across compilers and standard libraries.
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace vd {

class Random {
 public:
  static void InitState(uint64_t seed);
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

}  // namespace vd
