#include "engine/SegmentExport.h"

void ExportSegments(const ResultStore& store, AnalysisSink* sink, uint32_t cookie) {}
