// GroupDigest: one 64-bit hash of the group layer's state, for checking
// that two runs (or the two ways of answering the neighbourhood searches)
// left the same groups: in scene order, every coordinator's neighbours
// (named by their place in the scene's creature order), influence and
// detection radius; every state manager's state, members, centre, heading
// and cohesion; every green's stampede, every red's pack prey and every
// memory's places; and the tactics' counts.
#pragma once

#include <cstdint>

namespace vd {

class GroupDigest {
 public:
  static uint64_t Compute();
};

}  // namespace vd
