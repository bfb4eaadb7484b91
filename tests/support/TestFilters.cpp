/*
 * Supplies small DirectShow filters that stand at either end of a filter under test or in between.
 * The push source delivers on the caller's thread, while the frame source generates numbered
 * frames on its streaming thread and can be seeked. The copy transform passes bytes through
 * unchanged, and the sink records samples and stream events in its filter under receiveLock. In
 * each, the media type is agreed first and the allocator is sized from it or to match it.
 */
#include "tests/support/TestFilters.h"

#include <cstring>
#include <new>

#include "filter/VideoTypes.h"
#include "platform/ComPtr.h"
#include "platform/System.h"
#include "tests/support/VideoType.h"

namespace testsupport {

namespace {

// What the sink keeps of what reaches it. A sink without the memory for it says so, as a
// filter would, rather than throw into the filter that delivered it; the stream goes on.
template <class Keep>
HRESULT Kept(Keep keep) {
  // Catches only a lack of memory. Receive passes the result upstream; the event calls ignore it,
  // so an event that could not be kept does not disturb the stream.
  try {
    keep();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

CPushPin::CPushPin(CPushSource* filter, CCritSec* lock) : CBaseOutputPin("push pin", filter, lock, nullptr, WIDE("Out")) {}

// Takes only an exact match with an offered type. The base classes treat S_FALSE as a refusal, so
// the connection then fails.
HRESULT CPushPin::CheckMediaType(const CMediaType* type) {
  for (const CMediaType& candidate : offered) {
    if (candidate == *type) return S_OK;
  }
  return S_FALSE;
}

HRESULT CPushPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position >= static_cast<int>(offered.size())) return VFW_S_NO_MORE_ITEMS;
  *type = offered[static_cast<size_t>(position)];
  return S_OK;
}

HRESULT CPushPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
  properties->cBuffers = buffers;
  properties->cbBuffer = bufferBytes != 0 ? bufferBytes : static_cast<LONG>(m_mt.GetSampleSize());
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(properties, &actual);
}

CPushSource::CPushSource() : CBaseFilter("push source", nullptr, &lock, CLSID_TestSource), pin(this, &lock) {}

// Fills the whole buffer with one value and returns what the downstream pin answered. Null times
// leave the sample without times, and a null type means no change of format.
HRESULT CPushSource::Push(BYTE value, REFERENCE_TIME* start, REFERENCE_TIME* end, bool sync, bool preroll,
                         bool discontinuity, AM_MEDIA_TYPE* type) {
  ComPtr<IMediaSample> sample;
  // Fails while the allocator is not committed, so the source has to be paused or running; it
  // waits when all the buffers are in use downstream.
  HRESULT hr = pin.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  std::memset(buffer, value, static_cast<size_t>(sample->GetSize()));
  sample->SetTime(start, end);
  sample->SetSyncPoint(sync);
  sample->SetPreroll(preroll);
  sample->SetDiscontinuity(discontinuity);
  sample->SetMediaType(type);
  return pin.Deliver(sample.Get());
}

HRESULT CPushSource::PushPicture(const std::vector<uint8_t>& packed, int rows, REFERENCE_TIME start,
                                REFERENCE_TIME stop) {
  ComPtr<IMediaSample> sample;
  HRESULT hr = pin.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  const int stride = BitmapStride(*BitmapHeader(pin.CurrentMediaType()));
  // Requires at least one row and a packed size that is a multiple of rows. For 30 bytes in 2
  // rows, a row is 15 bytes; with a stride of 16, the last byte of each row in the buffer keeps
  // kPadding.
  const std::size_t rowLength = packed.size() / static_cast<std::size_t>(rows);
  std::memset(buffer, kPadding, static_cast<std::size_t>(stride) * rows);
  for (int r = 0; r < rows; ++r) std::memcpy(buffer + r * stride, packed.data() + r * rowLength, rowLength);
  sample->SetActualDataLength(stride * rows);
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(TRUE);
  return pin.Deliver(sample.Get());
}

CFramePin::CFramePin(CFrameSource* filter, HRESULT* phr, LONGLONG frames)
    : CSourceStream("frame pin", phr, filter, WIDE("Frames")), CSourceSeeking(&position_) {
  // The end of the last frame is both the duration and the initial stop, so an unseeked run
  // delivers all the frames.
  m_rtDuration = m_rtStop = frames * kFrameTime;
}

STDMETHODIMP CFramePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  // The stream base class does not offer seeking itself; without this line a seek could not find
  // the pin.
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  return CSourceStream::NonDelegatingQueryInterface(riid, object);
}

