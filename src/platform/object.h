// Generation-checked handles to engine objects.
//
// Every GameObject and Component owns a slot in one table. A handle is the
// slot index plus the generation the slot had when the object was made;
// when the object is destroyed its slot's generation moves on, so every old
// handle resolves to null ("missing") instead of dangling. Index 0 is never
// used, so a default handle is null. Generations are never reset, not even
// by Engine::Reset, so a handle kept across a reset cannot resolve to an
// unrelated new object.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vd {

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool operator==(const Handle&) const = default;
  constexpr bool isNull() const { return generation == 0; }
};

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
    auto& s = Slots();
    if (h.index == 0 || h.index >= s.size()) return nullptr;
    const Slot& slot = s[h.index];
    return slot.generation == h.generation ? slot.object : nullptr;
  }
  static size_t LiveCount();
  // Asks the memory for the slot a later Resolve(h) will read.
  static void Prefetch(Handle h) {
    if (h.index < slots_.size()) __builtin_prefetch(&slots_[h.index]);
  }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  // Constant-initialised, so it is usable before any dynamic initialiser
  // runs; slot 0 is put in by the first registration and never used.
  static inline std::vector<Slot> slots_;
  static std::vector<Slot>& Slots() { return slots_; }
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
