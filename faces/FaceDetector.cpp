#include "faces/FaceDetector.h"

#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>

#include "cpu/CpuFeatures.h"
#include "faces/CascadeKernels.h"
#include "faces/FrontalFaceCascade.h"
#include "faces/SkinColour.h"

namespace {

// Scale factor 2 searches windows of 24, 48, 96, ... pixels; three overlapping hits make a
// face.
const CascadeSearch::Settings kSearch{2.0, 3, cv::Size(24, 24)};

const CascadeKernels& ProcessKernels() noexcept {
  static const CascadeKernels kernels = SelectCascadeKernels(CpuFeatures());
  return kernels;
}

// OpenCV's own parallel loops would start a pool of workers that spin beside the decoder;
// the search runs on its caller's thread alone.
void KeepOpenCvOnTheCallingThread() noexcept {
  try {
    static const bool once = (cv::setNumThreads(0), true);
    (void)once;
  } catch (...) {
    // OpenCV keeps its default, and the next detector tries again; the results are the same.
  }
}

}  // namespace

FaceDetector::FaceDetector() noexcept : builtIn_(true) { KeepOpenCvOnTheCallingThread(); }

FaceDetector::FaceDetector(std::string_view cascadeText) noexcept {
  KeepOpenCvOnTheCallingThread();
  try {
    auto cascade = std::make_unique<HaarCascade>();
    if (ReadHaarCascade(cascadeText, *cascade)) ownCascade_ = std::move(cascade);
  } catch (...) {
    // No memory for the cascade: the detector finds nothing.
  }
}

FaceDetector::~FaceDetector() = default;

const HaarCascade* FaceDetector::Cascade() const noexcept {
  return builtIn_ ? FrontalFaceCascade() : ownCascade_.get();
}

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

bool FaceDetector::PrepareSearch() noexcept {
  if (image_.empty()) return true;
  const HaarCascade* cascade = Cascade();
  // The built-in cascade is missing only for want of memory.
  if (cascade == nullptr) return !builtIn_;
  return search_.PreparedFor(imageWidth_, imageHeight_) ||
         search_.Prepare(*cascade, kSearch, imageWidth_, imageHeight_, ProcessKernels());
}

int32_t FaceDetector::Detect() noexcept {
  if (image_.empty()) return -1;
  faces_.clear();
  if (Cascade() == nullptr) return 0;
  try {
    // OpenCL would be probed for on the first call of each thread; OpenCV's choice is per
    // thread, so it is made here, on the thread that searches.
    cv::ocl::setUseOpenCL(false);
    if (!PrepareSearch()) return 0;
    cv::cvtColor(image_, grey_, cv::COLOR_BGR2GRAY);
    search_.Find(grey_, storage_);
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
