/*
 * Implements the receiving end of a pin connection: it settles which allocator the samples come
 * from and decides whether a sample may be taken. GetAllocator and NotifyAllocator fill
 * m_pAllocator, which Inactive decommits and BreakConnect drops. On the streaming side, Receive
 * asks CheckStreaming first and then checks an announced format. The two sides meet in the atomic
 * flags m_bFlushing and m_bRunTimeError, which Receive reads without taking the pin's lock.
 */
#include "filter/base/InputPin.h"

#include <new>

#include "filter/base/BaseFilter.h"
#include "filter/base/MemAllocator.h"

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                             LPCWSTR name)
    : CBasePin(objectName, filter, lock, phr, name, PINDIR_INPUT) {}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), object);
  return CBasePin::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  // An allocator is created just when the pin holds none, and it is kept, so a later call answers
  // with the same object until NotifyAllocator or BreakConnect changes it.
  if (m_pAllocator == nullptr) {
    HRESULT hr = S_OK;
    auto* created = new (std::nothrow) CMemAllocator("input pin allocator", nullptr, &hr);
    if (created == nullptr) {
      *allocator = nullptr;
      return E_OUTOFMEMORY;
    }
    m_pAllocator = ComPtr<IMemAllocator>(created);
  }
  *allocator = m_pAllocator.Get();
  m_pAllocator->AddRef();
  return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (allocator == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  m_pAllocator = ComPtr<IMemAllocator>(allocator);
  m_bReadOnly = readOnly;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  HRESULT hr = CheckStreaming();
  // The test is against S_OK and not FAILED, because a flushing pin answers S_FALSE, a success
  // code that must still turn the sample away.
  if (hr != S_OK) return hr;
  AM_MEDIA_TYPE* announced = nullptr;
  if (sample->GetMediaType(&announced) == S_OK && announced != nullptr) {
    hr = CheckMediaType(static_cast<const CMediaType*>(announced));
    DeleteMediaType(announced);
    if (hr != S_OK) {
      m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
      EndOfStream();
      // The flag goes up after EndOfStream, so CheckStreaming does not yet answer
      // VFW_E_RUNTIME_ERROR while the end of the stream is being handled.
      m_bRunTimeError = TRUE;
      return VFW_E_INVALIDMEDIATYPE;
    }
  }
  return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (samples == nullptr || processed == nullptr) return E_POINTER;
  HRESULT hr = S_OK;
  *processed = 0;
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    // With three samples of which the second is refused, *processed ends as 1, the third is not
    // tried, and the second's result is returned.
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
  int outputs = 0;
  for (int i = 0; i < m_pFilter->GetPinCount(); ++i) {
    CBasePin* pin = m_pFilter->GetPin(i);
    PIN_DIRECTION direction = PINDIR_INPUT;
    if (pin == nullptr || FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
    ++outputs;
    IPin* peer = pin->GetConnected();
    ComPtr<IMemInputPin> input;
    // An output that is unconnected, or whose peer lacks IMemInputPin, still counts as an output
    // but cannot make the answer S_OK.
    if (peer == nullptr || FAILED(peer->QueryInterface(IID_IMemInputPin, input.PutVoid()))) continue;
    const HRESULT hr = input->ReceiveCanBlock();
    // A failure code from the peer also counts as "can block", the cautious answer.
    if (hr != S_FALSE) return S_OK;
  }
  return outputs == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
  const CAutoLock hold(m_pLock);
  m_bFlushing = TRUE;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
  const CAutoLock hold(m_pLock);
  m_bFlushing = FALSE;
  m_bRunTimeError = FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  m_pAllocator.Reset();
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  m_bRunTimeError = FALSE;
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  m_bFlushing = FALSE;
  return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::CheckStreaming() {
  // The order sets the precedence: a pin that is both flushing and stopped answers S_FALSE, not an
  // error.
  if (m_bFlushing) return S_FALSE;
  if (IsStopped()) return VFW_E_WRONG_STATE;
  if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}
