// Generation-checked handles to engine objects.
//
// Every GameObject and Component owns a slot in one table. A handle is the
// slot index plus the generation the slot had when the object was made;
// when the object is destroyed its slot's generation moves on, so every old
// handle resolves to null ("missing") instead of dangling. Index 0 is never
// used, so a default handle is null. Generations are never reset, not even
// by Engine::Reset or ResetEngineContext, so a handle kept across a reset
// cannot resolve to an unrelated new object. The table belongs to the
// current engine context (engine_context.h).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine_context.h"
#include "platform/handle.h"

namespace vd {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  Handle handle() const { return handle_; }
  // Unique among live objects; changes when a slot is reused.
  uint64_t GetInstanceID() const {
    return (static_cast<uint64_t>(handle_.generation) << 32) | handle_.index;
  }
  // True from Destroy() until the end-of-frame flush removes the object.
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class ObjectTable;
  friend class Engine;
  Handle handle_;
  bool destroyPending_ = false;
};

class ObjectTable {
 public:
  static Handle Register(Object* obj);
  static void Unregister(Object* obj);
  static Object* Resolve(Handle h) {
    const auto& s = engine_detail::Core().objects.slots;
    if (h.index == 0 || h.index >= s.size()) return nullptr;
    const engine_detail::HandleSlot& slot = s[h.index];
    return slot.generation == h.generation ? slot.object : nullptr;
  }
  static size_t LiveCount() { return engine_detail::Core().objects.live; }
  // Asks the memory for the slot a later Resolve(h) will read.
  static void Prefetch(Handle h) {
    const auto& s = engine_detail::Core().objects.slots;
    if (h.index < s.size()) __builtin_prefetch(&s[h.index]);
  }
};

// A weak reference to a GameObject or component. Resolve with Get() each time
// it is used; never keep the raw pointer across frames.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* p) : handle_(p ? p->handle() : Handle{}) {}  // NOLINT

  T* Get() const { return static_cast<T*>(ObjectTable::Resolve(handle_)); }
  T* operator->() const {
    T* p = Get();
    assert(p && "Ref is missing: check it with Get() or operator bool before use");
    return p;
  }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return handle_ == o.handle_; }
  bool operator==(const T* p) const { return p ? handle_ == p->handle() : !Get(); }
  Handle handle() const { return handle_; }
  void Reset() { handle_ = {}; }

 private:
  Handle handle_;
};

}  // namespace vd

template <typename T>
struct std::hash<vd::Ref<T>> {
  size_t operator()(const vd::Ref<T>& r) const noexcept {
    return std::hash<uint64_t>{}((static_cast<uint64_t>(r.handle().generation) << 32) |
                                 r.handle().index);
  }
};
