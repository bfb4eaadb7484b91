#include "faces/HaarCascade.h"

#include <string>

#include <opencv2/core.hpp>

namespace {

// The stored stage thresholds are lowered by this much, so that a window whose sum equals
// the threshold up to rounding passes.
constexpr float kStageThresholdSlack = 1e-5f;

// A window's sum of squared grey levels must fit 31 bits.
constexpr int32_t kLargestWindow = 128;

// Numbers are converted as FileNode converts them (to float through double), so that the
// values are exactly those any reader of the same text works with.
bool ReadStages(const cv::FileNode& stages, HaarCascade& out) {
  if (stages.empty()) return false;
  for (cv::FileNodeIterator it = stages.begin(); it != stages.end(); ++it) {
    const cv::FileNode stage = *it;
    const cv::FileNode weaks = stage["weakClassifiers"];
    if (weaks.empty()) return false;
    out.stages.push_back({static_cast<int32_t>(out.stumps.size()),
                          static_cast<int32_t>(weaks.size()),
                          static_cast<float>(stage["stageThreshold"]) - kStageThresholdSlack});
    for (cv::FileNodeIterator w = weaks.begin(); w != weaks.end(); ++w) {
      // One split (left, right, feature, threshold) and its two leaves.
      const cv::FileNode nodes = (*w)["internalNodes"];
      const cv::FileNode leaves = (*w)["leafValues"];
      if (nodes.size() != 4 || leaves.size() != 2) return false;
      HaarStump stump;
      stump.feature = static_cast<int>(nodes[2]);
      stump.threshold = static_cast<float>(nodes[3]);
      stump.left = static_cast<float>(leaves[0]);
      stump.right = static_cast<float>(leaves[1]);
      out.stumps.push_back(stump);
    }
  }
  return true;
}

bool ReadFeatures(const cv::FileNode& features, HaarCascade& out) {
  if (features.empty()) return false;
  for (cv::FileNodeIterator it = features.begin(); it != features.end(); ++it) {
    const cv::FileNode feature = *it;
    if (static_cast<int>(feature["tilted"]) != 0) return false;
    const cv::FileNode rects = feature["rects"];
    if (rects.empty() || rects.size() > 3) return false;
    HaarFeature f{};
    int i = 0;
    for (cv::FileNodeIterator r = rects.begin(); r != rects.end(); ++r, ++i) {
      if ((*r).size() != 5) return false;
      HaarRect& rect = f.rects[i];
      cv::FileNodeIterator v = (*r).begin();
      v >> rect.x >> rect.y >> rect.width >> rect.height >> rect.weight;
      if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
          rect.x + rect.width > out.windowWidth || rect.y + rect.height > out.windowHeight) {
        return false;
      }
    }
    out.features.push_back(f);
  }
  return true;
}

bool Read(const cv::FileNode& root, HaarCascade& out) {
  if (static_cast<std::string>(root["stageType"]) != "BOOST" ||
      static_cast<std::string>(root["featureType"]) != "HAAR") {
    return false;
  }
  out.windowWidth = static_cast<int>(root["width"]);
  out.windowHeight = static_cast<int>(root["height"]);
  if (out.windowWidth <= 2 || out.windowHeight <= 2 || out.windowWidth > kLargestWindow ||
      out.windowHeight > kLargestWindow) {
    return false;
  }
  const cv::FileNode params = root["featureParams"];
  if (params.empty() || static_cast<int>(params["maxCatCount"]) != 0) return false;
  if (!ReadStages(root["stages"], out) || !ReadFeatures(root["features"], out)) return false;
  for (const HaarStump& stump : out.stumps) {
    if (stump.feature < 0 || static_cast<std::size_t>(stump.feature) >= out.features.size()) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadHaarCascade(std::string_view text, HaarCascade& cascade) noexcept {
  try {
    const cv::FileStorage file(std::string(text), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (!file.isOpened()) return false;
    HaarCascade read;
    if (!Read(file.getFirstTopLevelNode(), read)) return false;
    cascade = std::move(read);
    return true;
  } catch (...) {
    // Malformed text: FileStorage reports it by throwing.
    return false;
  }
}