HRESULT CFramePin::GetMediaType(CMediaType* type) {
  *type = VideoType(MEDIASUBTYPE_YUY2, 4, 2, 16).type;
  return S_OK;
}

HRESULT CFramePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
  properties->cBuffers = 2;
  // One YUY2 picture of 4 by 2 pixels at two bytes a pixel, the same 16 bytes that FillBuffer
  // writes.
  properties->cbBuffer = 16;
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(properties, &actual);
}

// Runs on the streaming thread before its first frame. A start inside a frame rounds down to that
// frame: 2.5 frame times gives frame 2. The positions are copied under the lock and the segment
// sent after it is released, so that a seek need not wait for downstream filters.
HRESULT CFramePin::OnThreadStartPlay() {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  {
    const CAutoLock hold(&position_);
    next_ = m_rtStart / kFrameTime;
    start = m_rtStart;
    stop = m_rtStop;
  }
  return DeliverNewSegment(start, stop, 1.0);
}

HRESULT CFramePin::FillBuffer(IMediaSample* sample) {
  if (paceMilliseconds > 0) Sleep(paceMilliseconds);
  LONGLONG frame = 0;
  {
    const CAutoLock hold(&position_);
    // S_FALSE makes the base class send the end of the stream. With 3 frames the stop is 3 frame
    // times, so frames 0, 1 and 2 go out and the fourth call ends here.
    if (next_ * kFrameTime >= m_rtStop) return S_FALSE;
    frame = next_++;
  }
  // An error makes the base class end the stream and report an abort to the graph, unlike the
  // S_FALSE above.
  if (frame == failAt) return VFW_E_INVALID_FILE_FORMAT;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // The low byte of the frame number, so the values repeat after 256 frames.
  std::memset(data, static_cast<int>(frame & 0xFF), 16);
  REFERENCE_TIME start = frame * kFrameTime;
  REFERENCE_TIME end = start + kFrameTime;
  sample->SetTime(&start, &end);
  sample->SetSyncPoint(TRUE);
  sample->SetActualDataLength(16);
  return S_OK;
}

// FillBuffer does not look at m_rtStart, so a new start takes effect only once OnThreadStartPlay
// has run again.
HRESULT CFramePin::ChangeStart() { return RestartStreaming(); }

CFrameSource::CFrameSource(LONGLONG frames) : CSource("frame source", nullptr, CLSID_FrameSource) {
  HRESULT hr = S_OK;
  // The stream's base constructor adds the pin to this filter, whose base class deletes it; the
  // member is only a way to reach it.
  pin = new CFramePin(this, &hr, frames);
}

CCopyTransform::CCopyTransform() : CTransformFilter("copy transform", nullptr, CLSID_TestTransform) {}

