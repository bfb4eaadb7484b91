#include "frame/FrameIntake.h"

#include <new>

#include "engine/AnalysisEngine.h"
#include "pixel/PixelKernels.h"
#include "tarnwick/PixelFormat.h"

namespace {

// Every code other than "RG32" is taken as YUY2.
int32_t BytesPerPixel(uint32_t fourcc) noexcept { return fourcc == kFourccRgb32 ? 4 : 2; }

// The converters read packed rows of whole pixels (whole macropixels for YUY2), so the
// visible rows must be exactly that long.
bool RowsHoldPixels(const FrameGeometry& g) noexcept {
  if (g.visibleWidth <= 0 || g.visibleHeight <= 0) return false;
  if (g.fourcc != kFourccRgb32 && g.visibleWidth % 2 != 0) return false;
  return int64_t{g.visibleRowLength} == int64_t{g.visibleWidth} * BytesPerPixel(g.fourcc);
}

// The engine takes its size and buffers once; a picture of another size must not be
// written into them.
bool EngineFits(const FrameGeometry& g, const CAnalysisEngine& engine) noexcept {
  if (engine.Width() != g.WorkingWidth() || engine.Height() != g.WorkingHeight()) return false;
  if (!engine.Prepared()) return false;
  return !g.halfSize || engine.RawFrameBuffer() != nullptr;
}

}  // namespace

uint8_t* FrameIntake::CompactionBuffer(std::size_t bytes) noexcept {
  if (bytes > compactionBytes_) {
    compaction_.reset(new (std::nothrow) uint8_t[bytes]);
    compactionBytes_ = compaction_ ? bytes : 0;
  }
  return compaction_.get();
}

HRESULT FrameIntake::Analyse(IMediaSample* sample, const FrameGeometry& geometry, CAnalysisEngine& engine,
                             REFERENCE_TIME& lastStart, REFERENCE_TIME& lastStop) noexcept {
  BYTE* buffer = nullptr;
  const HRESULT hr = sample->GetPointer(&buffer);
  if (FAILED(hr)) return hr;

  const int32_t rows = geometry.visibleHeight;
  const int32_t rowLength = geometry.visibleRowLength;
  const int32_t stride = geometry.inputStride;
  if (!RowsHoldPixels(geometry)) return E_INVALIDARG;
  if (PictureBytes(rows, stride, rowLength) > sample->GetActualDataLength()) return E_INVALIDARG;
  if (!EngineFits(geometry, engine)) return E_UNEXPECTED;

  const PixelKernelTable& kernels = PixelKernels();
  const uint8_t* source = buffer;
  if (stride != rowLength) {
    uint8_t* packed = CompactionBuffer(static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowLength));
    if (packed == nullptr) return E_OUTOFMEMORY;
    for (int32_t r = 0; r < rows; ++r) {
      kernels.CopyBytes(packed + static_cast<std::ptrdiff_t>(r) * rowLength,
                        buffer + static_cast<std::ptrdiff_t>(r) * stride, rowLength);
    }
    source = packed;
  }

  const bool rgb = geometry.fourcc == kFourccRgb32;
  const int32_t pixels = engine.Width() * engine.Height();
  const int32_t greyBytes = pixels * BytesPerPixel(geometry.fourcc);
  uint8_t* grey = engine.CurrentGrey();
  if (geometry.halfSize) {
    uint8_t* raw = engine.RawFrameBuffer();
    if (rgb) {
      kernels.DecimateRgb32(raw, source, geometry.visibleWidth, rows);
      kernels.Rgb32ToGrey(grey, raw, greyBytes);
    } else {
      kernels.DecimateYuy2(raw, source, geometry.visibleWidth, rows);
      kernels.Yuy2ToGrey(grey, raw, greyBytes);
    }
    engine.AnalyzeFrame();
  } else {
    // The frame is read where it lies; the engine's raw-frame pointer is lent to it for
    // the analysis only.
    const uint8_t* ownRawFrame = engine.RawFrame();
    engine.SetRawFrame(source);
    if (rgb) {
      kernels.Rgb32ToGrey(grey, source, greyBytes);
    } else {
      kernels.Yuy2ToGrey(grey, source, greyBytes);
    }
    engine.AnalyzeFrame();
    engine.SetRawFrame(ownRawFrame);
  }

  sample->GetTime(&lastStart, &lastStop);
  return S_OK;
}
