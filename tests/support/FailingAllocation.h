// Allocations that a test or a fuzz target makes fail, to show what the system does without
// the memory. A program linked with tarnwick_failing_allocation has every form of the
// global operator new and delete replaced, over malloc, and its own calloc and task memory
// (CoTaskMemAlloc, CoTaskMemRealloc) passed through the same test.
#pragma once

#include <cstddef>

namespace testsupport {

// Refuses the next nothrow array allocation of exactly this many bytes, once, on any
// thread: working buffers are taken with that form. 0 refuses none.
void RefuseNextAllocation(std::size_t bytes) noexcept;

// From now on the calling thread's next count allocations succeed and every later one
// fails (std::bad_alloc, or null for the nothrow forms), until AllowAllocations. Other
// threads allocate as usual, so that a failure is the same on every run.
void FailAllocationsAfter(std::size_t count) noexcept;
void AllowAllocations() noexcept;

// Whether an allocation of the calling thread failed since FailAllocationsAfter.
bool AllocationFailed() noexcept;

// Between these the calling thread's allocations neither count nor fail; pauses nest.
void PauseAllocationFailures() noexcept;
void ResumeAllocationFailures() noexcept;

}  // namespace testsupport
