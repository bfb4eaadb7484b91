/*
 * Puts the analysis filter between two small end filters and lets the caller push samples into it
 * by hand. ConnectInput stores the type that the upstream pin then offers, ConnectOutput joins the
 * filter to a pin that accepts any type, and Receive hands a sample to the filter's input pin,
 * bypassing the upstream. Both connecting calls stop the filters first, so Run has to follow
 * before streaming resumes. Creation of the filter can fail, so Created must hold before
 * connecting, running or receiving.
 */
#include "fuzz/FilterHarness.h"

#include "platform/MediaGuids.h"
#include "platform/VideoFormats.h"
#include "tarnwick/PixelFormat.h"

namespace fuzzharness {

namespace {

constexpr CLSID CLSID_FuzzUpstream{0x7E1BF001, 0x2222, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
constexpr CLSID CLSID_FuzzDownstream{0x7E1BF002, 0x2222, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};

}  // namespace

UpstreamPin::UpstreamPin(Upstream* filter, CCritSec* lock)
    : CBaseOutputPin("upstream pin", filter, lock, nullptr, u"Out") {}

// Only a type equal to offered passes, so offered must be set before the pin connects.
HRESULT UpstreamPin::CheckMediaType(const CMediaType* type) { return *type == offered ? S_OK : S_FALSE; }

HRESULT UpstreamPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // This is a success code, so a caller that tests only for failure would not notice the end of
  // the list.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return type->Set(offered);
}

HRESULT UpstreamPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
  properties->cBuffers = 1;
  properties->cbBuffer = 1;
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(properties, &actual);
}

// The pin keeps to the filter's lock, which is declared ahead of it and so is constructed first
// and destroyed last.
Upstream::Upstream() : CBaseFilter("upstream", nullptr, &lock, CLSID_FuzzUpstream), pin(this, &lock) {}

DownstreamPin::DownstreamPin(Downstream* filter, CCritSec* lock)
    : CBaseInputPin("downstream pin", filter, lock, nullptr, u"In") {}

HRESULT DownstreamPin::CheckMediaType(const CMediaType*) { return S_OK; }

STDMETHODIMP DownstreamPin::Receive(IMediaSample* sample) {
  const HRESULT hr = CBaseInputPin::Receive(sample);
  // Anything but S_OK, success codes included, goes back to the filter with the sample unread.
  if (hr != S_OK) return hr;
  BYTE* buffer = nullptr;
  if (FAILED(sample->GetPointer(&buffer))) return S_OK;
  const LONG length = sample->GetActualDataLength();
  if (length < 0 || length > sample->GetSize()) return E_FAIL;
  // The sum is never used; volatile keeps the compiler from dropping the reads, which are the
  // point of the loop.
  volatile BYTE sum = 0;
  for (LONG i = 0; i < length; ++i) sum = sum + buffer[i];
  return S_OK;
}

Downstream::Downstream() : CBaseFilter("downstream", nullptr, &lock, CLSID_FuzzDownstream), pin(this, &lock) {}

// Release never deletes the sample, so whoever created it ends its life, after the last use of any
// pointer to it.
Sample::~Sample() { DeleteMediaType(announced); }

STDMETHODIMP Sample::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMediaSample) {
    *object = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP Sample::GetPointer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  if (pointerFails) {
    *buffer = nullptr;
    return E_FAIL;
  }
  *buffer = bytes.data();
  return S_OK;
}

STDMETHODIMP Sample::GetTime(REFERENCE_TIME* startTime, REFERENCE_TIME* endTime) {
  if (startTime == nullptr || endTime == nullptr) return E_POINTER;
  if (!timed) return VFW_E_SAMPLE_TIME_NOT_SET;
  *startTime = start;
  *endTime = end;
  return S_OK;
}

STDMETHODIMP Sample::SetTime(REFERENCE_TIME* startTime, REFERENCE_TIME* endTime) {
  // One missing time clears both: the old values stay stored, but GetTime stops reporting them.
  timed = startTime != nullptr && endTime != nullptr;
  if (timed) {
    start = *startTime;
    end = *endTime;
  }
  return S_OK;
}

STDMETHODIMP Sample::SetActualDataLength(LONG length) {
  // A refused length leaves the previous one in force.
  if (length < 0 || length > GetSize()) return VFW_E_BUFFER_OVERFLOW;
  actual = length;
  return S_OK;
}

