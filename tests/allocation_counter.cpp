// The test binary's operator new and delete: malloc and free, counted while
// an AllocationCounter lives (one at a time), one of them failing when an
// AllocationFailure is armed.
#include "allocation_counter.h"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <new>

namespace {
// Replaces the global allocation operators so that tests can count requests or make a chosen one
// fail. Each form of new ends in Allocate, which consults these shared atomics, and each delete
// goes straight to free. The counter and the failure work independently, so both can be active
// together.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_failAt{0};  // 0: nothing fails
std::atomic<long> g_sinceArmed{0};
std::atomic<bool> g_fired{false};

void* Allocate(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
  // Numbered from 1 since Arm: after Arm(3) the third request sees 2 + 1 == 3 and throws. Counting
  // goes on while disarmed.
  const long seen = g_sinceArmed.fetch_add(1, std::memory_order_relaxed) + 1;
  if (long at = g_failAt.load(std::memory_order_relaxed); at > 0 && seen == at) {
    g_failAt = 0;
    g_fired = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would pass for exhaustion here, so an empty request takes one
  // byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vd::test {

AllocationCounter::AllocationCounter() {
  assert(!g_counting && "one AllocationCounter at a time");
  g_allocations = 0;
  g_counting = true;
}
AllocationCounter::~AllocationCounter() { g_counting = false; }
long AllocationCounter::allocations() const { return g_allocations.load(); }

void AllocationFailure::Arm(long n) {
  // g_failAt comes last: set earlier, another thread's request could match n against the old
  // count.
  g_fired = false;
  g_sinceArmed = 0;
  g_failAt = n;
}
void AllocationFailure::Disarm() { g_failAt = 0; }
bool AllocationFailure::fired() { return g_fired.load(); }
long AllocationFailure::seen() { return g_sinceArmed.load(); }

}  // namespace vd::test
