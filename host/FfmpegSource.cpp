#include "host/FfmpegSource.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <new>

#include "engine/PixelFormat.h"
#include "host/FrameConverter.h"
#include "platform/MediaGuids.h"
#include "platform/VideoFormats.h"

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

void FillVideoType(CMediaType& type, uint32_t fourcc, int32_t width, int32_t height,
                   double frameRate) {
  const bool rgb = fourcc == kFourccRgb32;
  const WORD bits = rgb ? 32 : 16;
  const DWORD imageSize = static_cast<DWORD>(width) * height * (bits / 8);
  type.SetType(&MEDIATYPE_Video);
  type.SetSubtype(rgb ? &MEDIASUBTYPE_RGB32 : &MEDIASUBTYPE_YUY2);
  type.SetFormatType(&FORMAT_VideoInfo);
  type.SetSampleSize(imageSize);
  type.SetTemporalCompression(FALSE);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (info == nullptr) return;
  std::memset(info, 0, sizeof *info);
  info->rcSource = {0, 0, width, height};
  info->rcTarget = info->rcSource;
  info->AvgTimePerFrame = frameRate > 0.0 ? static_cast<REFERENCE_TIME>(1e7 / frameRate + 0.5) : 0;
  BITMAPINFOHEADER& bitmap = info->bmiHeader;
  bitmap.biSize = sizeof(BITMAPINFOHEADER);
  bitmap.biWidth = width;
  // RGB rows are stored bottom-up unless the height is negative; YUY2 is top-down always.
  bitmap.biHeight = rgb ? -height : height;
  bitmap.biPlanes = 1;
  bitmap.biBitCount = bits;
  bitmap.biCompression = rgb ? BI_RGB : kFourccYuy2;
  bitmap.biSizeImage = imageSize;
}

}  // namespace

// The filter.

CFfmpegSource::CFfmpegSource(uint32_t fourcc, int threads)
    : CBaseFilter("lumetra file source", nullptr, &lock_, CLSID_LumetraFileSource),
      fourcc_(fourcc),
      threads_(std::max(1, threads)) {}

CFfmpegSource::~CFfmpegSource() = default;

