// Condensing the macroblock vectors of a frame pair into the frame's motion measures.
#pragma once

#include <cstdint>

#include "tarnwick/ResultModel.h"
#include "motion/MotionEstimator.h"

// Vectors of length 64 or more are taken for mismatches and become (0, 0).
void DiscardLongVectors(MotionVector* vectors, int64_t count) noexcept;

// Writes motionSum, motionSumRaw, netMotion and motionClass of r from the vectors.
void ClassifyVectors(const MotionVector* vectors, int64_t count, FrameRecord& r) noexcept;
