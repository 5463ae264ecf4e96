#include "simulation/game_enums.h"

#include <string>

namespace vd {

std::string_view ToString(CreatureType type) {
  switch (type) {
    case CreatureType::Red:
      return "Red";
    case CreatureType::Green:
      return "Green";
    case CreatureType::Yellow:
      return "Yellow";
  }
  thread_local std::string number;
  number = std::to_string(static_cast<int32_t>(type));
  return number;
}

}  // namespace vd
