// Whether x87 arithmetic still works: code that leaves the MMX state set fills the x87
// register stack, so the next x87 load overflows it and the arithmetic yields NaN.
#pragma once

inline bool X87Usable() {
  volatile long double x = 1.25L;
  const long double y = x * 4.0L + 0.5L;
  return y == 5.5L;
}
