// A boosted cascade of Haar-feature stumps over a fixed window, as the face search evaluates
// it: stages of stumps, each stump one feature against one threshold, each feature the
// weighted sum of up to three upright rectangles of the window.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct HaarRect {
  int32_t x, y, width, height;
  float weight;
};

struct HaarFeature {
  // Rectangles past the feature's own have weight 0 and are not summed.
  HaarRect rects[3];
};

struct HaarStump {
  int32_t feature;
  float threshold;
  float left;   // added to the stage sum when the feature's value is below the threshold
  float right;  // otherwise
};

struct HaarStage {
  int32_t first;  // index of the stage's first stump
  int32_t count;
  float threshold;  // a window whose stage sum is below it is rejected
};

struct HaarCascade {
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  std::vector<HaarStage> stages;
  std::vector<HaarStump> stumps;
  std::vector<HaarFeature> features;
};

// Reads a cascade from its stored text (the XML of a boosted Haar cascade, whole numbers in
// decimal, real ones read to the nearest double and kept as the nearest float). False,
// leaving the cascade as it was, when the text cannot be read or holds anything the search
// does not evaluate: a window of less than 3 or more than 128 pixels a side, trees deeper
// than one split, categorical or tilted features, more than three rectangles to a feature, a
// rectangle outside the window or a stump that names no feature.
bool ReadHaarCascade(std::string_view text, HaarCascade& cascade) noexcept;
