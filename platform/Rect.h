#pragma once
// Rectangle helpers.

#include "platform/Types.h"

// A rectangle is empty when it has no area: right <= left or bottom <= top. Null is empty.
inline BOOL WINAPI IsRectEmpty(const RECT* rect) {
  return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}
