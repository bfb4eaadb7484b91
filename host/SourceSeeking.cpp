// IMediaSeeking of the file source's pin: positions in 100-ns units of stream time.
#include "host/FfmpegSource.h"

namespace {

// Every query and check of capabilities answers from this one mask.
constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                                AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

// A null format stands for the current one, which here can only be media time.
bool IsMediaTime(const GUID* format) {
  return format == nullptr || *format == TIME_FORMAT_MEDIA_TIME;
}

// The position that flags ask for, from the old one.
HRESULT Reposition(LONGLONG* value, DWORD flags, LONGLONG old, LONGLONG& result) {
  // The result goes to a separate variable, so the caller can drop it when a later check fails.
  switch (flags & AM_SEEKING_PositioningBitsMask) {
    case AM_SEEKING_NoPositioning:
      // value is not read here, so it may be null when a position is to stay as it is.
      result = old;
      return S_OK;
    case AM_SEEKING_AbsolutePositioning:
      if (value == nullptr) return E_POINTER;
      result = *value;
      return S_OK;
    case AM_SEEKING_RelativePositioning:
    case AM_SEEKING_IncrementalPositioning:
      if (value == nullptr) return E_POINTER;
      result = old + *value;
      return S_OK;
  }
  return E_INVALIDARG;
}

}  // namespace

STDMETHODIMP CFfmpegSourcePin::GetCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  *capabilities = kCapabilities;
  return S_OK;
}

// Narrows the caller's mask to what is supported, whatever the return value. All bits supported
// gives S_OK, some of them S_FALSE, none E_FAIL; an empty request counts as fully supported.
STDMETHODIMP CFfmpegSourcePin::CheckCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  const DWORD asked = *capabilities;
  *capabilities &= kCapabilities;
  if (*capabilities == asked) return S_OK;
  return *capabilities != 0 ? S_FALSE : E_FAIL;
}

STDMETHODIMP CFfmpegSourcePin::IsFormatSupported(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

// With a single format on offer, the preferred one and the current one are the same.
STDMETHODIMP CFfmpegSourcePin::QueryPreferredFormat(GUID* format) { return GetTimeFormat(format); }

STDMETHODIMP CFfmpegSourcePin::GetTimeFormat(GUID* format) {
  if (format == nullptr) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

STDMETHODIMP CFfmpegSourcePin::IsUsingTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

// Accepts the format already in use and changes nothing; another one is an error here, while
// IsFormatSupported answers it with S_FALSE.
STDMETHODIMP CFfmpegSourcePin::SetTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CFfmpegSourcePin::GetDuration(LONGLONG* duration) {
  if (duration == nullptr) return E_POINTER;
  *duration = source_->Info().duration;
  return S_OK;
}

// kNoStop is the inner mark for playing to the end, so the caller gets the duration in its place.
STDMETHODIMP CFfmpegSourcePin::GetStopPosition(LONGLONG* stop) {
  if (stop == nullptr) return E_POINTER;
  const std::lock_guard<std::mutex> hold(seeking_);
  *stop = stop_ == kNoStop ? source_->Info().duration : stop_;
  return S_OK;
}

// This is the start position last set, not how far streaming has come since.
STDMETHODIMP CFfmpegSourcePin::GetCurrentPosition(LONGLONG* current) {
  if (current == nullptr) return E_POINTER;
  const std::lock_guard<std::mutex> hold(seeking_);
  *current = start_;
  return S_OK;
}

STDMETHODIMP CFfmpegSourcePin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                 LONGLONG source, const GUID* sourceFormat) {
  if (target == nullptr) return E_POINTER;
  // Both sides can only be media time, so the value passes through unchanged.
  if (!IsMediaTime(targetFormat) || !IsMediaTime(sourceFormat)) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

// Works out both positions first, then restarts streaming around the change if needed. The lock is
// held throughout, so the getters that take it see either the old pair or the new one.
STDMETHODIMP CFfmpegSourcePin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                            DWORD stopFlags) {
  const std::lock_guard<std::mutex> hold(seeking_);
  // Kept in locals until both are checked, so a refused call leaves the pin as it was.
  LONGLONG start = 0, end = 0;
  HRESULT hr = Reposition(current, currentFlags, start_, start);
  if (SUCCEEDED(hr)) hr = Reposition(stop, stopFlags, stop_, end);
  if (FAILED(hr)) return hr;
  // Start and stop may be equal; only a stop before the start is refused.
  if (start < 0 || end < start) return E_INVALIDARG;

  // A call that moves only the stop position does not interrupt streaming. An active pin whose
  // current position is set restarts even if the value is the same.
  const bool restart = active_ && (currentFlags & AM_SEEKING_PositioningBitsMask) != 0;
  if (restart) {
    // The flush begins first so that a delivery blocked downstream returns and the threads can
    // end. It ends once they have stopped, so no sample from the old position can follow it.
    DeliverBeginFlush();
    StopThreads();
    DeliverEndFlush();
  }
  // Has to come before start_ is overwritten, as it compares the old start with the new one.
  if (start != start_) decoded_ = true;  // the decoder must seek to the new start
  start_ = start;
  stop_ = end;
  if (restart) StartThreads();
  // Hands back the absolute position: a relative move of 5,000,000 from 20,000,000 returns
  // 25,000,000.
  if ((currentFlags & AM_SEEKING_ReturnTime) != 0 && current != nullptr) *current = start_;
  if ((stopFlags & AM_SEEKING_ReturnTime) != 0 && stop != nullptr) *stop = stop_;
  return S_OK;
}

// Either pointer may be null when the caller wants just the other position.
STDMETHODIMP CFfmpegSourcePin::GetPositions(LONGLONG* current, LONGLONG* stop) {
  const std::lock_guard<std::mutex> hold(seeking_);
  if (current != nullptr) *current = start_;
  if (stop != nullptr) *stop = stop_ == kNoStop ? source_->Info().duration : stop_;
  return S_OK;
}

// The whole stream counts as available, whatever start and stop are set.
STDMETHODIMP CFfmpegSourcePin::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest != nullptr) *earliest = 0;
  if (latest != nullptr) *latest = source_->Info().duration;
  return S_OK;
}

// Playback runs at normal speed only, so GetRate can answer with a constant.
STDMETHODIMP CFfmpegSourcePin::SetRate(double rate) { return rate == 1.0 ? S_OK : E_INVALIDARG; }

STDMETHODIMP CFfmpegSourcePin::GetRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  *rate = 1.0;
  return S_OK;
}

STDMETHODIMP CFfmpegSourcePin::GetPreroll(LONGLONG* preroll) {
  if (preroll == nullptr) return E_POINTER;
  *preroll = 0;
  return S_OK;
}
