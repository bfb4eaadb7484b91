// Working buffers are taken with the nothrow array form of new; a test program that links
// RefusedAllocation.cpp can have one of them refused, to show what happens without it.
#pragma once

#include <cstddef>

// Refuses the next nothrow array allocation of exactly this many bytes, once.
void RefuseNextAllocation(std::size_t bytes) noexcept;