STDMETHODIMP Sample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (type == nullptr) return E_POINTER;
  *type = nullptr;
  if (announced == nullptr) return S_FALSE;
  *type = CreateMediaType(announced);
  // The copy belongs to the caller, who must free it.
  return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP Sample::SetMediaType(AM_MEDIA_TYPE* type) {
  DeleteMediaType(announced);
  announced = type != nullptr ? CreateMediaType(type) : nullptr;
  return S_OK;
}

STDMETHODIMP Sample::GetMediaTime(LONGLONG*, LONGLONG*) { return VFW_E_MEDIA_TIME_NOT_SET; }

STDMETHODIMP Sample::SetMediaTime(LONGLONG*, LONGLONG*) { return S_OK; }

CMediaType VideoType(const GUID& subtype, LONG width, LONG height, WORD bitCount) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&subtype);
  type.SetFormatType(&FORMAT_VideoInfo);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (info == nullptr) return type;
  *info = VIDEOINFOHEADER{};
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  // A negative height marks the rows as top-down, so callers pass height as a positive number.
  info->bmiHeader.biHeight = -height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = bitCount;
  info->bmiHeader.biCompression = subtype == MEDIASUBTYPE_YUY2 ? kFourccYuy2 : BI_RGB;
  // Rows are rounded up to whole bytes: 6 x 4 pixels at 16 bits give (96 + 7) / 8 = 12 bytes a
  // row, 48 in all.
  info->bmiHeader.biSizeImage = static_cast<DWORD>((width * bitCount + 7) / 8 * height);
  type.SetSampleSize(info->bmiHeader.biSizeImage);
  return type;
}

Graph::Graph() : upstream(new Upstream), downstream(new Downstream) {
  // These references keep the end filters alive until the destructor releases them, whether or not
  // the analysis filter gets made.
  upstream->NonDelegatingAddRef();
  downstream->NonDelegatingAddRef();
  HRESULT hr = S_OK;
  filter = static_cast<CAnalysisFilter*>(CAnalysisFilter::CreateInstance(nullptr, &hr));
  if (filter == nullptr) return;
  filter->NonDelegatingAddRef();
  control = static_cast<IAnalysisControl*>(filter);
}

Graph::~Graph() {
  Stop();
  if (filter != nullptr) {
    Disconnect();
    filter->NonDelegatingRelease();
  }
  upstream->NonDelegatingRelease();
  downstream->NonDelegatingRelease();
}

void Graph::Disconnect() {
  // Connected pins hold each other's filters: the links go before the references.
  upstream->pin.Disconnect();
  filter->InputPin()->Disconnect();
  filter->OutputPin()->Disconnect();
  downstream->pin.Disconnect();
}

HRESULT Graph::ConnectInput(const AM_MEDIA_TYPE& type) {
  Stop();
  Disconnect();
  // The pins are already apart here, so a failure to copy the type leaves the input unconnected.
  const HRESULT hr = upstream->pin.offered.Set(type);
  if (FAILED(hr)) return hr;
  return upstream->pin.Connect(filter->InputPin(), &upstream->pin.offered);
}

HRESULT Graph::ConnectOutput() {
  Stop();
  filter->OutputPin()->Disconnect();
  downstream->pin.Disconnect();
  // With no type given, the two pins settle on one themselves.
  return filter->OutputPin()->Connect(&downstream->pin, nullptr);
}

HRESULT Graph::Run() {
  // Receivers start before their feeders, so nothing is delivered to a filter that is still
  // stopped. A failure returns at once and leaves those already started running until Stop.
  for (IBaseFilter* f : {static_cast<IBaseFilter*>(downstream), static_cast<IBaseFilter*>(filter),
                         static_cast<IBaseFilter*>(upstream)}) {
    const HRESULT hr = f->Run(0);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void Graph::Stop() {
  if (filter == nullptr) return;
  // The reverse of the order in Run: the feeding side stops first.
  for (IBaseFilter* f : {static_cast<IBaseFilter*>(upstream), static_cast<IBaseFilter*>(filter),
                         static_cast<IBaseFilter*>(downstream)}) {
    f->Stop();
  }
}

HRESULT Graph::Receive(IMediaSample* sample) {
  IMemInputPin* input = nullptr;
  HRESULT hr = filter->InputPin()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  if (FAILED(hr)) return hr;
  hr = input->Receive(sample);
  // Balances the reference from QueryInterface; the filter's own result for the sample is what the
  // caller gets.
  input->Release();
  return hr;
}

}  // namespace fuzzharness
