#include "faces/CascadeSearch.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "faces/CascadeWindow.h"
#include "faces/WindowGrouping.h"

namespace {

// Windows whose edges lie within a fifth of their size of each other are one object.
constexpr double kGroupingEps = 0.2;

// The kernels read whole groups of windows, up to kCascadeLanes past a row's end, and their
// corners lie up to a window below: the planes have a row and a few ints to spare.
std::size_t PlaneInts(cv::Size size) {
  return static_cast<std::size_t>(size.area()) + static_cast<std::size_t>(size.width) + 64;
}

// The scales at which the window fits the picture, the window's size at each rounded to
// whole pixels, leaving out those where it is smaller than the smallest object; when that
// leaves none, the one whose window comes closest to it.
std::vector<float> Scales(cv::Size picture, cv::Size window, double scaleFactor, cv::Size smallest) {
  std::vector<float> all;
  for (double factor = 1;; factor *= scaleFactor) {
    const cv::Size size(cvRound(window.width * factor), cvRound(window.height * factor));
    if (size.width > picture.width || size.height > picture.height) break;
    all.push_back(static_cast<float>(factor));
  }
  std::vector<float> scales;
  const auto sized = [&](float scale) {
    return cv::Size(cvRound(window.width * scale), cvRound(window.height * scale));
  };
  for (const float scale : all) {
    const cv::Size size = sized(scale);
    if (size.width > picture.width || size.height > picture.height) break;
    if (size.width < smallest.width || size.height < smallest.height) continue;
    scales.push_back(scale);
  }
  if (scales.empty() && !all.empty()) {
    const auto distance = [&](float scale) {
      const cv::Size size = sized(scale);
      return (smallest.width - size.width) * (smallest.width - size.width) +
             (smallest.height - size.height) * (smallest.height - size.height);
    };
    std::size_t closest = 0;
    for (std::size_t i = 1; i < all.size(); ++i) {
      if (distance(all[i]) < distance(all[closest])) closest = i;
    }
    scales.push_back(all[closest]);
  }
  return scales;
}

}  // namespace

bool CascadeSearch::Prepare(const HaarCascade& cascade, Settings settings, int32_t width,
                            int32_t height, const CascadeKernels& kernels) noexcept {
  prepared_ = false;
  try {
    layers_.clear();
    settings_ = settings;
    kernels_ = kernels;
    size_ = cv::Size(width, height);
    const cv::Size window(cascade.windowWidth, cascade.windowHeight);
    const std::vector<float> scales = Scales(size_, window, settings.scaleFactor, settings.smallest);
    if (scales.empty()) {
      prepared_ = true;
      return true;
    }

    // Rows of window positions are dealt out in stripes as many as the first layer's rows
    // have 32-position blocks; rows past the last whole stripe are not searched.
    const auto positions = [&](float scale) {
      const cv::Size shrunk(cvRound(width / scale), cvRound(height / scale));
      return cv::Size(std::max(shrunk.width + 1 - window.width, 0),
                      std::max(shrunk.height + 1 - window.height, 0));
    };
    const int32_t stripes = cvCeil(positions(scales[0]).width / 32.);

    std::size_t widestRow = 0;
    layers_.resize(scales.size());
    for (std::size_t i = 0; i < scales.size(); ++i) {
      Layer& layer = layers_[i];
      layer.scale = scales[i];
      layer.step = layer.scale >= 2 ? 1 : 2;
      layer.size = cv::Size(cvRound(width / layer.scale), cvRound(height / layer.scale));
      layer.window = cv::Size(cvRound(window.width * layer.scale), cvRound(window.height * layer.scale));
      const cv::Size working = positions(layer.scale);
      const int32_t stripeRows =
          std::max((working.height / layer.step + stripes - 1) / stripes, 1) * layer.step;
      layer.rowEnd = std::min(stripes * stripeRows, working.height);
      layer.columns = (working.width + layer.step - 1) / layer.step;
      widestRow = std::max<std::size_t>(widestRow, layer.columns);

      const cv::Size integral(layer.size.width + 1, layer.size.height + 1);
      layer.layout = {integral.width, layer.step == 2, (integral.width + 1) / 2};
      CompileCascadePlan(cascade, layer.layout, layer.plan);
      if (layer.size != size_) layer.shrunk.create(layer.size, CV_8UC1);
      const std::size_t ints = layer.step == 2 ? static_cast<std::size_t>(integral.area())
                                               : PlaneInts(integral);
      layer.sumStorage.assign(ints, 0);
      layer.squareStorage.assign(ints, 0);
      layer.sum = cv::Mat(integral, CV_32SC1, layer.sumStorage.data());
      layer.squares = cv::Mat(integral, CV_32SC1, layer.squareStorage.data());
      if (layer.step == 2) {
        layer.sumPlane.assign(PlaneInts(integral), 0);
        layer.squarePlane.assign(PlaneInts(integral), 0);
      }
    }
    passed_.assign(widestRow + kCascadeLanes, 0);
    factors_.assign(widestRow + kCascadeLanes, 0.0f);
    windows_.reserve(1024);
    prepared_ = true;
  } catch (...) {
    layers_.clear();
  }
  return prepared_;
}

