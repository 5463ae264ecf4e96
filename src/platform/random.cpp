/*
 * Generates repeatable random numbers from four 32-bit words of state. A seed is expanded into
 * that state, Next advances it, and the other draws are built on its output. Random uses the state
 * in the engine context, while each RandomStream carries its own.
 */
#include "platform/random.h"

#include <cmath>

#include "platform/engine_context_internal.h"

namespace vd {
namespace {

engine_detail::RandomState& R() { return engine_detail::Ctx().random; }

// k has to lie in 1..31, since a shift by 32 is undefined.
inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Random::State Seeded(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  Random::State st{{static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32),
                    static_cast<uint32_t>(b), static_cast<uint32_t>(b >> 32)}};
  // An all-zero state would only ever produce zeros, as Next merely shifts, rotates and xors it.
  if ((st.s[0] | st.s[1] | st.s[2] | st.s[3]) == 0) st.s[0] = 1;
  return st;
}

uint32_t Next(Random::State& state) {
  uint32_t* s = state.s;
  uint32_t result = Rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

// 24 random bits over 2^24 - 1 so that both 0 and 1 can come out.
float UnitFloat(uint32_t bits) {
  return static_cast<float>(bits >> 8) / 16777215.0f;
}

}  // namespace

void Random::InitState(uint64_t seed) {
  R().seed = seed;
  R().state = Seeded(seed);
}

uint64_t Random::seed() {
  return R().seed;
}

uint32_t Random::NextUInt() {
  return Next(R().state);
}

float Random::value() {
  return UnitFloat(NextUInt());
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int maxExclusive) {
  // An empty range uses up no draw, so later numbers do not shift.
  if (maxExclusive <= min) return min;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  // Scales the draw by taking the high half of the product, without a modulo. For Range(1, 7) the
  // span is 6, and a draw of 2^31 gives 3, so the result is 4.
  return min + static_cast<int>((static_cast<uint64_t>(NextUInt()) * span) >> 32);
}

Vector2 Random::insideUnitCircle() {
  float angle = value() * 2.0f * Mathf::PI;
  // The square root spreads points evenly over the area; a plain radius would crowd them at the
  // centre. The angle is drawn first, and swapping the draws would change seeded results.
  float r = std::sqrt(value());
  return {std::cos(angle) * r, std::sin(angle) * r};
}

Vector2 Random::onUnitCircle() {
  float angle = value() * 2.0f * Mathf::PI;
  return {std::cos(angle), std::sin(angle)};
}

Random::State Random::GetState() { return R().state; }
void Random::SetState(const State& st) { R().state = st; }

RandomStream::RandomStream(uint64_t seed) : state_(Seeded(seed)) {}
uint32_t RandomStream::NextUInt() {
  return Next(state_);
}
float RandomStream::value() {
  return UnitFloat(NextUInt());
}

}  // namespace vd
