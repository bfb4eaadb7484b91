/*
 * Replaces the global nothrow new[] so that one request of a chosen size yields null, while others
 * reach the throwing form.
 */
#include "RefusedAllocation.h"

#include <new>

namespace {

// 0 refuses none.
std::size_t refusedBytes = 0;

}  // namespace

void RefuseNextAllocation(std::size_t bytes) noexcept { refusedBytes = bytes; }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (size == refusedBytes) {
    refusedBytes = 0;
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
