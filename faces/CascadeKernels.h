// The cascade search's processor-specific kernels: the first stage for a row of windows, and
// the later stages for the windows of the row that passed it, a group of neighbouring
// windows at a time, one window per lane. A group leaves the cascade as soon as none of its
// windows is left. A table holds the kernels chosen for a set of processor features;
// SelectCascadeKernels builds it for any set, so that tests and benchmarks can run every
// variant on one machine.
#pragma once

#include <cstdint>

#include "cpu/CpuFeatures.h"
#include "faces/CascadePlan.h"

// The most windows a kernel takes at once; the arrays they work on have room for this many
// entries past a row's last.
constexpr int32_t kCascadeLanes = 8;

// Windows one step apart along a row of a layer: window i reads the planes at sum + i and
// squares + i. Planes are readable for kCascadeLanes windows past the row's last.
struct CascadeRow {
  const int32_t* sum;
  const int32_t* squares;
  int32_t count;
};

// For every window i of the row: passed[i] := kTooEven when its variance is too low to
// search it, 1 when it passes the plan's first stage, 0 when that stage rejects it;
// factors[i] := its variance factor (see cascade_window::VarianceFactor).
constexpr uint8_t kTooEven = 255;
using FirstStageFn = void (*)(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed,
                              float* factors);

// Takes every window i of the row with passed[i] == 1 through the plan's stages from first
// on, with the variance factor factors[i]: passed[i] := 1 when it passes them all, else 0.
// Other entries below row.count are left as they are.
using LaterStagesFn = void (*)(const CascadeRow& row, const CascadePlan& plan, int32_t first,
                               uint8_t* passed, const float* factors);

void FirstStagePlain(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors);
void FirstStageSse2(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors);
void FirstStageAvx2(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors);
void LaterStagesPlain(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                      const float* factors);
void LaterStagesSse2(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                     const float* factors);
void LaterStagesAvx2(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                     const float* factors);

struct CascadeKernels {
  FirstStageFn firstStage;
  LaterStagesFn laterStages;
  const char* name;
};

// The best kernels for a mask of SIMD_* features: AVX2, then SSE2, then plain.
CascadeKernels SelectCascadeKernels(uint32_t features) noexcept;
