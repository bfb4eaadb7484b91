/*
 * Answers seek requests for a source pin by keeping a start, stop, duration and rate as members
 * and calling back into the pin when one is changed. SetPositions works out both new positions,
 * checks them as a pair, stores them under the lock, and then makes at most one callback. SetRate
 * follows the same store-then-announce order. Media time is the single format accepted, so
 * positions never need scaling.
 */
#include "filter/base/SourceSeeking.h"

#include "platform/ErrorCodes.h"

namespace {

// The new value of a position under its positioning flags; an incremental position counts
// from base (for a stop position, the new start).
LONGLONG Position(LONGLONG old, LONGLONG base, LONGLONG given, DWORD flags) {
  // Incremental differs from relative only where base is not old. With old 500, base 150 and given
  // 200, relative yields 700 and incremental yields 350.
  switch (flags & AM_SEEKING_PositioningBitsMask) {
    case AM_SEEKING_AbsolutePositioning:
      return given;
    case AM_SEEKING_RelativePositioning:
      return old + given;
    case AM_SEEKING_IncrementalPositioning:
      return base + given;
    default:
      return old;
  }
}

}  // namespace

CSourceSeeking::CSourceSeeking(CCritSec* lock)
    : m_dwSeekingCaps(AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanSeekAbsolute |
                      AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration),
      m_pLock(lock) {}

STDMETHODIMP CSourceSeeking::GetCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  *capabilities = m_dwSeekingCaps;
  return S_OK;
}

STDMETHODIMP CSourceSeeking::CheckCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  // The request is kept because the mask below overwrites it. Asking for nothing gives S_OK, since
  // zero equals zero before the test for an empty result is reached.
  const DWORD asked = *capabilities;
  *capabilities &= m_dwSeekingCaps;
  if (*capabilities == asked) return S_OK;
  return *capabilities != 0 ? S_FALSE : E_FAIL;
}

STDMETHODIMP CSourceSeeking::IsFormatSupported(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP CSourceSeeking::QueryPreferredFormat(GUID* format) {
  if (format == nullptr) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

STDMETHODIMP CSourceSeeking::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

STDMETHODIMP CSourceSeeking::IsUsingTimeFormat(const GUID* format) { return IsFormatSupported(format); }

STDMETHODIMP CSourceSeeking::SetTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CSourceSeeking::GetDuration(LONGLONG* duration) {
  if (duration == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  *duration = m_rtDuration;
  return S_OK;
}

STDMETHODIMP CSourceSeeking::GetStopPosition(LONGLONG* stop) {
  if (stop == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  *stop = m_rtStop;
  return S_OK;
}

STDMETHODIMP CSourceSeeking::GetCurrentPosition(LONGLONG*) { return E_NOTIMPL; }

STDMETHODIMP CSourceSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                               const GUID* sourceFormat) {
  if (target == nullptr) return E_POINTER;
  // A null format stands for the one in use, which can only be media time, so a permitted
  // conversion is a plain copy.
  const bool targetIsTime = targetFormat == nullptr || *targetFormat == TIME_FORMAT_MEDIA_TIME;
  const bool sourceIsTime = sourceFormat == nullptr || *sourceFormat == TIME_FORMAT_MEDIA_TIME;
  if (!targetIsTime || !sourceIsTime) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

STDMETHODIMP CSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD currentBits = currentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
  // A pointer is required only where its positioning bits are set; a position left alone may come
  // with null.
  if ((currentBits != 0 && current == nullptr) || (stopBits != 0 && stop == nullptr)) return E_POINTER;
  {
    const CAutoLock hold(m_pLock);
    const LONGLONG newStart = currentBits != 0 ? Position(m_rtStart, m_rtStart, *current, currentFlags) : m_rtStart;
    // The stop is worked out from the new start, so the start must come first. From 100 to 500, a
    // relative start of 50 and an incremental stop of 200 give 150 to 350.
    const LONGLONG newStop = stopBits != 0 ? Position(m_rtStop, newStart, *stop, stopFlags) : m_rtStop;
    // Both results are checked before either is stored, so a refused call changes nothing. Moving
    // only the start to 600 while the stop is 500 fails here; equal positions pass.
    if (newStart < 0 || newStop < newStart) return E_INVALIDARG;
    m_rtStart = newStart;
    m_rtStop = newStop;
    // The caller gets the absolute position in place of the offset it passed, and gets it even
    // when no positioning bits were set.
    if (currentFlags & AM_SEEKING_ReturnTime && current != nullptr) *current = m_rtStart;
    if (stopFlags & AM_SEEKING_ReturnTime && stop != nullptr) *stop = m_rtStop;
  }
  // The callbacks run after the lock taken above is released: a pin that waits here for its
  // streaming thread would deadlock if that thread needed the lock to read the positions. When
  // both positions are given, ChangeStart alone is called and has to pick up the new stop too.
  if (currentBits != 0) return ChangeStart();
  if (stopBits != 0) return ChangeStop();
  return S_OK;
}

STDMETHODIMP CSourceSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
  const CAutoLock hold(m_pLock);
  if (current != nullptr) *current = m_rtStart;
  if (stop != nullptr) *stop = m_rtStop;
  return S_OK;
}

STDMETHODIMP CSourceSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  const CAutoLock hold(m_pLock);
  if (earliest != nullptr) *earliest = 0;
  if (latest != nullptr) *latest = m_rtDuration;
  return S_OK;
}

STDMETHODIMP CSourceSeeking::SetRate(double rate) {
  // Written as a negation so that NaN, which fails every comparison, is refused along with zero
  // and negative rates.
  if (!(rate > 0)) return E_INVALIDARG;
  {
    const CAutoLock hold(m_pLock);
    m_dRateSeeking = rate;
  }
  return ChangeRate();
}

STDMETHODIMP CSourceSeeking::GetRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  *rate = m_dRateSeeking;
  return S_OK;
}

STDMETHODIMP CSourceSeeking::GetPreroll(LONGLONG* preroll) {
  if (preroll == nullptr) return E_POINTER;
  *preroll = 0;
  return S_OK;
}
