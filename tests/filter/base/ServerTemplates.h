/*
 * Declares the class identifiers shared by the template table and its tests.
 */
#pragma once

#include "filter/base/ClassFactory.h"

inline constexpr CLSID CLSID_ServedFilter{0x7E1B0020, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x20}};
inline constexpr CLSID CLSID_Unmakeable{0x7E1B0021, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x21}};
