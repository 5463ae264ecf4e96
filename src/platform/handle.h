// A weak reference to an object: a slot of the handle table and the
// generation the slot had when the object was filed there (object.h).
#pragma once

#include <cstdint>

namespace vd {

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool operator==(const Handle&) const = default;
  constexpr bool isNull() const { return generation == 0; }
};

}  // namespace vd
