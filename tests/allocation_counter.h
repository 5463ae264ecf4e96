// Counting the process's heap allocations while a test looks. Every
// operator new of the test binary goes through allocation_counter.cpp; an
// AllocationCounter counts the ones made while it lives.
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

}  // namespace vd::test
