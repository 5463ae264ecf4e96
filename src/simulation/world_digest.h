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

#include <cstdint>

namespace vd {

class WorldDigest {
 public:
  static uint64_t Compute();
};

}  // namespace vd
