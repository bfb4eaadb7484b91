#include "host/FfmpegSource.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <new>
#include <optional>

#include "host/FilterModule.h"
#include "host/FrameConverter.h"
#include "host/PictureSamples.h"
#include "tarnwick/PixelFormat.h"

namespace {

// Samples in flight: one being analysed, one held by each conversion thread, and two
// converted ahead, so that the analysis never waits while conversions run.
constexpr LONG kSamplesBesideConversions = 3;
// Decoded pictures waiting for a conversion thread, beyond those being converted.
constexpr std::size_t kPicturesAhead = 2;

// The scaler's vector code stores whole steps of up to 16 pixels of 4 bytes, so when the
// width is not a multiple of its step it writes up to 64 bytes past the last row. Buffers
// keep that room beyond the picture; samples still report the picture's length.
constexpr LONG kScalerOverrun = 64;

}  // namespace

// The filter.

CFfmpegSource::CFfmpegSource(PictureFormat format, int threads)
    : CBaseFilter("lumetra file source", nullptr, &lock_, CLSID_LumetraFileSource),
      format_(format),
      threads_(std::max(1, threads)) {}

CFfmpegSource::~CFfmpegSource() = default;

CFfmpegSource* CFfmpegSource::Create(const std::string& path, PictureFormat format, int threads,
                                     std::string& error) {
  CFfmpegSource* source = new (std::nothrow) CFfmpegSource(format, threads);
  if (source == nullptr) {
    error = kOutOfMemory;
    return nullptr;
  }
  source->NonDelegatingAddRef();
  if (!source->decoder_.Open(path, 0)) {
    error = source->decoder_.Error();
    source->NonDelegatingRelease();
    return nullptr;
  }
  // YUY2 holds whole pixel pairs.
  const VideoStreamInfo& info = source->decoder_.Info();
  source->width_ = format.fourcc == kFourccYuy2 ? info.width & ~1 : info.width;
  source->height_ = info.height;
  HRESULT hr = S_OK;
  source->pin_.reset(new (std::nothrow) CFfmpegSourcePin(source, &source->lock_, &hr));
  if (source->pin_ == nullptr || FAILED(hr) || source->width_ <= 0) {
    error = source->width_ <= 0 ? "the picture is too narrow" : kOutOfMemory;
    source->NonDelegatingRelease();
    return nullptr;
  }
  return source;
}

CBasePin* CFfmpegSource::GetPin(int n) { return n == 0 ? pin_.get() : nullptr; }

// Its pin: connection.

CFfmpegSourcePin::CFfmpegSourcePin(CFfmpegSource* filter, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin("lumetra file source output", filter, lock, phr, u"Output"),
      CSourceSeeking(&positions),
      source_(filter),
      decoded_(kPicturesAhead),
      converted_(static_cast<std::size_t>(filter->ConversionThreads() + kSamplesBesideConversions)) {
  // Without a known length the stream runs to the end of the file.
  m_rtDuration = filter->Info().duration;
  m_rtStop = m_rtDuration > 0 ? m_rtDuration : INT64_MAX;
}

CFfmpegSourcePin::~CFfmpegSourcePin() { StopThreads(); }

STDMETHODIMP CFfmpegSourcePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, object);
}

HRESULT CFfmpegSourcePin::GetMediaType(int position, CMediaType* type) {
  return OfferPictureType(Type(), position, type);
}

HRESULT CFfmpegSourcePin::CheckMediaType(const CMediaType* type) {
  return CheckPictureType(Type(), type);
}

PictureType CFfmpegSourcePin::Type() const {
  return {source_->Format(), source_->Width(), source_->Height(), source_->Info().frameRate};
}

HRESULT CFfmpegSourcePin::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* properties) {
  return AgreeBuffers(allocator, properties,
                      source_->ConversionThreads() + kSamplesBesideConversions,
                      static_cast<LONG>(m_mt.GetSampleSize()) + kScalerOverrun);
}

// Its pin: streaming.

