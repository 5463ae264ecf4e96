/*
 * Hands out and retires the table slots behind object handles, and turns type information into
 * short class names. Register and Unregister share the slot list, the free list and the live
 * count, which have to change together.
 */
#include "platform/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/type_name.h"

namespace vd {
Handle ObjectTable::Register(Object* obj) {
  auto& table = engine_detail::Core().objects;
  auto& s = table.slots;
  if (s.empty()) s.push_back({});  // slot 0 stays empty
  auto& free = table.freeSlots;
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(s.size());
    s.push_back({});
  }
  s[index].object = obj;
  // A reused slot already carries its advanced generation: after {5, 1} is unregistered, the next
  // object there gets {5, 2}.
  obj->handle_ = {index, s[index].generation};
  ++table.live;
  return obj->handle_;
}

void ObjectTable::Unregister(Object* obj) {
  Handle h = obj->handle_;
  auto& table = engine_detail::Core().objects;
  auto& s = table.slots;
  // A cleared or outdated handle stops here, so a second Unregister cannot free the slot twice.
  if (h.index == 0 || h.index >= s.size() || s[h.index].generation != h.generation) return;
  s[h.index].object = nullptr;
  // Generation 0 means null; skip it on wrap-around.
  if (++s[h.index].generation == 0) s[h.index].generation = 1;
  table.freeSlots.push_back(h.index);
  obj->handle_ = {};
  --table.live;
}

std::string DemangledName(const std::type_info& info) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                           std::free);
  std::string name = status == 0 && d ? d.get() : info.name();
  auto pos = name.rfind("::");
  if (pos != std::string::npos) name = name.substr(pos + 2);
  return name;
}

}  // namespace vd
