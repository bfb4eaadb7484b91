// FFmpeg's own messages (warnings about damaged data, notes of its demuxers) go through
// lumetra: shown on standard error with --verbose, dropped otherwise, so that they never
// interleave with lumetra's own one-line messages unasked.
#pragma once

// Once, before any FFmpeg call; for the whole process.
void RouteFfmpegLog(bool verbose);
