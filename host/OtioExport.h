// The shots as an OpenTimelineIO timeline (JSON, schema versions Timeline.1, Stack.1,
// Track.1, Clip.1, ExternalReference.1, TimeRange.1, RationalTime.1): one video track with
// one clip per shot, end to end. Each clip takes its source range from the input at the
// clip's rate, in whole frames, and carries the shot's analysis in its metadata under
// "tarnwick": the shot's number, first and last frame (numbered from 1, as in the shots
// CSV), whether it is a transition, its flashes' frames, its best frame and that frame's
// score.
#pragma once

#include <string>

#include "host/AnalysisOutcome.h"

std::string WriteOtio(const AnalysisOutcome& outcome);

// A file: URL of a path (made absolute), every byte but letters, digits, "-._~" and "/"
// percent-encoded.
std::string FileUrl(const std::string& path);
