/*
 * Joins each stump with the feature it indexes, keeping the stump's own index so that the stages'
 * ranges still select the right stumps.
 */
#include "faces/CascadePlan.h"

namespace {

void SetCorners(const PlaneLayout& layout, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t corners[4]) {
  // Interleaved, with stride 25 and 13 even columns, (3, 2) gives 2 * 25 + 13 + 1 = 64.
  corners[0] = layout.Offset(x, y);
  corners[1] = layout.Offset(x + width, y);
  corners[2] = layout.Offset(x, y + height);
  corners[3] = layout.Offset(x + width, y + height);
}

}  // namespace

void CompileCascadePlan(const HaarCascade& cascade, const PlaneLayout& layout, CascadePlan& plan) {
  plan.stumps.resize(cascade.stumps.size());
  for (std::size_t i = 0; i < cascade.stumps.size(); ++i) {
    const HaarStump& stump = cascade.stumps[i];
    const HaarFeature& feature = cascade.features[stump.feature];
    StumpPlan& p = plan.stumps[i];
    for (int r = 0; r < 3; ++r) {
      const HaarRect& rect = feature.rects[r];
      SetCorners(layout, rect.x, rect.y, rect.width, rect.height, p.corners[r]);
      p.weights[r] = rect.weight;
    }
    p.threshold = stump.threshold;
    p.left = stump.left;
    p.right = stump.right;
    // A zero third weight means two rectangles; the third's corners are filled in but not read.
    p.rects = feature.rects[2].weight != 0.0f ? 3 : 2;
    p.unused = 0;
  }
  // Borrowed, not copied: the cascade's stages must outlive the plan's use and stay unmoved.
  plan.stages = cascade.stages.data();
  plan.stageCount = static_cast<int32_t>(cascade.stages.size());
  SetCorners(layout, 1, 1, cascade.windowWidth - 2, cascade.windowHeight - 2, plan.norm);
  plan.normArea = static_cast<double>(cascade.windowWidth - 2) * (cascade.windowHeight - 2);
}
