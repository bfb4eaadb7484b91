/*
 * Fills the output in two independent stages: CopyRows moves the pixels, then FillPreviewSample
 * transfers length, times, flags and media type. CopyRows returns nothing, so its early exits
 * never stop the second stage. The media type is the one property that must be freed afterwards,
 * through FreeSampleMediaType.
 */
#include "frame/PreviewCopy.h"

#include "pixel/PixelKernels.h"
#include "platform/Com.h"

namespace {

// A media type handed out by IMediaSample::GetMediaType: the type and its format block
// are both task memory.
void FreeSampleMediaType(AM_MEDIA_TYPE* type) noexcept {
  if (type == nullptr) return;
  CoTaskMemFree(type->pbFormat);
  if (type->pUnk != nullptr) type->pUnk->Release();
  CoTaskMemFree(type);
}

void CopyRows(IMediaSample* input, IMediaSample* output, const FrameGeometry& g, bool flip) noexcept {
  BYTE* in = nullptr;
  BYTE* out = nullptr;
  if (FAILED(input->GetPointer(&in)) || FAILED(output->GetPointer(&out))) return;

  const int32_t rows = g.visibleHeight;
  const int32_t rowLength = g.visibleRowLength;
  if (rows <= 0 || rowLength <= 0) return;
  // Neither row may be read or written past its sample's buffer.
  if (PictureBytes(rows, g.inputStride, rowLength) > input->GetActualDataLength() ||
      PictureBytes(rows, g.outputStride, rowLength) > output->GetSize()) {
    return;
  }

  const std::ptrdiff_t inStride = g.inputStride;
  // Flipped, reading starts at the last row and walks back: 3 rows at stride 8 are read from
  // offsets 16, 8 and 0, while the output is written forwards.
  const BYTE* source = flip ? in + (rows - 1) * inStride : in;
  const std::ptrdiff_t step = flip ? -inStride : inStride;
  const CopyBytesFn copy = PixelKernels().CopyBytes;
  for (int32_t r = 0; r < rows; ++r) {
    copy(out + r * std::ptrdiff_t{g.outputStride}, source, rowLength);
    source += step;
  }
}

}  // namespace

HRESULT FillPreviewSample(IMediaSample* input, IMediaSample* output, const FrameGeometry& geometry,
                          bool flip) noexcept {
  CopyRows(input, output, geometry, flip);

  output->SetActualDataLength(input->GetActualDataLength());

  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  if (input->GetTime(&start, &stop) == S_OK) output->SetTime(&start, &stop);
  LONGLONG mediaStart = 0;
  LONGLONG mediaStop = 0;
  if (input->GetMediaTime(&mediaStart, &mediaStop) == S_OK) output->SetMediaTime(&mediaStart, &mediaStop);

  // S_OK is 0, so the result has to be compared; passed on as a BOOL it would mean the opposite.
  output->SetSyncPoint(input->IsSyncPoint() == S_OK);

  AM_MEDIA_TYPE* type = nullptr;
  // Anything but S_OK counts as no type: null is passed on and the free below does nothing.
  if (input->GetMediaType(&type) != S_OK) type = nullptr;
  output->SetMediaType(type);
  FreeSampleMediaType(type);

  output->SetPreroll(input->IsPreroll() == S_OK);
  output->SetDiscontinuity(input->IsDiscontinuity() == S_OK);
  return S_OK;
}
