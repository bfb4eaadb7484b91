// The engine's parameter block. Hosts replace it whole (48 bytes, 32-bit little-endian
// layout), so its layout is part of the external interface. Depends on nothing but the
// C++ standard library.
#pragma once

#include <cstddef>
#include <cstdint>

struct AnalysisParams {
  uint8_t reserved0 = 0;  // flag; not consulted
  uint8_t padding0[3] = {};
  int32_t reserved1 = 2;
  int32_t reserved2 = 10;
  int32_t reserved3 = 1;
  float flashRatio = 1.4f;     // brightness ratio of the flash test
  int32_t minShotLength = 30;  // shots shorter than this are merged
  int32_t faceInterval = 15;   // face sampling interval, in frames
  int32_t faceHold = 2;        // later sample points that reuse a successful face measurement
  uint8_t reserved8 = 0;       // flag; not consulted
  uint8_t padding1[3] = {};
  int32_t reserved9 = 2;
  int32_t reserved10 = 30;
  int32_t reserved11 = 30;
};

static_assert(sizeof(AnalysisParams) == 48);
static_assert(offsetof(AnalysisParams, reserved1) == 4);
static_assert(offsetof(AnalysisParams, reserved2) == 8);
static_assert(offsetof(AnalysisParams, reserved3) == 12);
static_assert(offsetof(AnalysisParams, flashRatio) == 16);
static_assert(offsetof(AnalysisParams, minShotLength) == 20);
static_assert(offsetof(AnalysisParams, faceInterval) == 24);
static_assert(offsetof(AnalysisParams, faceHold) == 28);
static_assert(offsetof(AnalysisParams, reserved8) == 32);
static_assert(offsetof(AnalysisParams, reserved9) == 36);
static_assert(offsetof(AnalysisParams, reserved10) == 40);
static_assert(offsetof(AnalysisParams, reserved11) == 44);
