// The per-frame face measurement on sampled frames.
#include "engine/AnalysisEngine.h"

void CAnalysisEngine::RunFaceStage(FrameRecord& r, const uint8_t* rawFrame) noexcept {}
