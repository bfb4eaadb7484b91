#include "faces/FaceDetector.h"

#include <string>

#include <opencv2/imgproc.hpp>

#include "faces/SkinColour.h"

// The frontal-face cascade, built into the library so that nothing is read from disk.
extern const unsigned char kFrontalFaceCascade[];
extern const std::size_t kFrontalFaceCascadeSize;

namespace {

// Scale factor 2 searches windows of 24, 48, 96, ... pixels; three overlapping hits make a
// face; no pruning.
constexpr double kScaleFactor = 2.0;
constexpr int kMinNeighbours = 3;
constexpr int kFlags = 0;
const cv::Size kSmallestFace(24, 24);

}  // namespace

FaceDetector::FaceDetector() noexcept
    : FaceDetector(std::string_view(reinterpret_cast<const char*>(kFrontalFaceCascade),
                                    kFrontalFaceCascadeSize)) {}

FaceDetector::FaceDetector(std::string_view cascadeText) noexcept {
  try {
    const cv::FileStorage file(std::string(cascadeText),
                               cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (file.isOpened()) cascade_.read(file.getFirstTopLevelNode());
  } catch (...) {
    // Unreadable cascade text: the classifier stays empty and finds nothing.
    cascade_ = cv::CascadeClassifier();
  }
}

FaceDetector::~FaceDetector() = default;

int32_t FaceDetector::CreateImage(int32_t width, int32_t height) noexcept {
  image_.release();
  grey_.release();
  // Like the engine's frame buffers, the image's byte count must fit 32 bits.
  if (width <= 0 || height <= 0 || int64_t{3} * width * height > INT32_MAX) return -1;
  try {
    image_.create(height, width, CV_8UC3);
    image_.setTo(cv::Scalar::all(0));
    grey_.create(height, width, CV_8UC1);
  } catch (...) {
    image_.release();
    grey_.release();
    return -1;
  }
  imageWidth_ = width;
  imageHeight_ = height;
  return 0;
}

int32_t FaceDetector::Detect() noexcept {
  if (image_.empty()) return -1;
  faces_.clear();
  if (cascade_.empty()) return 0;
  try {
    cv::cvtColor(image_, grey_, cv::COLOR_BGR2GRAY);
    cascade_.detectMultiScale(grey_, storage_, kScaleFactor, kMinNeighbours, kFlags,
                              kSmallestFace);
    for (const cv::Rect& rect : storage_) {
      if (IsSkinRegion(image_, rect)) faces_.push_back(rect);
    }
  } catch (...) {
    // A detection that fails finds no faces; it is never an error.
    faces_.clear();
  }
  return static_cast<int32_t>(faces_.size());
}

float FaceAreaRatio(const std::vector<cv::Rect>& faces, int32_t width, int32_t height) noexcept {
  int32_t area = 0;
  for (const cv::Rect& face : faces) area += face.width * face.height;
  return static_cast<float>(static_cast<double>(area) / (static_cast<double>(width) * height));
}
