#include "filter/ControlInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/ComPtr.h"
#include "platform/Platform.h"

namespace {

// The longest path kept, in wide characters without the terminator.
constexpr int kMaxSourcePath = kSourcePathCapacity - 1;
// The ANSI form of a path, terminator included, must fit this many bytes.
constexpr int kAnsiPathBytes = 260;

constexpr REFERENCE_TIME kUnitsPerSecond = 10'000'000;

// Characters before the terminator, but no more than limit + 1 are looked at.
int BoundedLength(LPCWSTR text, int limit) noexcept {
  int n = 0;
  while (n <= limit && text[n] != 0) ++n;
  return n;
}

// False when the ANSI form does not fit kAnsiPathBytes.
bool ToAnsi(LPCWSTR path, char (&ansi)[kAnsiPathBytes]) noexcept {
  return WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kAnsiPathBytes, nullptr, nullptr) != 0;
}

// The rate of frameCount frames over the segment's span. Whole seconds are counted, as
// hosts have always seen it; a segment shorter than one second takes its exact span
// instead, and a segment without a span has no rate. The times are the host's, taken
// unchecked: their difference wraps around, as in the export, instead of overflowing.
float SegmentFrameRate(const AnalysisResult& segment) noexcept {
  const auto span = static_cast<REFERENCE_TIME>(static_cast<uint64_t>(segment.stopTime) -
                                                static_cast<uint64_t>(segment.startTime));
  const REFERENCE_TIME wholeSeconds = span / kUnitsPerSecond;
  if (wholeSeconds != 0) return static_cast<float>(segment.frameCount) / static_cast<float>(wholeSeconds);
  if (span == 0) return 0.0f;
  return static_cast<float>(segment.frameCount / (static_cast<double>(span) / kUnitsPerSecond));
}

}  // namespace

CControlInterface::CControlInterface() noexcept : engine_(CAnalysisEngine::Create()) {}

CControlInterface::~CControlInterface() {
  if (outputFile_ != INVALID_HANDLE_VALUE) CloseHandle(outputFile_);
}

STDMETHODIMP CControlInterface::SetSourceFile(LPCWSTR path, double durationSeconds) {
  if (path == nullptr) return E_POINTER;
  const int length = BoundedLength(path, kMaxSourcePath);
  if (length > kMaxSourcePath) return kFileNameTooLong;

  std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[length + 1]);
  if (!copy) return E_OUTOFMEMORY;
  std::copy_n(path, length + 1, copy.get());
  sourcePath_ = std::move(copy);

  char ansi[kAnsiPathBytes];
  if (!ToAnsi(sourcePath_.get(), ansi)) return kInvalidFileName;
  ResultStore& store = engine_->Store();
  if (!store.sourceName.Assign(ansi)) return E_OUTOFMEMORY;

  if (durationSeconds == 0.0) {
    ReadStreamLength();
  } else {
    store.duration = durationSeconds;
  }
  return S_OK;
}

// The source's length from the media detector; 0 (unknown) when the detector cannot be
// made or cannot read the file.
void CControlInterface::ReadStreamLength() {
  double seconds = 0.0;
  ComPtr<IMediaDet> detector;
  constexpr DWORD kAnyServer = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
  if (SUCCEEDED(CoCreateInstance(CLSID_MediaDet, nullptr, kAnyServer, IID_IMediaDet, detector.PutVoid()))) {
    if (FAILED(detector->put_Filename(sourcePath_.get())) || FAILED(detector->put_CurrentStream(0)) ||
        FAILED(detector->get_StreamLength(&seconds))) {
      seconds = 0.0;
    }
  }
  engine_->Store().duration = seconds;
}

STDMETHODIMP CControlInterface::SetFrameRate(float framesPerSecond) {
  hostFrameRate_ = framesPerSecond;
  return S_OK;
}

STDMETHODIMP CControlInterface::GetSourceFile(WCHAR* buffer) {
  if (buffer == nullptr) return E_POINTER;
  if (!sourcePath_) {
    buffer[0] = 0;
    return S_OK;
  }
  // SetSourceFile keeps no path longer than the caller's room.
  const int length = BoundedLength(sourcePath_.get(), kMaxSourcePath);
  std::copy_n(sourcePath_.get(), length + 1, buffer);
  return S_OK;
}

STDMETHODIMP CControlInterface::SetOutputFile(LPCWSTR path) {
  char ansi[kAnsiPathBytes];
  if (path == nullptr || !ToAnsi(path, ansi)) return kInvalidFileName;

  // Created or truncated, and held open (never written) until replaced or the filter goes.
  const HANDLE file = CreateFileA(ansi, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (outputFile_ != INVALID_HANDLE_VALUE) CloseHandle(outputFile_);
  outputFile_ = file;

  if (file == INVALID_HANDLE_VALUE) {
    // A failure without a reason is still a failure: the analysis was not reset.
    return error != ERROR_SUCCESS ? static_cast<HRESULT>(0x80070000u | (error & 0xFFFF)) : E_FAIL;
  }
  engine_->Reset();
  lastSampleStart_ = 0;
  lastSampleStop_ = 0;
  return S_OK;
}

STDMETHODIMP CControlInterface::ExportResults() {
  const AnalysisResult* segment = engine_->CurrentSegment();
  if (hostFrameRate_ == 0.0f && segment != nullptr) hostFrameRate_ = SegmentFrameRate(*segment);
  engine_->Store().frameRate = hostFrameRate_;
  engine_->Export(sink_, sinkCookie_);
  return S_OK;
}

STDMETHODIMP CControlInterface::BeginSegment(REFERENCE_TIME startTime, REFERENCE_TIME stopTime) {
  engine_->BeginSegment(startTime, stopTime);
  return S_OK;
}

STDMETHODIMP CControlInterface::GetResult(AnalysisResult** result) {
  if (result == nullptr) return E_POINTER;
  *result = engine_->CurrentSegment();
  return S_OK;
}

STDMETHODIMP CControlInterface::Finish() {
  lastSampleStart_ = 0;
  lastSampleStop_ = 0;
  engine_->Finish();
  return S_OK;
}

STDMETHODIMP CControlInterface::SetParameters(const AnalysisParams* params) {
  if (params == nullptr) return E_POINTER;
  engine_->SetParameters(*params);
  return S_OK;
}

STDMETHODIMP CControlInterface::GetPosition(REFERENCE_TIME* position) {
  if (position == nullptr) return E_POINTER;
  *position = lastSampleStop_;
  return S_OK;
}

STDMETHODIMP CControlInterface::SetSink(AnalysisSink* sink, DWORD cookie) {
  sink_ = sink;
  sinkCookie_ = cookie;
  return S_OK;
}

STDMETHODIMP CControlInterface::GetResultStore(ResultStore** store) {
  if (store == nullptr) return E_POINTER;
  *store = &engine_->Store();
  return S_OK;
}

STDMETHODIMP CControlInterface::GetOptions(BYTE* buffer, ULONG size) {
  if (buffer == nullptr) return E_POINTER;
  std::memcpy(buffer, options_, std::min<ULONG>(size, sizeof options_));
  return S_OK;
}

STDMETHODIMP CControlInterface::SetOptions(const BYTE* buffer, ULONG size) {
  if (buffer == nullptr) return E_POINTER;
  std::memcpy(options_, buffer, std::min<ULONG>(size, sizeof options_));
  return S_OK;
}
