// WorldDigest: one 64-bit hash of the simulated world's state, for checking
// that two runs (or two ways of answering the searches) left the same world.
//
// It covers, in scene order, every creature (species, position, direction,
// health, hunger, speed, timers, life and breeding times, dead flag, and its
// target and attacker named by their place in that order), every egg (species,
// position, rotation, incubation), every fruit (position, scale), every tree
// (fruit count, growth timer), the creature registry's counts, the food-chain
// totals, the clock and the random stream. Floats are hashed by their bits, so
// equal digests mean bit-identical state. Handles are never hashed: they
// differ between runs in one process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/math.h"

namespace vd {

// FNV-1a over the bytes of the values fed to it, in order.
struct DigestHasher {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void F(float v) { Bytes(&v, sizeof v); }
  void I(int64_t v) { Bytes(&v, sizeof v); }
  void V(Vector3 v) {
    F(v.x);
    F(v.y);
    F(v.z);
  }
};

class WorldDigest {
 public:
  static uint64_t Compute();
};

}  // namespace vd
