// Readable class names for managers ("CreatureManager"), from RTTI.
#pragma once

#include <string>
#include <typeinfo>

namespace vd {

std::string DemangledName(const std::type_info& info);

template <typename T>
const std::string& TypeName() {
  static const std::string name = DemangledName(typeid(T));
  return name;
}

}  // namespace vd