CFfmpegSource* CFfmpegSource::Create(const std::string& path, uint32_t fourcc, int threads,
                                     std::string& error) {
  CFfmpegSource* source = new (std::nothrow) CFfmpegSource(fourcc, threads);
  if (source == nullptr) {
    error = "out of memory";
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
  source->width_ = fourcc == kFourccYuy2 ? info.width & ~1 : info.width;
  source->height_ = info.height;
  HRESULT hr = S_OK;
  source->pin_.reset(new (std::nothrow) CFfmpegSourcePin(source, &source->lock_, &hr));
  if (source->pin_ == nullptr || FAILED(hr) || source->width_ <= 0) {
    error = source->width_ <= 0 ? "the picture is too narrow" : "out of memory";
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
      source_(filter) {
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
  if (type == nullptr) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  FillVideoType(*type, source_->Fourcc(), source_->Width(), source_->Height(),
                source_->Info().frameRate);
  return type->Format() != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFfmpegSourcePin::CheckMediaType(const CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  CMediaType ours;
  if (FAILED(GetMediaType(0, &ours))) return E_OUTOFMEMORY;
  return *type == ours ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFfmpegSourcePin::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* properties) {
  if (allocator == nullptr || properties == nullptr) return E_POINTER;
  const LONG size = static_cast<LONG>(m_mt.GetSampleSize()) + kScalerOverrun;
  properties->cBuffers =
      std::max<LONG>(properties->cBuffers, source_->ConversionThreads() + kSamplesBesideConversions);
  properties->cbBuffer = std::max(properties->cbBuffer, size);
  if (properties->cbAlign <= 0) properties->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(properties, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < size || actual.cBuffers < 1 ? E_FAIL : S_OK;
}

// Its pin: streaming.

HRESULT CFfmpegSourcePin::Active() {
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  const std::lock_guard<std::mutex> hold(threadsLock_);
  while (static_cast<int>(converters_.size()) < source_->ConversionThreads()) {
    FrameConverter* converter =
        new (std::nothrow) FrameConverter(source_->Width(), source_->Height(), source_->Fourcc());
    if (converter == nullptr) return E_OUTOFMEMORY;
    converters_.emplace_back(converter);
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

void CFfmpegSourcePin::StartThreads() {
  {
    const CAutoLock hold(CSourceSeeking::m_pLock);
    start_ = m_rtStart;
    stop_ = m_rtStop;
  }
  stopping_ = false;
  decodingDone_ = false;
  taken_ = 0;
  delivering_ = 0;
  end_ = INT64_MAX;
  failed_ = false;
  delivered_ = 0;
  deliveredTimes_.clear();
  try {
    decoding_ = std::thread(&CFfmpegSourcePin::DecodeLoop, this);
    for (const std::unique_ptr<FrameConverter>& converter : converters_) {
      converting_.emplace_back(&CFfmpegSourcePin::ConvertLoop, this, converter.get());
    }
    streaming_ = std::thread(&CFfmpegSourcePin::StreamLoop, this);
  } catch (const std::exception&) {
    // Without every thread nothing is delivered; what started is stopped again.
    StopThreads();
    source_->NotifyEvent(EC_ERRORABORT, E_OUTOFMEMORY, 0);
  }
}

void CFfmpegSourcePin::StopThreads() {
  {
    const std::lock_guard<std::mutex> hold(queueLock_);
    stopping_ = true;
  }
  pictureTaken_.notify_all();
  pictureQueued_.notify_all();
  sampleQueued_.notify_all();
  const auto releaseQueued = [this] {
    const std::lock_guard<std::mutex> hold(queueLock_);
    for (IMediaSample* sample : converted_) {
      if (sample != nullptr) sample->Release();
    }
    converted_.clear();
    for (DecodedPicture& picture : decoded_) av_frame_free(&picture.picture);
    decoded_.clear();
  };
  // The streaming thread goes first: converted samples it leaves are released, so that a
  // conversion thread waiting for a free sample gets one and sees the stop.
  if (streaming_.joinable()) streaming_.join();
  releaseQueued();
  for (std::thread& thread : converting_) thread.join();
  converting_.clear();
  if (decoding_.joinable()) decoding_.join();
  releaseQueued();
}

void CFfmpegSourcePin::EndAt(int64_t number) {
  end_ = std::min(end_, number);
  pictureTaken_.notify_all();
  pictureQueued_.notify_all();
  sampleQueued_.notify_all();
}

void CFfmpegSourcePin::DecodeLoop() {
  int64_t decoded = 0;
  try {
    // A freshly opened file is already where a stream from its start begins.
    const bool placed = decodedFrom_ == start_;
    decodedFrom_ = -1;
    seekFailed_ = !placed && !source_->Decoder().Seek(start_);
    while (!stopping_ && !failed_ && !seekFailed_) {
      DecodedFrame frame;
      if (source_->Decoder().Next(frame) != VideoDecoder::Status::Frame || frame.time >= stop_) {
        break;
      }
      // The decoder reuses its frame; the picture's buffers are shared, not copied.
      DecodedPicture picture{av_frame_clone(frame.picture), frame.time, frame.duration};
      if (picture.picture == nullptr) throw std::bad_alloc();
      std::unique_lock<std::mutex> hold(queueLock_);
      pictureTaken_.wait(hold, [&] { return stopping_ || failed_ || decoded_.size() < kPicturesAhead; });
      if (stopping_ || failed_) {
        av_frame_free(&picture.picture);
        break;
      }
      try {
        decoded_.push_back(picture);
      } catch (const std::bad_alloc&) {
        av_frame_free(&picture.picture);
        throw;
      }
      ++decoded;
      pictureQueued_.notify_one();
    }
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  const std::lock_guard<std::mutex> hold(queueLock_);
  decodingDone_ = true;
  EndAt(decoded);
}

bool CFfmpegSourcePin::FillSample(IMediaSample* sample, const DecodedPicture& picture, bool first,
                                  FrameConverter& converter) {
  BYTE* buffer = nullptr;
  if (FAILED(sample->GetPointer(&buffer)) || !converter.Convert(picture.picture, buffer)) {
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

void CFfmpegSourcePin::ConvertLoop(FrameConverter* converter) {
  for (;;) {
    // The sample comes before the picture: pictures are then taken in order by threads
    // that hold what they need to finish them, so a later picture never keeps the last
    // free sample from an earlier one that the streaming thread waits for.
    IMediaSample* sample = nullptr;
    const HRESULT got = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    DecodedPicture picture{};
    int64_t number = 0;
    {
      std::unique_lock<std::mutex> hold(queueLock_);
      if (FAILED(got) || sample == nullptr) {
        // Decommitted because the stream stops; anything else is a failure.
        if (!stopping_) {
          failed_ = true;
          EndAt(taken_);
        }
        return;
      }
      pictureQueued_.wait(hold, [&] {
        return stopping_ || !decoded_.empty() || decodingDone_ || taken_ >= end_;
      });
      if (stopping_ || decoded_.empty() || taken_ >= end_) {
        sample->Release();
        return;
      }
      picture = decoded_.front();
      decoded_.pop_front();
      number = taken_++;
      pictureTaken_.notify_one();
    }
    const bool filled = FillSample(sample, picture, number == 0, *converter);
    av_frame_free(&picture.picture);
    const std::lock_guard<std::mutex> hold(queueLock_);
    bool queued = false;
    if (filled && !stopping_) {
      try {
        const auto slot = static_cast<std::size_t>(number - delivering_);
        if (converted_.size() <= slot) converted_.resize(slot + 1, nullptr);
        converted_[slot] = sample;
        queued = true;
      } catch (const std::bad_alloc&) {
      }
    }
    if (!queued) {
      sample->Release();
      if (stopping_) return;
      failed_ = true;
      EndAt(number);
      return;
    }
    if (number == delivering_) sampleQueued_.notify_one();
  }
}

void CFfmpegSourcePin::StreamLoop() {
  DeliverNewSegment(start_, stop_, 1.0);
  for (;;) {
    IMediaSample* sample = nullptr;
    {
      std::unique_lock<std::mutex> hold(queueLock_);
      sampleQueued_.wait(hold, [&] {
        return stopping_ || delivering_ >= end_ || (!converted_.empty() && converted_.front() != nullptr);
      });
      if (stopping_) return;
      if (delivering_ >= end_) break;  // everything there is to deliver was delivered
      sample = converted_.front();
      converted_.pop_front();
      ++delivering_;
    }
    REFERENCE_TIME start = 0, end = 0;
    sample->GetTime(&start, &end);
    const HRESULT hr = Deliver(sample);
    sample->Release();
    if (hr != S_OK) {
      // S_FALSE: downstream wants no more for now (a flush or a stop). A failure means
      // nothing more can reach it, which the graph must hear of.
      if (FAILED(hr)) source_->NotifyEvent(EC_ERRORABORT, hr, 0);
      return;
    }
    try {
      deliveredTimes_.push_back(start + start_);
    } catch (const std::bad_alloc&) {
      failed_ = true;
      break;
    }
    delivered_.fetch_add(1, std::memory_order_relaxed);
  }
  // A stream cut short is an error, not an end: the graph must not take it for complete.
  if (failed_) {
    source_->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
  } else {
    DeliverEndOfStream();
  }
}
