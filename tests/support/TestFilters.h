#pragma once
// Small filters built on the base classes for the tests and the fuzz targets: a source whose
// output the caller pushes by hand, a transform that copies each sample, and a sink that
// records what reaches it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "filter/base/BaseFilter.h"
#include "filter/base/InputPin.h"
#include "filter/base/OutputPin.h"
#include "filter/base/Source.h"
#include "filter/base/SourceSeeking.h"
#include "filter/base/TransformFilter.h"
#include "platform/MediaGuids.h"
#include "platform/VideoFormats.h"

namespace testsupport {

inline constexpr CLSID CLSID_TestSource{0x7E1B0001, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr CLSID CLSID_TestTransform{0x7E1B0002, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr CLSID CLSID_TestSink{0x7E1B0003, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}};
inline constexpr CLSID CLSID_FrameSource{0x7E1B0004, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 4}};

// Frames of the test video last this long: 40 ms.
inline constexpr REFERENCE_TIME kFrameTime = 400000;

class CPushSource;

class CPushPin final : public CBaseOutputPin {
 public:
  CPushPin(CPushSource* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;

  std::vector<CMediaType> offered;
  LONG buffers = 2;
  LONG bufferBytes = 0;  // 0: the connected type's sample size
};

// The test delivers samples through Push from its own thread.
class CPushSource final : public CBaseFilter {
 public:
  CPushSource();
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

  // A sample holding byte value, with the given times (null for none) and flags.
  HRESULT Push(BYTE value, REFERENCE_TIME* start, REFERENCE_TIME* end, bool sync = true, bool preroll = false,
               bool discontinuity = false, AM_MEDIA_TYPE* type = nullptr);
  // A picture given as packed rows, written from the first buffer row on at the connected
  // type's stride, the padding of each row filled with kPadding.
  HRESULT PushPicture(const std::vector<uint8_t>& packed, int rows, REFERENCE_TIME start, REFERENCE_TIME stop);

  static constexpr BYTE kPadding = 0xCD;

  CCritSec lock;
  CPushPin pin;
};

class CFrameSource;

// Pushes frames of 4 × 2 YUY2 from its own thread, each filled with its frame number, from
// the seeked start to the stop; seeking restarts the stream.
class CFramePin final : public CSourceStream, public CSourceSeeking {
 public:
  CFramePin(CFrameSource* filter, HRESULT* phr, LONGLONG frames);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT GetMediaType(CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
  HRESULT FillBuffer(IMediaSample* sample) override;
  HRESULT OnThreadStartPlay() override;

  LONGLONG failAt = -1;   // FillBuffer fails with VFW_E_INVALID_FILE_FORMAT at this frame
  DWORD paceMilliseconds = 0;

 protected:
  HRESULT ChangeStart() override;
  HRESULT ChangeStop() override { return S_OK; }
  HRESULT ChangeRate() override { return S_OK; }

 private:
  CCritSec position_;
  LONGLONG next_ = 0;
};

class CFrameSource final : public CSource {
 public:
  explicit CFrameSource(LONGLONG frames);
  CFramePin* pin;
};

class CCopyTransform final : public CTransformFilter {
 public:
  CCopyTransform();
  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

  std::vector<PIN_DIRECTION> completed;
  int transformed = 0;
  bool skipOdd = false;  // samples whose first byte is odd are skipped
};

struct Received {
  HRESULT timed;
  REFERENCE_TIME start;
  REFERENCE_TIME end;
  bool sync;
  bool preroll;
  bool discontinuity;
  std::vector<BYTE> data;
};

class CSinkFilter;

class CSinkPin final : public CBaseInputPin {
 public:
  CSinkPin(CSinkFilter* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  CSinkFilter* sink;
};

// Records every sample, end of stream, flush and segment; accepts video of the subtype it is
// given (GUID_NULL: of any subtype).
class CSinkFilter final : public CBaseFilter {
 public:
  explicit CSinkFilter(const GUID& accepted = MEDIASUBTYPE_YUY2);
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

  CCritSec lock;
  CCritSec receiveLock;  // held while samples and events are recorded
  GUID accepted;
  std::vector<Received> samples;
  std::vector<std::string> events;  // "eos", "begin flush", "end flush", "segment <start> <stop>"
  std::function<void()> onEndOfStream;  // called on the streaming thread, after recording
  CSinkPin pin;
};

}  // namespace testsupport
