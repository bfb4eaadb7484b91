// OpenCV's own cascade search, the reference the search is held to: the same cascade text,
// scale factor 2 and windows of 24 pixels and more, on one thread so that its windows come
// in the order of the rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include "faces/CascadeKernels.h"

class OpenCvCascade {
 public:
  explicit OpenCvCascade(std::string_view text) {
    cv::setNumThreads(0);
    const cv::FileStorage file(std::string(text), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    classifier_.read(file.getFirstTopLevelNode());
  }

  std::vector<cv::Rect> Find(const cv::Mat& grey, int minNeighbours) {
    std::vector<cv::Rect> found;
    classifier_.detectMultiScale(grey, found, 2.0, minNeighbours, 0, cv::Size(24, 24));
    return found;
  }

 private:
  cv::CascadeClassifier classifier_;
};

// Every kernel set this processor can run.
inline std::vector<CascadeKernels> KernelSets() {
  std::vector<CascadeKernels> sets;
  const uint32_t features = CpuFeatures();
  for (const uint32_t set : {0u, SIMD_SSE2, SIMD_SSE2 | SIMD_AVX2}) {
    if ((features & set) == set) sets.push_back(SelectCascadeKernels(set));
  }
  return sets;
}
