/*
 * Judges a row's windows one by one. The first stage leaves a mark and a factor for each window,
 * and the later stages read both, going on only with windows marked 1.
 */
#include "faces/CascadeKernels.h"
#include "faces/CascadeWindow.h"

void FirstStagePlain(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors) {
  for (int32_t i = 0; i < row.count; ++i) {
    const float factor = cascade_window::VarianceFactor(row.sum + i, row.squares + i, plan);
    factors[i] = factor;
    passed[i] = factor == 0.0f ? kTooEven
                               : cascade_window::PassesStage(row.sum + i, plan.stumps.data(), plan.stages[0], factor);
  }
}

void LaterStagesPlain(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                      const float* factors) {
  for (int32_t i = 0; i < row.count; ++i) {
    if (passed[i] != 1) continue;
    // The comparison stores 1 when the count reaches stageCount, otherwise 0.
    passed[i] = cascade_window::PassedStages(row.sum + i, plan, first, plan.stageCount, factors[i]) ==
                plan.stageCount;
  }
}
