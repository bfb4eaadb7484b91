// Motion measures from the macroblock vectors of each frame pair.
#include "engine/AnalysisEngine.h"

void CAnalysisEngine::ConfigureEstimator() noexcept {}

void CAnalysisEngine::EstimateMotion() noexcept {}

void CAnalysisEngine::ClassifyMotion(FrameRecord& r) noexcept {}
