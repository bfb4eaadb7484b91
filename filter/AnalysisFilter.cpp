/*
 * Connects video input to the analysis engine and sends an occasional picture downstream.
 * Connecting the input fills geometry_ and sizes the engine; connecting the output adds its row
 * length and the flip flag, which depend on both types. Receive then runs each sample through
 * Transform, which updates the strides and hands the sample to the engine, and decides whether to
 * deliver a preview. The engine, the options and the last sample times live in the
 * CControlInterface base, so the host's calls and the stream work on the same state.
 */
#include "filter/AnalysisFilter.h"

#include <cstdlib>
#include <new>

#include "filter/VideoTypes.h"
#include "filter/base/MediaType.h"
#include "filter/base/PosPassThru.h"
#include "frame/PreviewCopy.h"
#include "platform/ComPtr.h"
#include "platform/Platform.h"
#include "tarnwick/ClassIds.h"

namespace {

// One input picture in this many is shown while the Preview option is on.
constexpr uint32_t kPreviewInterval = 30;
// Buffer size asked for when the input type has no fixed sample size.
constexpr LONG kVariableSampleBytes = 100000;

// The picture geometry of a connected type; used to keep reconnections to what the
// engine was sized for.
bool SameWorkingPicture(const FrameGeometry& g, const CAnalysisEngine& engine) {
  // Compares the working size, the one the engine was given, and the pixel format. Row lengths are
  // left out, since they may change between samples anyway.
  return g.WorkingWidth() == engine.Width() && g.WorkingHeight() == engine.Height() &&
         g.fourcc == engine.PixelFormat();
}

}  // namespace

CUnknown* WINAPI CAnalysisFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  auto* filter = new (std::nothrow) CAnalysisFilter(outer);
  // The constructor cannot report a failure, so its products are checked here. The other methods
  // use engine_ without a null test and rely on this.
  if (filter == nullptr || !filter->engine_ || filter->InputPin() == nullptr || filter->OutputPin() == nullptr) {
    delete filter;
    if (result != nullptr) *result = E_OUTOFMEMORY;
    return nullptr;
  }
  return filter;
}

CAnalysisFilter::CAnalysisFilter(LPUNKNOWN outer) : CTransformFilter(nullptr, outer, CLSID_AnalysisFilter) {}

// position_ is a plain owning pointer, null if no position interface was requested.
CAnalysisFilter::~CAnalysisFilter() { delete position_; }

