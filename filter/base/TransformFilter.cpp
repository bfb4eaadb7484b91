/*
 * Carries an input sample through an output buffer, Transform and delivery, and starts and stops
 * streaming around that path. The input pin calls Receive and EndOfStream with m_csReceive held,
 * while Stop and Pause hold m_csFilter and take m_csReceive second. That order is a rule: a thread
 * holding the receive lock must not wait for the filter lock, or it can deadlock with Stop. Two
 * flags link the calls, one for an end of stream already sent and one for a gap left by a skipped
 * sample.
 */
#include "filter/base/TransformFilter.h"

#include <new>

CTransformFilter::CTransformFilter(const char* name, IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid) {
  HRESULT hr = S_OK;
  // A failed allocation leaves a null pin, which GetPin passes on and which Stop and Pause treat
  // as unconnected.
  m_pInput = new (std::nothrow) CTransformInputPin("transform input pin", this, &hr, WIDE("XForm In"));
  m_pOutput = new (std::nothrow) CTransformOutputPin("transform output pin", this, &hr, WIDE("XForm Out"));
}

CTransformFilter::~CTransformFilter() {
  delete m_pInput;
  delete m_pOutput;
}

int CTransformFilter::GetPinCount() { return 2; }

CBasePin* CTransformFilter::GetPin(int n) {
  if (n == 0) return m_pInput;
  if (n == 1) return m_pOutput;
  return nullptr;
}

STDMETHODIMP CTransformFilter::Stop() {
  const CAutoLock hold(&m_csFilter);
  if (m_State == State_Stopped) return S_OK;
  // Pause calls StartStreaming only with both pins connected, so StopStreaming is left out here
  // when one is not.
  if (m_pInput == nullptr || !m_pInput->IsConnected() || m_pOutput == nullptr || !m_pOutput->IsConnected()) {
    m_State = State_Stopped;
    m_bEOSDelivered = FALSE;
    return S_OK;
  }
  // The input side goes first so that an upstream thread waiting for a buffer is released
  // before the receive lock is taken.
  m_pInput->Inactive();
  // Taking this lock waits for a Receive in progress to return, so StopStreaming never runs beside
  // a Transform called from the input pin.
  const CAutoLock receiving(&m_csReceive);
  m_pOutput->Inactive();
  const HRESULT hr = StopStreaming();
  if (SUCCEEDED(hr)) {
    m_State = State_Stopped;
    m_bEOSDelivered = FALSE;
  }
  return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
  const CAutoLock hold(&m_csFilter);
  if (m_State == State_Paused) return S_OK;
  const bool inputConnected = m_pInput != nullptr && m_pInput->IsConnected();
  const bool outputConnected = m_pOutput != nullptr && m_pOutput->IsConnected();
  if (!inputConnected) {
    // With nothing upstream there will never be data: downstream hears so at once.
    if (outputConnected && !m_bEOSDelivered) {
      m_pOutput->DeliverEndOfStream();
      m_bEOSDelivered = TRUE;
    }
  } else if (outputConnected && m_State == State_Stopped) {
    // Only the step out of the stopped state starts streaming; going from running to paused leaves
    // it as it is. A failure returns before the base changes state.
    const CAutoLock receiving(&m_csReceive);
    const HRESULT hr = StartStreaming();
    if (FAILED(hr)) return hr;
  }
  m_bSampleSkipped = FALSE;
  return CBaseFilter::Pause();
}

HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

HRESULT CTransformFilter::StartStreaming() { return S_OK; }

HRESULT CTransformFilter::StopStreaming() { return S_OK; }

HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }

HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin*) { return S_OK; }

HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION) { return S_OK; }

HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }

// The smart pointer releases the output buffer on every path, delivered or not. If Transform skips
// the second of three samples, upstream still gets S_OK and the third output is marked as a
// discontinuity. The flag is cleared only after InitializeOutputSample has read it for that third
// sample.
HRESULT CTransformFilter::Receive(IMediaSample* sample) {
  ComPtr<IMediaSample> out;
  HRESULT hr = InitializeOutputSample(sample, out.Put());
  if (FAILED(hr)) return hr;
  hr = Transform(sample, out.Get());
  if (hr == S_OK) {
    hr = m_pOutput->Deliver(out.Get());
    m_bSampleSkipped = FALSE;
  } else if (hr == S_FALSE) {
    // A skipped sample is no failure for upstream.
    hr = S_OK;
    m_bSampleSkipped = TRUE;
  }
  return hr;
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* sample, IMediaSample** out) {
  *out = nullptr;
  DWORD flags = 0;
  if (m_bSampleSkipped) flags |= AM_GBF_PREVFRAMESKIPPED;
  // Compared with S_OK because a "no" is S_FALSE, which SUCCEEDED would take for a yes.
  if (sample->IsSyncPoint() != S_OK) flags |= AM_GBF_NOTASYNCPOINT;

  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  const HRESULT timed = sample->GetTime(&start, &end);
  const bool hasTime = timed == S_OK || timed == VFW_S_NO_STOP_TIME;
  IMediaSample* buffer = nullptr;
  const HRESULT hr = m_pOutput->GetDeliveryBuffer(&buffer, hasTime ? &start : nullptr, hasTime ? &end : nullptr, flags);
  if (FAILED(hr)) return hr;

  // With VFW_S_NO_STOP_TIME only the start is valid, so the output sample is given no stop either.
  if (hasTime) buffer->SetTime(&start, timed == S_OK ? &end : nullptr);
  LONGLONG mediaStart = 0;
  LONGLONG mediaEnd = 0;
  if (sample->GetMediaTime(&mediaStart, &mediaEnd) == S_OK) buffer->SetMediaTime(&mediaStart, &mediaEnd);
  buffer->SetSyncPoint(sample->IsSyncPoint() == S_OK);
  buffer->SetPreroll(sample->IsPreroll() == S_OK);
  buffer->SetDiscontinuity(m_bSampleSkipped || sample->IsDiscontinuity() == S_OK);
  *out = buffer;
  return S_OK;
}

HRESULT CTransformFilter::EndOfStream() {
  const HRESULT hr = m_pOutput->DeliverEndOfStream();
  // Set even if delivery failed, so that a later Pause without an input does not send a second end
  // of stream; Stop clears it.
  m_bEOSDelivered = TRUE;
  return hr;
}

HRESULT CTransformFilter::BeginFlush() { return m_pOutput->DeliverBeginFlush(); }

HRESULT CTransformFilter::EndFlush() { return m_pOutput->DeliverEndFlush(); }

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  // An unconnected output is no error for upstream: there is nobody to tell.
  if (!m_pOutput->IsConnected()) return S_OK;
  return m_pOutput->DeliverNewSegment(start, stop, rate);
}
