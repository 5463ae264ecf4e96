// Counting the process's heap allocations while a test looks, and making one
// of them fail as when memory runs out. Every operator new of the test
// binary goes through allocation_counter.cpp; an AllocationCounter counts the
// ones made while it lives.
#pragma once

namespace vd::test {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  long allocations() const;
};

// One allocation that fails: once armed with n, the n-th operator new from
// then on (1 = the next) throws std::bad_alloc and the failure disarms
// itself; every other allocation succeeds.
class AllocationFailure {
 public:
  static void Arm(long n);
  static void Disarm();
  // Whether the armed allocation has failed since the last Arm.
  static bool fired();
  // Allocations counted since the last Arm (also while disarmed after it).
  static long seen();
};

}  // namespace vd::test
