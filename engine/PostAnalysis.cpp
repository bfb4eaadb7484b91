#include "engine/PostAnalysis.h"

void RunPostAnalysis(AnalysisResult& segment, int32_t analysisWidth, int32_t analysisHeight) {}
