// Finds frontal faces in a colour picture with a Haar cascade and keeps those whose pixels
// are mostly skin-coloured. The face image is made by CreateImage, the search's working
// memory by PrepareSearch or else the first search of an image of that size, and both are
// reused for every picture examined. One thread at a time uses a detector; the search runs on that thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "faces/CascadeSearch.h"
#include "faces/HaarCascade.h"

class FaceDetector {
 public:
  // Uses the built-in frontal-face cascade, a 24 x 24 window, which every detector shares.
  // It is read once per process, by the first PrepareSearch, search or HasCascade that
  // needs it.
  FaceDetector() noexcept;
  // Loads the cascade from its stored text. A cascade that cannot be read leaves a detector
  // that finds no faces.
  explicit FaceDetector(std::string_view cascadeText) noexcept;
  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;
  ~FaceDetector();

  // Replaces the face image with a black one of width x height pixels. 0 on success; -1
  // when it cannot be made (no memory, a size that is not positive or needs more than
  // 2^31 - 1 bytes), which leaves no face image and the sizes as they were.
  int32_t CreateImage(int32_t width, int32_t height) noexcept;

  // Reads the cascade and makes the search's working memory for the face image, which the
  // first search would make otherwise, so that memory that is short shows here rather than
  // as searches that find nothing. False when memory is short; the next call or search
  // tries again. True without a face image, and for a detector whose own cascade text could
  // not be read.
  [[nodiscard]] bool PrepareSearch() noexcept;

  // Looks for faces in the face image. -1 without a face image; otherwise the number of
  // skin-coloured faces found, left in Faces() in the order the cascade reported them.
  int32_t Detect() noexcept;

  // The face image: ImageHeight() rows of ImageWidth() pixels (blue, green, red), each row
  // ImageStep() bytes after the one before. Null until an image has been created.
  uint8_t* ImageData() noexcept { return image_.empty() ? nullptr : image_.data; }
  const uint8_t* ImageData() const noexcept { return image_.empty() ? nullptr : image_.data; }
  std::size_t ImageStep() const noexcept { return image_.step; }
  int32_t ImageWidth() const noexcept { return imageWidth_; }
  int32_t ImageHeight() const noexcept { return imageHeight_; }

  bool HasCascade() const noexcept { return Cascade() != nullptr; }
  const std::vector<cv::Rect>& Faces() const noexcept { return faces_; }

 private:
  // The cascade the detector searches with, or null when it has none.
  const HaarCascade* Cascade() const noexcept;

  bool builtIn_ = false;
  std::unique_ptr<const HaarCascade> ownCascade_;  // read from the text given to the detector
  CascadeSearch search_;
  std::vector<cv::Rect> storage_;  // the cascade's detections before the skin test
  cv::Mat image_;
  cv::Mat grey_;  // the face image as the cascade reads it
  int32_t imageWidth_ = 0;
  int32_t imageHeight_ = 0;
  std::vector<cv::Rect> faces_;
};

// The share of a width x height picture that the faces cover: their summed areas over the
// picture's area.
float FaceAreaRatio(const std::vector<cv::Rect>& faces, int32_t width, int32_t height) noexcept;