void CascadeSearch::Integrate(const cv::Mat& picture, Layer& layer) {
  cv::integral(picture, layer.sum, layer.squares, cv::noArray(), CV_32S, CV_32S);
  if (layer.step != 2) return;
  const int32_t width = layer.sum.cols;
  const int32_t even = layer.layout.evenColumns;
  for (int32_t y = 0; y < layer.sum.rows; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * layer.layout.stride;
    for (const auto& [from, to] : {std::pair{&layer.sum, &layer.sumPlane}, {&layer.squares, &layer.squarePlane}}) {
      const int32_t* in = from->ptr<int32_t>(y);
      int32_t* out = to->data() + start;
      for (int32_t x = 0; x < even; ++x) out[x] = in[2 * x];
      for (int32_t x = 0; x < width - even; ++x) out[even + x] = in[2 * x + 1];
    }
  }
}

void CascadeSearch::SearchLayer(const Layer& layer) {
  const bool interleaved = layer.step == 2;
  const int32_t* sum = interleaved ? layer.sumPlane.data() : layer.sumStorage.data();
  const int32_t* squares = interleaved ? layer.squarePlane.data() : layer.squareStorage.data();
  for (int32_t y = 0; y < layer.rowEnd; y += layer.step) {
    const std::size_t rowStart = static_cast<std::size_t>(y) * layer.layout.stride;
    const CascadeRow row{sum + rowStart, squares + rowStart, layer.columns};
    kernels_.firstStage(row, layer.plan, passed_.data(), factors_.data());
    // A window rejected by the first stage spares the search its right-hand neighbour. Of a
    // run of such windows, every other one is therefore looked at, starting with the run's
    // first; the window after the run is spared when the run is of odd length.
    int32_t run = 0;
    for (int32_t i = 0; i < layer.columns; ++i) {
      uint8_t& passed = passed_[i];
      if (passed == 0) {
        ++run;
        continue;
      }
      if (run % 2 == 1 || passed == kTooEven) passed = 0;
      run = 0;
    }
    kernels_.laterStages(row, layer.plan, 1, passed_.data(), factors_.data());
    for (int32_t i = 0; i < layer.columns; ++i) {
      if (passed_[i] != 1) continue;
      const int32_t x = i * layer.step;
      windows_.emplace_back(cvRound(x * layer.scale), cvRound(y * layer.scale), layer.window.width,
                            layer.window.height);
    }
  }
}

void CascadeSearch::Find(const cv::Mat& grey, std::vector<cv::Rect>& objects) {
  objects.clear();
  windows_.clear();
  if (!prepared_ || grey.size() != size_ || grey.type() != CV_8UC1) return;
  for (Layer& layer : layers_) {
    const bool shrink = !layer.shrunk.empty();
    if (shrink) {
      cv::resize(grey, layer.shrunk, layer.size, 1. / layer.scale, 1. / layer.scale,
                 cv::INTER_LINEAR_EXACT);
    }
    Integrate(shrink ? layer.shrunk : grey, layer);
    SearchLayer(layer);
  }
  GroupWindows(windows_, settings_.minNeighbours, kGroupingEps);
  ClipToPicture(windows_, size_);
  objects.assign(windows_.begin(), windows_.end());
}
