#pragma once
// IMediaSeeking for a source pin, in 100-nanosecond units: the start, stop and rate that
// the pin streams with, changed under the pin's lock and then announced through
// ChangeStart, ChangeStop and ChangeRate, which the pin implements (typically by restarting
// its stream). The pin adds it as a base and answers IID_IMediaSeeking with it; its IUnknown
// methods are the pin's.

#include "filter/base/Sync.h"
#include "platform/Seeking.h"

class CSourceSeeking : public IMediaSeeking {
 public:
  // lock guards the positions; the streaming thread reads them under it.
  explicit CSourceSeeking(CCritSec* lock);
  virtual ~CSourceSeeking() = default;

  STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
  // S_OK when all asked for are offered, S_FALSE when some are (leaving those), else E_FAIL.
  STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
  // Media time only.
  STDMETHODIMP IsFormatSupported(const GUID* format) override;
  STDMETHODIMP QueryPreferredFormat(GUID* format) override;
  STDMETHODIMP GetTimeFormat(GUID* format) override;
  STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
  STDMETHODIMP SetTimeFormat(const GUID* format) override;
  STDMETHODIMP GetDuration(LONGLONG* duration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
  // A source does not know what has been played: E_NOTIMPL.
  STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
  STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                 const GUID* sourceFormat) override;
  // Absolute, relative and incremental positions, with AM_SEEKING_ReturnTime; a new start
  // calls ChangeStart, else a new stop calls ChangeStop.
  STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
  STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  // E_INVALIDARG for a rate that is not positive.
  STDMETHODIMP SetRate(double rate) override;
  STDMETHODIMP GetRate(double* rate) override;
  STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

 protected:
  virtual HRESULT ChangeStart() = 0;
  virtual HRESULT ChangeStop() = 0;
  virtual HRESULT ChangeRate() = 0;

  REFERENCE_TIME m_rtDuration = 0;
  REFERENCE_TIME m_rtStart = 0;
  REFERENCE_TIME m_rtStop = 0;
  double m_dRateSeeking = 1.0;
  DWORD m_dwSeekingCaps;
  CCritSec* m_pLock;
};