STDMETHODIMP CAnalysisFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Both control identifiers get the same interface pointer. The cast matters because each base
  // class has its own address within the object.
  if (iid == IID_IAnalysisControl || iid == IID_IAnalysisControl2) {
    return GetInterface(static_cast<IAnalysisControl*>(this), object);
  }
  if (iid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
  if (iid == IID_IMediaPosition || iid == IID_IMediaSeeking) {
    if (position_ == nullptr) {
      HRESULT hr = S_OK;
      // The filter's owner is passed as the outer object, so the helper shares the filter's
      // identity.
      position_ = new (std::nothrow) CPosPassThru(nullptr, GetOwner(), &hr, m_pInput);
      if (position_ == nullptr) return E_OUTOFMEMORY;
      if (FAILED(hr)) {
        // The failed helper is removed, so a later request tries again instead of using it.
        delete position_;
        position_ = nullptr;
        return hr;
      }
    }
    // The non-delegating call makes the helper answer for itself; the delegating one would go to
    // the owner and come back here.
    return position_->NonDelegatingQueryInterface(iid, object);
  }
  return CTransformFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT CAnalysisFilter::CheckInputType(const CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  const HRESULT hr = CheckVideoType(*type);
  if (FAILED(hr)) return hr;
  // The engine takes its size and buffers once; later connections must match them.
  if (engine_->Width() != -1) {
    FrameGeometry g;
    ReadInputGeometry(*type, g);
    if (!SameWorkingPicture(g, *engine_)) return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT CAnalysisFilter::CheckTransform(const CMediaType* input, const CMediaType* output) {
  if (input == nullptr || output == nullptr) return E_POINTER;
  if (FAILED(CheckVideoType(*input)) || FAILED(CheckVideoType(*output))) return VFW_E_TYPE_NOT_ACCEPTED;
  // The preview copy writes input rows into output rows, so both must hold the same picture.
  FrameGeometry in;
  FrameGeometry out;
  ReadInputGeometry(*input, in);
  // The output type goes through the same reader as the input, which makes the two geometries
  // comparable. Strides are not compared, so the buffers may pad their rows differently.
  ReadInputGeometry(*output, out);
  if (input->subtype != output->subtype || in.visibleWidth != out.visibleWidth ||
      in.visibleHeight != out.visibleHeight || in.visibleRowLength != out.visibleRowLength) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT CAnalysisFilter::GetMediaType(int position, CMediaType* type) {
  if (!m_pInput->IsConnected()) return E_UNEXPECTED;
  if (position < 0) return E_INVALIDARG;
  // One type is offered, the input's own. This success code ends the enumeration.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  if (type == nullptr) return E_POINTER;
  return type->Set(m_pInput->CurrentMediaType());
}

HRESULT CAnalysisFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (allocator == nullptr || request == nullptr) return E_POINTER;
  if (!m_pInput->IsConnected()) return E_UNEXPECTED;

  const CMediaType& input = m_pInput->CurrentMediaType();
  // Receive asks for one output sample at a time.
  request->cBuffers = 1;
  request->cbBuffer = input.bFixedSizeSamples ? static_cast<LONG>(input.lSampleSize) : kVariableSampleBytes;
  // A preview buffer must hold the whole picture, whatever the type says of its samples.
  if (const BITMAPINFOHEADER* header = BitmapHeader(input)) {
    // The height is negative for top-down pictures, hence abs. Rows of 1920 bytes and a height of
    // -480 give 921600 bytes, well above kVariableSampleBytes. The product is formed in 64 bits so
    // that it cannot overflow before the comparison.
    const int64_t picture = int64_t{BitmapStride(*header)} * std::abs(header->biHeight);
    if (request->cbBuffer < picture) request->cbBuffer = static_cast<LONG>(picture);
  }

  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed and still grant less than was asked, so the actual values decide.
  if (actual.cBuffers < request->cBuffers || actual.cbBuffer < request->cbBuffer) return E_FAIL;
  return S_OK;
}

HRESULT CAnalysisFilter::CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) {
  if (direction == PINDIR_INPUT) {
    ReadInputGeometry(m_pInput->CurrentMediaType(), geometry_);
    // Format and size must be set before Prepare, which makes the buffers for them.
    engine_->SetPixelFormat(geometry_.fourcc);
    engine_->SetFrameSize(geometry_.WorkingWidth(), geometry_.WorkingHeight());
    // Without its working buffers the engine could analyse no sample of this connection.
    if (!engine_->Prepare()) return E_OUTOFMEMORY;
  } else if (direction == PINDIR_OUTPUT) {
    const BITMAPINFOHEADER* input = BitmapHeader(m_pInput->CurrentMediaType());
    const BITMAPINFOHEADER* output = BitmapHeader(m_pOutput->CurrentMediaType());
    // When either header is missing, the output stride and flip flag keep their earlier values.
    if (input != nullptr && output != nullptr) {
      geometry_.outputStride = BitmapStride(*output);
      const bool flip = FlipFlag(*input, *output);
      // The flag is kept twice: in the options for the preview copy, and in the engine for the
      // analysis.
      SetFlip(flip);
      engine_->SetBottomUp(flip);
    }
  }
  return S_OK;
}

HRESULT CAnalysisFilter::Transform(IMediaSample* input, IMediaSample* output) {
  // A type carried by a sample changes the buffer's row length from that sample on; one
  // whose rows cannot hold the visible picture is not taken.
  const auto adoptStride = [this](IMediaSample* sample, int32_t& stride) {
    AM_MEDIA_TYPE* type = nullptr;
    // S_FALSE, meaning no type change, is also a success code, so the test is for S_OK itself.
    if (sample->GetMediaType(&type) != S_OK || type == nullptr) return;
    if (SUCCEEDED(CheckVideoType(*type))) {
      const int32_t changed = BitmapStride(*BitmapHeader(*type));
      // With a visible row of 1920 bytes, a stride of 2048 is adopted and one of 1280 is ignored.
      if (changed >= geometry_.visibleRowLength) stride = changed;
    }
    // GetMediaType gives the caller its own copy of the type, to be freed even when the stride was
    // not adopted.
    DeleteMediaType(type);
  };
  // The strides are stored in geometry_, so they hold for later samples that carry no type. They
  // must be current before the sample is analysed or copied.
  adoptStride(input, geometry_.inputStride);
  if (output != nullptr) adoptStride(output, geometry_.outputStride);

  // The result is dropped so that one sample that cannot be analysed does not stop the stream.
  AnalyseSample(input);
  return S_OK;
}

HRESULT CAnalysisFilter::AnalyseSample(IMediaSample* sample) {
  // GetPosition reports lastSampleStop_ to the host.
  return intake_.Analyse(sample, geometry_, *engine_, lastSampleStart_, lastSampleStop_);
}

HRESULT CAnalysisFilter::CopyPreviewFrame(IMediaSample* input, IMediaSample* output) {
  // The flip flag comes from the output connection, unless the host has since written both option
  // bytes through SetOptions.
  return FillPreviewSample(input, output, geometry_, FlipOn());
}

HRESULT CAnalysisFilter::Receive(IMediaSample* sample) {
  ComPtr<IMediaSample> output;
  // An output sample is obtained for every input, preview or not, so a failure here returns before
  // the picture is analysed or counted.
  HRESULT hr = InitializeOutputSample(sample, output.Put());
  if (FAILED(hr)) return hr;

  Transform(sample, output.Get());
  // Pictures 0, 30, 60 and so on are shown. The counter also runs while the option is off, so a
  // preview switched on at picture 31 first appears at 60.
  if (PreviewOn() && frameCounter_ % kPreviewInterval == 0) {
    CopyPreviewFrame(sample, output.Get());
    // A delivery failure is returned to the caller, but only after the sample has been counted.
    hr = m_pOutput->Deliver(output.Get());
  } else {
    hr = S_OK;
  }
  // Pictures withheld from the preview are not to be taken for skipped samples.
  m_bSampleSkipped = FALSE;
  ++frameCounter_;
  return hr;
}

HRESULT CAnalysisFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  // The reported position starts again from zero; frameCounter_ runs on, so the preview rhythm is
  // unaffected.
  lastSampleStart_ = 0;
  lastSampleStop_ = 0;
  return CTransformFilter::NewSegment(start, stop, rate);
}

STDMETHODIMP CAnalysisFilter::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  pages->cElems = 1;
  // The caller frees the array with CoTaskMemFree, so it must come from the COM task allocator.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (pages->pElems == nullptr) return E_OUTOFMEMORY;
  pages->pElems[0] = CLSID_AnalysisPropertyPage;
  return S_OK;
}
