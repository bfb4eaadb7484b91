// The multi-scale search of a grey picture with a Haar cascade: the picture shrunk by the
// scale factor again and again while the cascade's window still fits, every window position
// of every layer run through the cascade, and the windows it accepts grouped into objects.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "faces/CascadeKernels.h"
#include "faces/CascadePlan.h"
#include "faces/HaarCascade.h"

class CascadeSearch {
 public:
  struct Settings {
    double scaleFactor;     // more than 1
    int32_t minNeighbours;  // an object needs more windows than this
    cv::Size smallest;      // the smallest object looked for
  };

  // Plans the search of width x height pictures with the cascade, which must outlive the
  // search, and makes all its working memory. False when the memory cannot be had; the
  // search then finds nothing until a Prepare succeeds.
  bool Prepare(const HaarCascade& cascade, Settings settings, int32_t width, int32_t height,
               const CascadeKernels& kernels) noexcept;

  bool PreparedFor(int32_t width, int32_t height) const noexcept {
    return prepared_ && size_ == cv::Size(width, height);
  }

  // Finds the objects in a grey picture (8 bits, one channel) of the planned size. OpenCV's
  // operations report a failure by throwing; the caller catches.
  void Find(const cv::Mat& grey, std::vector<cv::Rect>& objects);

 private:
  struct Layer {
    float scale;
    int32_t step;          // between window positions, along rows and columns
    cv::Size size;         // the shrunk picture
    cv::Size window;       // the window's size in the picture
    int32_t columns;       // window positions along a row
    int32_t rowEnd;        // rows of window positions start above this
    PlaneLayout layout;
    CascadePlan plan;
    cv::Mat shrunk;        // the shrunk picture, except on the layer of the picture itself
    cv::Mat sum, squares;  // its integral images, (size + 1) with a row and column of zeros
    // With a step of 2, the integrals again, rearranged so that the windows of a row lie
    // next to each other (see PlaneLayout).
    std::vector<int32_t> sumPlane, squarePlane;
    std::vector<int32_t> sumStorage, squareStorage;
  };

  void Integrate(const cv::Mat& picture, Layer& layer);
  void SearchLayer(const Layer& layer);

  bool prepared_ = false;
  cv::Size size_;
  Settings settings_{};
  CascadeKernels kernels_{};
  std::vector<Layer> layers_;
  std::vector<uint8_t> passed_;  // the kernels' answers for one row of windows
  std::vector<float> factors_;
  std::vector<cv::Rect> windows_;  // the accepted windows, in the order they were found
};
