/*
 * Ties an output pin to an input pin's IMemInputPin and pushes samples through it. CheckConnect
 * stores that interface, CompleteConnect uses it to settle on an allocator, and BreakConnect drops
 * both. Active and Inactive commit and decommit the allocator that GetDeliveryBuffer draws from.
 * Samples leave through m_pInputPin, while end of stream, flushes and new segments go to
 * m_Connected.
 */
#include "filter/base/OutputPin.h"

#include <new>

#include "filter/base/MemAllocator.h"

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                               LPCWSTR name)
    : CBasePin(objectName, filter, lock, phr, name, PINDIR_OUTPUT) {}

// Inside a destructor the call resolves to this class's BreakConnect, so a derived override does
// not run here.
CBaseOutputPin::~CBaseOutputPin() { BreakConnect(); }

STDMETHODIMP CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  const HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  // The interface stays in m_pInputPin after the check, because CompleteConnect negotiates through
  // it; BreakConnect releases it.
  return pin->QueryInterface(IID_IMemInputPin, m_pInputPin.PutVoid());
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) { return DecideAllocator(m_pInputPin.Get(), m_pAllocator.Put()); }

HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator != nullptr) {
    // The input pin was given this same allocator through NotifyAllocator, so dropping our
    // reference alone would not decommit it.
    m_pAllocator->Decommit();
    m_pAllocator.Reset();
  }
  m_pInputPin.Reset();
  return S_OK;
}

HRESULT CBaseOutputPin::Active() {
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  *allocator = nullptr;
  ALLOCATOR_PROPERTIES requirements{};
  pin->GetAllocatorRequirements(&requirements);
  // The result of the query is not checked: a pin that states nothing leaves the zeros, and an
  // alignment of 0 becomes 1, meaning no constraint.
  if (requirements.cbAlign == 0) requirements.cbAlign = 1;

  ComPtr<IMemAllocator> chosen;
  HRESULT hr = pin->GetAllocator(chosen.Put());
  if (SUCCEEDED(hr)) {
    // A copy, so that whatever DecideBufferSize changes here does not reach the second attempt.
    ALLOCATOR_PROPERTIES asked = requirements;
    hr = DecideBufferSize(chosen.Get(), &asked);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(chosen.Get(), FALSE);
    if (SUCCEEDED(hr)) {
      *allocator = chosen.Detach();
      return S_OK;
    }
  }

  // Reached when the input pin has no allocator to give, or when sizing it or announcing it
  // failed. A failure here too leaves *allocator null and is the result of CompleteConnect.
  hr = InitAllocator(chosen.Put());
  if (SUCCEEDED(hr)) {
    hr = DecideBufferSize(chosen.Get(), &requirements);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(chosen.Get(), FALSE);
    if (SUCCEEDED(hr)) *allocator = chosen.Detach();
  }
  return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  HRESULT hr = S_OK;
  auto* created = new (std::nothrow) CMemAllocator("output pin allocator", nullptr, &hr);
  if (created == nullptr) return E_OUTOFMEMORY;
  // This reference belongs to the caller.
  created->NonDelegatingAddRef();
  *allocator = created;
  return S_OK;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                          DWORD flags) {
  if (m_pAllocator == nullptr) return E_NOINTERFACE;
  return m_pAllocator->GetBuffer(sample, start, end, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (m_pInputPin == nullptr) return VFW_E_NOT_CONNECTED;
  return m_pInputPin->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->NewSegment(start, stop, rate);
}
