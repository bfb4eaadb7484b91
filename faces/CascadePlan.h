// A cascade compiled for one pyramid layer: every stump with its feature's rectangles turned
// into offsets in the layer's integral planes, so that a window's sums are read relative to
// the window's own position in the planes.
#pragma once

#include <cstdint>
#include <vector>

#include "faces/HaarCascade.h"

struct StumpPlan {
  // The corners (top left, top right, bottom left, bottom right) of each rectangle.
  int32_t corners[3][4];
  float weights[3];
  float threshold;
  float left;
  float right;
  int32_t rects;  // 2 or 3: the third rectangle is summed only when it has a weight
  int32_t unused;
};
static_assert(sizeof(StumpPlan) == 80);

// How a layer's integral is laid out: stride ints from one row to the next; with interleaved
// set, each row holds the even columns first, then the odd ones (evenColumns of them), so
// that windows two columns apart lie next to each other.
struct PlaneLayout {
  int32_t stride;
  bool interleaved;
  int32_t evenColumns;

  int32_t Offset(int32_t x, int32_t y) const noexcept {
    const int32_t column = !interleaved ? x : x % 2 == 0 ? x / 2 : evenColumns + x / 2;
    return y * stride + column;
  }
};

struct CascadePlan {
  std::vector<StumpPlan> stumps;
  const HaarStage* stages = nullptr;
  int32_t stageCount = 0;
  int32_t norm[4] = {};  // corners of the window's inner rectangle, inset by one pixel
  double normArea = 0;
};

// Compiles the cascade for a layer laid out as given.
void CompileCascadePlan(const HaarCascade& cascade, const PlaneLayout& layout, CascadePlan& plan);