HRESULT CFfmpegSourcePin::Active() {
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  const std::lock_guard<std::mutex> hold(threadsLock_);
  try {
    while (static_cast<int>(converters_.size()) < source_->ConversionThreads()) {
      converters_.push_back(
          std::make_unique<FrameConverter>(source_->Width(), source_->Height(), source_->Format()));
    }
    converting_.reserve(converters_.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  active_ = true;
  StartThreads();
  return S_OK;
}

HRESULT CFfmpegSourcePin::Inactive() {
  {
    const std::lock_guard<std::mutex> hold(threadsLock_);
    active_ = false;
    StopThreads();
  }
  return CBaseOutputPin::Inactive();
}

HRESULT CFfmpegSourcePin::ChangeStart() {
  const std::lock_guard<std::mutex> hold(threadsLock_);
  if (!active_) return S_OK;
  DeliverBeginFlush();
  StopThreads();
  DeliverEndFlush();
  StartThreads();
  return S_OK;
}

HRESULT CFfmpegSourcePin::ChangeStop() { return S_OK; }

HRESULT CFfmpegSourcePin::ChangeRate() {
  const CAutoLock hold(CSourceSeeking::m_pLock);
  if (m_dRateSeeking == 1.0) return S_OK;
  m_dRateSeeking = 1.0;
  return E_INVALIDARG;
}

std::string CFfmpegSourcePin::Failure() const {
  const std::lock_guard<std::mutex> hold(failureLock_);
  if (failureReason_ == nullptr) return "";
  const bool plain = failure_ == E_OUTOFMEMORY || failure_ == E_FAIL;
  return plain ? failureReason_ : failureReason_ + (" (" + HresultText(failure_) + ")");
}

void CFfmpegSourcePin::Fail(HRESULT code, const char* reason) {
  {
    const std::lock_guard<std::mutex> hold(failureLock_);
    if (FAILED(failure_)) return;
    failure_ = code;
    failureReason_ = reason;
  }
  // Every stage stops; what was converted but not delivered is given back.
  decoded_.Close();
  converted_.Close();
}

void CFfmpegSourcePin::FreeFrame::operator()(AVFrame* frame) const { av_frame_free(&frame); }

void CFfmpegSourcePin::StartThreads() {
  {
    const CAutoLock hold(CSourceSeeking::m_pLock);
    start_ = m_rtStart;
    stop_ = m_rtDuration > 0 && m_rtStop >= m_rtDuration ? INT64_MAX : m_rtStop;
  }
  stopping_ = false;
  failure_ = S_OK;
  failureReason_ = nullptr;
  delivered_ = 0;
  deliveredTimes_.clear();
  deliveredEnd_ = 0;
  decoded_.Restart();
  converted_.Restart();
  // The streaming thread comes first: without it nothing is delivered. It waits at the
  // gate until it knows whether the other stages have threads of their own. Under a thread
  // limit the decoder's own threads, started when it opened, give way to it.
  std::unique_lock<std::mutex> gate(startGate_);
  if (!StartStreaming() && !(source_->Decoder().DecodeOnCallersThread() && StartStreaming())) {
    Fail(E_OUTOFMEMORY, "cannot start a thread");
    source_->NotifyEvent(EC_ERRORABORT, E_OUTOFMEMORY, 0);
    return;
  }
  // A stage without a thread leaves its work to the streaming thread: the conversion
  // threads that start share the conversions, and without any of them, or without the
  // decoding thread, the streaming thread decodes and converts itself. The decoding thread
  // starts last, so that nothing has been decoded when it cannot.
  inline_ = !StartPipeline();
  if (inline_) StopPipeline();
}

bool CFfmpegSourcePin::StartStreaming() {
  try {
    streaming_ = std::thread(&CFfmpegSourcePin::StreamLoop, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool CFfmpegSourcePin::StartPipeline() {
  try {
    for (const std::unique_ptr<FrameConverter>& converter : converters_) {
      converting_.emplace_back(&CFfmpegSourcePin::ConvertLoop, this, converter.get());
    }
  } catch (const std::system_error&) {
    // Those that started do the work.
  }
  if (converting_.empty()) return false;
  try {
    decoding_ = std::thread(&CFfmpegSourcePin::DecodeLoop, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CFfmpegSourcePin::StopThreads() {
  stopping_ = true;
  // Closing gives back the converted samples, so that a conversion thread waiting for a
  // free sample gets one and sees the stop.
  decoded_.Close();
  converted_.Close();
  if (streaming_.joinable()) streaming_.join();
  StopPipeline();
}

void CFfmpegSourcePin::StopPipeline() {
  decoded_.Close();
  converted_.Close();
  for (std::thread& thread : converting_) thread.join();
  converting_.clear();
  if (decoding_.joinable()) decoding_.join();
  decoded_.Restart();
  converted_.Restart();
}

bool CFfmpegSourcePin::Position() {
  // A freshly opened file is already where a stream from its start begins.
  const bool placed = decodedFrom_ == start_;
  decodedFrom_ = -1;
  seekFailed_ = !placed && !source_->Decoder().Seek(start_);
  return !seekFailed_;
}

bool CFfmpegSourcePin::NextPicture(DecodedPicture& picture) {
  DecodedFrame frame;
  const VideoDecoder::Status status = source_->Decoder().Next(frame);
  if (status == VideoDecoder::Status::kOutOfMemory) Fail(E_OUTOFMEMORY, kOutOfMemory);
  if (status != VideoDecoder::Status::kFrame) return false;
  if (frame.time >= stop_) {
    // The first frame of what may be asked for next, on an input that cannot seek back.
    source_->Decoder().Keep();
    return false;
  }
  // The decoder reuses its frame; the picture's buffers are shared, not copied.
  picture.picture.reset(av_frame_clone(frame.picture));
  if (picture.picture == nullptr) {
    Fail(E_OUTOFMEMORY, kOutOfMemory);
    return false;
  }
  picture.time = frame.time;
  picture.duration = frame.duration;
  return true;
}

ComPtr<IMediaSample> CFfmpegSourcePin::FreeSample() {
  ComPtr<IMediaSample> sample;
  const HRESULT hr = GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0);
  // Decommitted because the stream stops; anything else is a failure.
  if ((FAILED(hr) || !sample) && !stopping_) {
    Fail(hr == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_FAIL,
         hr == E_OUTOFMEMORY ? kOutOfMemory : "no sample to deliver a picture in");
  }
  if (FAILED(hr)) sample.Reset();
  return sample;
}

bool CFfmpegSourcePin::FillSample(IMediaSample* sample, const DecodedPicture& picture, bool first,
                                  FrameConverter& converter) {
  BYTE* buffer = nullptr;
  if (FAILED(sample->GetPointer(&buffer)) || !converter.Convert(picture.picture.get(), buffer)) {
    if (converter.OutOfMemory()) {
      Fail(E_OUTOFMEMORY, kOutOfMemory);
    } else {
      Fail(E_FAIL, "a picture cannot be converted");
    }
    return false;
  }
  REFERENCE_TIME start = picture.time - start_;
  REFERENCE_TIME end = start + std::max<int64_t>(picture.duration, 1);
  sample->SetTime(&start, &end);
  sample->SetActualDataLength(converter.ImageSize());
  sample->SetSyncPoint(TRUE);
  sample->SetDiscontinuity(first);
  return true;
}

HRESULT CFfmpegSourcePin::DeliverSample(IMediaSample* sample) {
  REFERENCE_TIME start = 0, end = 0;
  sample->GetTime(&start, &end);
  const HRESULT hr = Deliver(sample);
  if (hr != S_OK) return hr;
  try {
    deliveredTimes_.push_back(start + start_);
  } catch (const std::bad_alloc&) {
    Fail(E_OUTOFMEMORY, kOutOfMemory);
    return E_OUTOFMEMORY;
  }
  deliveredEnd_ = end + start_;
  delivered_.fetch_add(1, std::memory_order_relaxed);
  return S_OK;
}

void CFfmpegSourcePin::DecodeLoop() {
  int64_t decoded = 0;
  if (Position()) {
    for (DecodedPicture picture; NextPicture(picture); ++decoded) {
      if (!decoded_.Put(decoded, std::move(picture))) break;
    }
  }
  decoded_.End(decoded);
  converted_.End(decoded);
}

void CFfmpegSourcePin::ConvertLoop(FrameConverter* converter) {
  for (;;) {
    // The sample comes before the picture: pictures are then taken in order by threads
    // that hold what they need to finish them, so a later picture never keeps the last
    // free sample from an earlier one that the streaming thread waits for.
    ComPtr<IMediaSample> sample = FreeSample();
    if (!sample) return;
    std::optional<std::pair<int64_t, DecodedPicture>> next = decoded_.Take();
    if (!next) return;
    const auto& [number, picture] = *next;
    if (!FillSample(sample.Get(), picture, number == 0, *converter)) return;
    if (!converted_.Put(number, std::move(sample))) return;
  }
}

void CFfmpegSourcePin::StreamLoop() {
  { const std::lock_guard<std::mutex> gate(startGate_); }
  DeliverNewSegment(start_, stop_, 1.0);
  const HRESULT last = inline_ ? DecodeConvertAndDeliver() : DeliverConverted();
  // S_FALSE: downstream wants no more for now (a flush or a stop).
  if (last == S_FALSE || stopping_) return;
  // A failure means nothing more can reach it, which the graph must hear of.
  if (FAILED(last)) Fail(last, last == E_OUTOFMEMORY ? kOutOfMemory : "the filter refused a picture");
  HRESULT failure = S_OK;
  {
    const std::lock_guard<std::mutex> hold(failureLock_);
    failure = failure_;
  }
  // A stream cut short is an error, not an end: the graph must not take it for complete.
  if (FAILED(failure)) {
    source_->NotifyEvent(EC_ERRORABORT, failure, 0);
  } else {
    DeliverEndOfStream();
  }
}

HRESULT CFfmpegSourcePin::DeliverConverted() {
  while (std::optional<std::pair<int64_t, ComPtr<IMediaSample>>> next = converted_.Take()) {
    const HRESULT hr = DeliverSample(next->second.Get());
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

HRESULT CFfmpegSourcePin::DecodeConvertAndDeliver() {
  if (!Position()) return S_OK;
  for (int64_t number = 0; !stopping_; ++number) {
    ComPtr<IMediaSample> sample = FreeSample();
    DecodedPicture picture;
    if (!sample || !NextPicture(picture) ||
        !FillSample(sample.Get(), picture, number == 0, *converters_.front())) {
      break;
    }
    const HRESULT hr = DeliverSample(sample.Get());
    if (hr != S_OK) return hr;
  }
  return S_OK;
}