HRESULT CCopyTransform::CheckInputType(const CMediaType* type) {
  return *type->Type() == MEDIATYPE_Video && *type->Subtype() == MEDIASUBTYPE_YUY2 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Transform copies bytes without converting them, so both sides must have the same type.
HRESULT CCopyTransform::CheckTransform(const CMediaType* in, const CMediaType* out) {
  return *in == *out ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CCopyTransform::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
  properties->cBuffers = 3;
  properties->cbBuffer = static_cast<LONG>(m_pInput->CurrentMediaType().GetSampleSize());
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(properties, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed and still grant less than it was asked for. A smaller buffer could
  // not hold the copy, so that counts as a failure.
  return actual.cBuffers < 3 || actual.cbBuffer < properties->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CCopyTransform::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = m_pInput->CurrentMediaType();
  return S_OK;
}

HRESULT CCopyTransform::CompleteConnect(PIN_DIRECTION direction, IPin*) {
  completed.push_back(direction);
  return S_OK;
}

HRESULT CCopyTransform::Transform(IMediaSample* in, IMediaSample* out) {
  ++transformed;
  BYTE* source = nullptr;
  BYTE* target = nullptr;
  in->GetPointer(&source);
  out->GetPointer(&target);
  // S_FALSE makes the base class drop the output sample and carry on. The skipped sample has
  // already been counted in transformed.
  if (skipOdd && source[0] % 2 == 1) return S_FALSE;
  const LONG length = in->GetActualDataLength();
  std::memcpy(target, source, static_cast<size_t>(length));
  out->SetActualDataLength(length);
  return S_OK;
}

CSinkPin::CSinkPin(CSinkFilter* filter, CCritSec* lock)
    : CBaseInputPin("sink pin", filter, lock, nullptr, WIDE("In")), sink(filter) {}

HRESULT CSinkPin::CheckMediaType(const CMediaType* type) {
  const bool subtype = sink->accepted == GUID_NULL || *type->Subtype() == sink->accepted;
  return *type->Type() == MEDIATYPE_Video && subtype ? S_OK : S_FALSE;
}

// Sets only the alignment and the prefix, and leaves the buffer count and size as the caller
// passed them.
STDMETHODIMP CSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
  properties->cbAlign = 64;
  properties->cbPrefix = 16;
  return S_OK;
}

STDMETHODIMP CSinkPin::Receive(IMediaSample* sample) {
  const CAutoLock hold(&sink->receiveLock);
  // The base class checks the state first; during a flush it answers S_FALSE, and nothing is
  // recorded.
  const HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  Received got{};
  got.timed = sample->GetTime(&got.start, &got.end);
  got.sync = sample->IsSyncPoint() == S_OK;
  got.preroll = sample->IsPreroll() == S_OK;
  got.discontinuity = sample->IsDiscontinuity() == S_OK;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return E_POINTER;
  // A length outside the buffer is refused; the copy reads every byte of the rest, so that
  // a buffer shorter than its size shows under AddressSanitizer.
  const LONG length = sample->GetActualDataLength();
  if (length < 0 || length > sample->GetSize()) return E_FAIL;
  return Kept([&] {
    // Copied because the buffer goes back to its allocator once the sample is released.
    got.data.assign(data, data + length);
    sink->samples.push_back(std::move(got));
  });
}

// An end that arrives while stopped or flushing is neither recorded nor signalled. The callback
// runs on the delivering thread with receiveLock held, so it must not wait for another thread that
// needs this lock.
STDMETHODIMP CSinkPin::EndOfStream() {
  const CAutoLock hold(&sink->receiveLock);
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  Kept([&] { sink->events.push_back("eos"); });
  sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
  if (sink->onEndOfStream) sink->onEndOfStream();
  return S_OK;
}

STDMETHODIMP CSinkPin::BeginFlush() {
  const CAutoLock hold(&sink->receiveLock);
  // Recorded before the base class acts and whatever it returns, so the list shows the calls in
  // order of arrival.
  Kept([&] { sink->events.push_back("begin flush"); });
  return CBaseInputPin::BeginFlush();
}

STDMETHODIMP CSinkPin::EndFlush() {
  const CAutoLock hold(&sink->receiveLock);
  Kept([&] { sink->events.push_back("end flush"); });
  return CBaseInputPin::EndFlush();
}

STDMETHODIMP CSinkPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  const CAutoLock hold(&sink->receiveLock);
  // A segment from 0 to 1200000 is kept as "segment 0 1200000"; the rate is left out.
  Kept([&] { sink->events.push_back("segment " + std::to_string(start) + " " + std::to_string(stop)); });
  return CBaseInputPin::NewSegment(start, stop, rate);
}

// GUID_NULL makes the pin take video of any subtype.
CSinkFilter::CSinkFilter(const GUID& accepted)
    : CBaseFilter("sink", nullptr, &lock, CLSID_TestSink), accepted(accepted), pin(this, &lock) {}

}  // namespace testsupport
